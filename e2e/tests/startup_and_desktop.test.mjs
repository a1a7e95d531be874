// The start-up entry, program icons, the clipboard's file list and the download page, through the
// real application and the stand-ins for the Windows tools.
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readFileSync,
  realpathSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { offerFilesOnClipboard } from '../desktop.mjs';
import { standinsDir } from '../fixtures.mjs';
import { appPath, appsOfEachTest, makeHome, waitFor } from '../harness.mjs';

const apps = appsOfEachTest();
const { start } = apps;

const readJson = (file) => JSON.parse(readFileSync(file, 'utf8'));
// The host names itself by its resolved path.
const hostPath = () => realpathSync(appPath);

test('the start-up entry switches between a log-on task and a Run value, and off', async () => {
  const app = await start();
  const off = { enabled: false, method: 'registry' };
  assert.deepEqual(await app.invoke('get_autostart_status'), off);

  assert.equal(await app.invoke('set_autostart', { enabled: true, method: 'task' }), null);
  assert.deepEqual(await app.invoke('get_autostart_status'), { enabled: true, method: 'task' });
  const tasks = readJson(path.join(standinsDir(app.dirs), 'scheduled-tasks.json')).tasks;
  assert.deepEqual(tasks, [
    {
      name: 'CorvelDezuro',
      schedule: 'ONLOGON',
      run_level: 'HIGHEST',
      command: `"${hostPath()}" --autostart`,
    },
  ]);

  assert.equal(await app.invoke('set_autostart', { enabled: true, method: 'registry' }), null);
  assert.deepEqual(await app.invoke('get_autostart_status'), { enabled: true, method: 'registry' });
  assert.deepEqual(readJson(path.join(standinsDir(app.dirs), 'scheduled-tasks.json')).tasks, []);
  const runKey = readJson(path.join(standinsDir(app.dirs), 'run-key.json'));
  const value = runKey['Software\\Microsoft\\Windows\\CurrentVersion\\Run'].CorvelDezuro;
  assert.equal(value.type, 1);
  assert.equal(Buffer.from(value.data, 'hex').toString('utf16le'), `"${hostPath()}" --autostart\0`);

  assert.equal(await app.invoke('set_autostart', { enabled: false, method: 'registry' }), null);
  assert.deepEqual(await app.invoke('get_autostart_status'), off);

  assert.match(
    await app.invokeError('set_autostart', { enabled: true }),
    /^invalid args `method` for command `set_autostart`/,
  );
});

test('an existing file has a PNG icon and a missing one has none', async () => {
  const app = await start();
  const program = path.join(app.dirs.home, "Bob's Tools", 'worker.exe');
  mkdirSync(path.dirname(program), { recursive: true });
  writeFileSync(program, '#!/bin/sh\n');
  const icon = await app.invoke('get_program_icon', { path: program });
  assert.match(icon, /^data:image\/png;base64,iVBORw0KGgo[A-Za-z0-9+/=]+$/);
  // The page can show it.
  const size = await app.page.evaluate(async (src) => {
    const image = new Image();
    image.src = src;
    await image.decode();
    return [image.naturalWidth, image.naturalHeight];
  }, icon);
  assert.deepEqual(size, [32, 32]);

  assert.equal(
    await app.invokeError('get_program_icon', { path: path.join(app.dirs.home, 'missing.exe') }),
    '',
  );
});

test("the clipboard's file list comes from the desktop clipboard's file URLs", async () => {
  const app = await start();
  assert.deepEqual(await app.invoke('read_clipboard_files'), []);

  const files = [path.join(app.dirs.home, 'a.sh'), path.join(app.dirs.home, 'b c', 'Stück.sh')];
  apps.keepHelper(await offerFilesOnClipboard(files));
  const paths = await waitFor(
    async () => {
      const answer = await app.invoke('read_clipboard_files');
      return answer.length ? answer : null;
    },
    { what: 'the copied files' },
  );
  assert.deepEqual(paths, files);
});

test('the download page goes to the desktop handler with the vendor address', async () => {
  const dirs = makeHome();
  const fakeFolder = path.join(dirs.root, 'fake-bin');
  mkdirSync(fakeFolder);
  const record = path.join(fakeFolder, 'opened.txt');
  // A harmless stand-in for the browser: it only notes the address it was given.
  writeFileSync(
    path.join(fakeFolder, 'xdg-open'),
    `#!/bin/sh\nprintf '%s\\n' "$@" > '${record}'\n`,
  );
  chmodSync(path.join(fakeFolder, 'xdg-open'), 0o755);
  const app = await start({ dirs, env: { PATH: `${fakeFolder}:${process.env.PATH}` } });

  assert.equal(await app.invoke('open_download_page'), null);
  const opened = await waitFor(() => existsSync(record) && readFileSync(record, 'utf8'), {
    what: 'the address handed to xdg-open',
  });
  assert.equal(opened, 'https://www.tovrin.example/zenthra-dezuro/\n');
});
