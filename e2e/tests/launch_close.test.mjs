// Launching and closing real programs through the application, with the powershell, taskkill
// and tasklist stand-ins beside it.
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { startApp, waitFor } from '../harness.mjs';
import { endTree, isAlive, readLaunchLog } from '../fixtures.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-programs-'));
const recordPath = path.join(folder, 'record');
let app;
const launched = new Set();

// A program that writes its working folder and arguments (NUL-separated) to the record file,
// then waits with a child of its own; the stubborn one ignores the polite request to end.
function writeWorker(file, { stubborn = false } = {}) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(
    file,
    '#!/bin/sh\n' +
      (stubborn ? "trap '' TERM\n" : '') +
      `{ pwd -P; printf '%s\\0' "$@"; } > "$CORVEL_WORKER_RECORD.part"\n` +
      'mv "$CORVEL_WORKER_RECORD.part" "$CORVEL_WORKER_RECORD"\n' +
      'while :; do sleep 1; done\n',
  );
  chmodSync(file, 0o755);
  return file;
}

async function readRecord() {
  await waitFor(() => existsSync(recordPath), { what: 'the program to record its start' });
  const [cwd, rest] = readFileSync(recordPath, 'utf8').split(/\n(.*)/s);
  return { cwd, args: rest.split('\0').slice(0, -1) };
}

async function launch(request) {
  const pid = await app.invoke('launch_program', {
    args: '',
    cwd: null,
    runAsAdmin: false,
    ...request,
  });
  launched.add(pid);
  return pid;
}

before(async () => {
  app = await startApp({ env: { CORVEL_WORKER_RECORD: recordPath } });
});
afterEach(() => {
  for (const pid of launched) endTree(pid);
  launched.clear();
  rmSync(recordPath, { force: true });
});
after(async () => {
  await app?.stop();
  rmSync(folder, { recursive: true, force: true });
});

test('launch_program starts the program with exactly its arguments and working folder', async () => {
  const worker = writeWorker(path.join(folder, 'worker.exe'));
  const work = path.join(folder, 'work dir');
  mkdirSync(work, { recursive: true });

  const pid = await launch({
    label: 'Worker',
    path: worker,
    args: '--port 7 "my log.txt"  it\'s',
    cwd: work,
  });
  assert.equal(typeof pid, 'number');
  assert.deepEqual(await readRecord(), { cwd: work, args: ['--port', '7', 'my log.txt', "it's"] });
  assert.ok(isAlive(pid));
  assert.ok(readLaunchLog(app.dirs).includes(`] launched "Worker" (${worker}) OK — pid ${pid}\n`));
});

test('close_program ends a program that heeds the polite request', async () => {
  const worker = writeWorker(path.join(folder, 'worker.exe'));
  const pid = await launch({ label: 'Polite', path: worker });
  await readRecord();

  assert.equal(await app.invoke('close_program', { label: 'Polite', pid }), null);
  assert.ok(!isAlive(pid));
  assert.ok(readLaunchLog(app.dirs).includes(`] closed "Polite" (pid ${pid}) OK — closed gracefully\n`));
});

test('close_program forces a program that ignores the polite request after the pause', async () => {
  const worker = writeWorker(path.join(folder, 'stubborn', 'worker.exe'), { stubborn: true });
  const pid = await launch({ label: 'Stubborn', path: worker });
  await readRecord();

  assert.equal(await app.invoke('close_program', { label: 'Stubborn', pid }), null);
  assert.ok(!isAlive(pid));
  assert.ok(
    readLaunchLog(app.dirs).includes(`] closed "Stubborn" (pid ${pid}) OK — force-closed after no response\n`),
  );
});

test('a path with a blank, an apostrophe and a typographic apostrophe launches the right file', async () => {
  const odd = path.join(folder, "Bob's tools \u2019new\u2019");
  const worker = writeWorker(path.join(odd, 'worker.exe'));
  // Where a quote left undoubled would cut the path short.
  writeWorker(path.join(folder, 'Bob'));

  const pid = await launch({ label: 'Odd', path: worker, args: 'x', cwd: odd });
  assert.deepEqual(await readRecord(), { cwd: odd, args: ['x'] });
  assert.ok(isAlive(pid));
});

test('a token with a blank and a trailing backslash, and wildcard characters in the folder, arrive as written', async () => {
  // Start-Process reads its paths as wildcard patterns and joins its argument items with bare
  // blanks; the stand-in does the same, so only the host's escaping and quoting get them through.
  const rig = path.join(folder, 'Rig [2] *');
  const worker = writeWorker(path.join(rig, 'worker?.exe'));

  const pid = await launch({
    label: 'Rig',
    path: worker,
    args: '"C:\\My Files\\" plain\\ "x \\\\" it\'s',
    cwd: rig,
  });
  assert.deepEqual(await readRecord(), {
    cwd: rig,
    args: ['C:\\My Files\\', 'plain\\', 'x \\\\', "it's"],
  });
  assert.ok(isAlive(pid));
  assert.ok(readLaunchLog(app.dirs).includes(`] launched "Rig" (${worker}) OK — pid ${pid}\n`));
});

test('a missing file answers the failure text and logs the FAILED line', async () => {
  const missing = path.join(folder, 'missing.exe');
  const error = await app.invokeError('launch_program', {
    label: 'Gone',
    path: missing,
    args: '',
    cwd: null,
    runAsAdmin: false,
  });
  const text =
    'Start-Process : This command cannot be run due to the error: The system cannot find the file specified.';
  assert.equal(error, text);
  assert.ok(readLaunchLog(app.dirs).includes(`] FAILED "Gone" (${missing}): ${text}\n`));
});
