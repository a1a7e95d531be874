// The window, the tray's hand-overs and the framework commands stay live while the page's
// commands wait on child processes, and ending the application lets the running command finish.
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  watch,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, afterEach, test } from 'node:test';
import { screenOfDisplay, startTrayHost, windowTree, xdotool } from '../desktop.mjs';
import { isAlive, readLaunchLog } from '../fixtures.mjs';
import { appPath, appsOfEachTest, artifactsDir, sleep, spawnApp, waitFor } from '../harness.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-busy-'));
const launched = new Set();
const endTrays = [];

const { start } = appsOfEachTest();

afterEach(async () => {
  for (const pid of launched) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  launched.clear();
  for (const end of endTrays.splice(0)) end();
});
after(() => rmSync(folder, { recursive: true, force: true }));

// A program that ignores the polite request to end, so each close waits its full pause before
// forcing it; it notes each polite request it ignores in its own file.
function stubbornProgram(name) {
  // A folder of its own each time, so no test sees another's notes.
  const file = path.join(mkdtempSync(path.join(folder, `${name}-`)), 'worker.exe');
  writeFileSync(
    file,
    '#!/bin/sh\n' +
      `trap 'echo asked >> "${file}.asked"' TERM\n` +
      `echo started > "${file}.started"\n` +
      'while :; do sleep 0.1; done\n',
  );
  chmodSync(file, 0o755);
  return file;
}

async function launchStubborn(app, label) {
  const file = stubbornProgram(label);
  const pid = await app.invoke('launch_program', { label, path: file, args: '', cwd: null, runAsAdmin: false });
  launched.add(pid);
  await waitFor(() => existsSync(`${file}.started`), { what: `${label} to start` });
  return { label, pid, file };
}

// The page's views are not what is tested here: a counter of the test's own changes the page
// all the time, so a window that is repainted looks different from one moment to the next.
async function showTickingCounter(app) {
  await app.page.evaluate(() => {
    const counter = document.createElement('div');
    counter.id = 'busy-counter';
    Object.assign(counter.style, {
      position: 'fixed',
      right: '16px',
      bottom: '16px',
      zIndex: '99999',
      padding: '8px 16px',
      font: 'bold 48px monospace',
      background: '#101418',
      color: '#f5b942',
    });
    document.body.appendChild(counter);
    let ticks = 0;
    setInterval(() => (counter.textContent = String(++ticks)), 40);
  });
}

/**
 * Sends the calls at once, in this order, and gives a promise of the order in which they were
 * answered (each entry its name, or its name with its error).
 */
function callAllAtOnce(app, calls) {
  return app.page.evaluate(async (list) => {
    const answered = [];
    await Promise.all(
      list.map(([name, cmd, args]) =>
        window.__HOST_IPC__.invoke(cmd, args).then(
          () => answered.push(name),
          (error) => answered.push(`${name}: ${error}`),
        ),
      ),
    );
    return answered;
  }, calls);
}

// A small system tray on the test display, so the application's tray icon can be clicked.
const startTray = async () => endTrays.push(await startTrayHost({ width: 100 }));

const appWindowLine = /^\s*(0x[0-9a-f]+) "Corvel Dezuro": \("corvel-dezuro" "Corvel Dezuro"\)\s+(\d+)x(\d+)/;

test('while closes wait on stubborn programs, the window repaints, the framework answers and a later start hands over', async () => {
  const app = await start();
  const programs = [];
  for (const label of ['Alpha', 'Bravo', 'Charlie']) programs.push(await launchStubborn(app, label));
  await showTickingCounter(app);

  // Three closes of at least 3 s each, then a command that has to wait its turn behind them.
  const order = callAllAtOnce(app, [
    ...programs.map(({ label, pid }) => [label, 'close_program', { label, pid }]),
    ['path_exists', 'path_exists', { path: folder }],
  ]);
  let closesAnswered = false;
  order.then(() => (closesAnswered = true));
  await waitFor(() => existsSync(`${programs[0].file}.asked`), { what: 'the first close to begin' });

  const first = await screenOfDisplay();
  await sleep(500);
  const second = await screenOfDisplay();
  mkdirSync(artifactsDir, { recursive: true });
  writeFileSync(path.join(artifactsDir, 'busy-window.png'), await app.page.screenshot());
  assert.ok(!first.equals(second), 'the window was not repainted while a close was waiting');

  const hideShowStarted = Date.now();
  assert.equal(await app.invoke('plugin:window|hide'), null);
  assert.equal(await app.invoke('plugin:window|is_visible'), false);
  assert.equal(await app.invoke('plugin:window|show'), null);
  assert.equal(await app.invoke('plugin:window|is_visible'), true);
  console.log(`hiding and showing the window took ${Date.now() - hideShowStarted} ms`);
  assert.equal(closesAnswered, false, 'the window commands waited for the closes');

  const later = await spawnApp({ dirs: app.dirs });
  const handedOver = await Promise.race([later.exited, order.then(() => 'the closes ended first')]);
  assert.deepEqual(handedOver, { code: 0, signal: null }, later.child.output);

  // The closes still take their full course, one after another, and are answered in call order.
  assert.deepEqual(await order, ['Alpha', 'Bravo', 'Charlie', 'path_exists']);
  const log = readLaunchLog(app.dirs);
  for (const { label, pid } of programs) {
    assert.ok(!isAlive(pid), `${label} is still running`);
    assert.ok(log.includes(`] closed "${label}" (pid ${pid}) OK — force-closed after no response\n`), log);
  }
  const closedAt = programs.map(({ label }) => log.indexOf(`closed "${label}"`));
  assert.deepEqual([...closedAt].sort((a, b) => a - b), closedAt, log);
});

test('during a close the tray menu opens, and its "Quit" lets the close finish before the process ends with 0', async () => {
  await startTray();
  const app = await start();
  const icon = await waitFor(
    async () => {
      for (const line of await windowTree()) {
        const match = appWindowLine.exec(line);
        if (match && match[2] === '22' && match[3] === '22') return match[1];
      }
      return null;
    },
    { what: 'the tray icon in the tray' },
  );
  const stubborn = await launchStubborn(app, 'Stubborn');
  await app.page.evaluate(({ label, pid }) => void window.__HOST_IPC__.invoke('close_program', { label, pid }), {
    label: stubborn.label,
    pid: stubborn.pid,
  });
  await waitFor(() => existsSync(`${stubborn.file}.asked`), { what: 'the close to begin' });

  const shown = new Set(await windowTree());
  await xdotool('mousemove', '--window', icon, '11', '11', 'click', '3');
  await waitFor(
    async () =>
      (await windowTree()).some((line) => !shown.has(line) && appWindowLine.test(line) && !line.includes(' 22x22')),
    { what: 'the tray menu' },
  );
  assert.ok(isAlive(stubborn.pid), 'the menu opened only after the close had ended');

  // "Quit" is the menu's last item.
  app.browser.disconnect();
  await xdotool('key', 'Up', 'Return');
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);
  assert.ok(!isAlive(stubborn.pid), 'the close was cut off');
  assert.ok(
    readLaunchLog(app.dirs).includes(`] closed "Stubborn" (pid ${stubborn.pid}) OK — force-closed after no response\n`),
  );
});

test('answers still on their way when the page reloads never settle the new page\'s calls', async () => {
  const app = await start();
  const stubborn = await launchStubborn(app, 'Stubborn');
  // A close that waits its full pause, and calls queued behind it, all answered after the reload.
  await app.page.evaluate(
    ({ label, pid, folder }) => {
      window.__HOST_IPC__.invoke('close_program', { label, pid });
      for (let i = 0; i < 40; i += 1) window.__HOST_IPC__.invoke('path_exists', { path: folder });
    },
    { label: stubborn.label, pid: stubborn.pid, folder },
  );
  await waitFor(() => existsSync(`${stubborn.file}.asked`), { what: 'the close to begin' });
  await app.page.reload();
  await waitFor(() => app.page.evaluate(() => !!window.__HOST_IPC__), { what: 'the reloaded page' });

  const answers = await app.page.evaluate(() =>
    Promise.all(Array.from({ length: 150 }, () => window.__HOST_IPC__.invoke('get_launch_args', {}))),
  );
  assert.ok(!isAlive(stubborn.pid));
  assert.deepEqual(new Set(answers.map((answer) => JSON.stringify(answer))), new Set([JSON.stringify([appPath])]));
});

test('asked to end during a close, the application finishes that close, drops the queued calls and exits with 0', async () => {
  const app = await start();
  const stubborn = await launchStubborn(app, 'Stubborn');
  await app.page.evaluate(
    ({ label, pid }) => {
      window.__HOST_IPC__.invoke('close_program', { label, pid });
      // Queued behind the close: never started, so never run.
      window.__HOST_IPC__.invoke('save_state', { json: '{"dropped":true}' });
      window.__HOST_IPC__.invoke('log_message', { message: 'queued behind the close' });
    },
    { label: stubborn.label, pid: stubborn.pid },
  );
  await waitFor(() => existsSync(`${stubborn.file}.asked`), { what: 'the close to begin' });

  app.browser.disconnect();
  process.kill(app.child.pid, 'SIGTERM');
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);

  const log = readLaunchLog(app.dirs);
  assert.ok(!isAlive(stubborn.pid), 'the close was cut off');
  assert.ok(log.includes(`] closed "Stubborn" (pid ${stubborn.pid}) OK — force-closed after no response\n`), log);
  assert.ok(!log.includes('queued behind the close'), log);
  const state = path.join(app.dirs.appData, 'profiles.json');
  assert.ok(!existsSync(state) || !readFileSync(state, 'utf8').includes('"dropped"'));
});

test('a save in flight when the application is asked to end is complete on disk afterwards', async () => {
  const app = await start();
  // The page's own start-up saves are over before the one of this test begins.
  await waitFor(() => existsSync(path.join(app.dirs.appData, 'profiles.json')), { what: 'the first save' });
  await app.invoke('get_log');
  await sleep(1000);
  // The kernel reports the save's temporary file as soon as it is created, however busy the
  // machine is, so the request to end comes while the save is being written.
  const watcher = watch(app.dirs.appData);
  const saving = new Promise((resolve) =>
    watcher.on('change', (type, name) => {
      if (String(name).startsWith('profiles.json.tmp-')) resolve();
    }),
  );
  // Large enough that writing it takes a while.
  const size = 24 * 1024 * 1024;
  await app.page.evaluate((length) => {
    window.__HOST_IPC__.invoke('save_state', { json: JSON.stringify({ filler: 'p'.repeat(length) }) });
  }, size);
  try {
    await saving;
  } finally {
    watcher.close();
  }
  process.kill(app.child.pid, 'SIGTERM');
  app.browser.disconnect();
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);

  const saved = readFileSync(path.join(app.dirs.appData, 'profiles.json'), 'utf8');
  assert.equal(saved.length, size + '{"filler":""}'.length);
  assert.deepEqual(readdirSync(app.dirs.appData).filter((name) => name.includes('.tmp-')), []);
});

test('a later start that the running instance does not answer ends with its error text, not a crash', async () => {
  const app = await start();
  // A stopped instance answers nothing, just like one that hangs.
  process.kill(app.child.pid, 'SIGSTOP');
  try {
    const later = await spawnApp({ dirs: app.dirs });
    const ended = await later.exited;
    assert.deepEqual(ended, { code: 1, signal: null }, later.child.output);
    assert.match(later.child.output, /error while running Corvel Dezuro: another instance holds .* but does not answer/);
  } finally {
    process.kill(app.child.pid, 'SIGCONT');
  }
});
