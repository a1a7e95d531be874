// The window, the tray's hand-overs, the framework commands and the page's saves stay live while
// the page's commands wait on child processes; ending the application keeps the page's writes,
// lets a running close finish, and is not held by a tool that never answers.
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
import { chooseTrayMenuItem, findWindows, screenOfDisplay, startTrayHost, windowTree, xdotool } from '../desktop.mjs';
import {
  childrenNamed,
  endTree,
  holdSavedState,
  isAlive,
  profileRecord,
  programRecord,
  launchedPidsIn,
  readLaunchLog,
  readSavedState,
  seedSavedState,
  statePath,
} from '../fixtures.mjs';
import { appPath, appsOfEachTest, artifactsDir, makeHome, pressButton, sleep, spawnApp, waitFor } from '../harness.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-busy-'));
const launched = new Set();
const hangingTools = [];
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
  for (const pid of hangingTools.splice(0)) endTree(pid);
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

/**
 * For tests that write the saved state themselves, as the page would: at Quit the page hands over
 * its own state, which knows nothing of theirs, so it is kept out of the way.
 */
const leavePageStateOutOfQuit = (app) =>
  app.page.evaluate(() => {
    delete window.__HOST_IPC__.takeStateAtQuit;
  });

const appWindowLine = /^\s*(0x[0-9a-f]+) "Corvel Dezuro": \("corvel-dezuro" "Corvel Dezuro"\)\s+(\d+)x(\d+)/;

test('while closes wait on stubborn programs, the window repaints, the framework answers and a later start hands over', async () => {
  const app = await start();
  const programs = [];
  for (const label of ['Alpha', 'Bravo', 'Charlie']) programs.push(await launchStubborn(app, label));
  await showTickingCounter(app);

  // Three closes of at least 3 s each, then a data-file command that does not wait for them.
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

  assert.equal(await app.invoke('plugin:window|hide'), null);
  assert.equal(await app.invoke('plugin:window|is_visible'), false);
  assert.equal(await app.invoke('plugin:window|show'), null);
  assert.equal(await app.invoke('plugin:window|is_visible'), true);
  assert.equal(closesAnswered, false, 'the window commands waited for the closes');

  const later = await spawnApp({ dirs: app.dirs });
  const handedOver = await Promise.race([later.exited, order.then(() => 'the closes ended first')]);
  assert.deepEqual(handedOver, { code: 0, signal: null }, later.child.output);

  // The closes still take their full course, one after another, and are answered in call order.
  assert.deepEqual(await order, ['path_exists', 'Alpha', 'Bravo', 'Charlie']);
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
    ({ label, pid }) => {
      window.__HOST_IPC__.invoke('close_program', { label, pid });
      for (let i = 0; i < 40; i += 1) window.__HOST_IPC__.invoke('get_autostart_status', {});
    },
    { label: stubborn.label, pid: stubborn.pid },
  );
  await waitFor(() => existsSync(`${stubborn.file}.asked`), { what: 'the close to begin' });
  await app.page.reload();
  await waitFor(() => app.page.evaluate(() => !!window.__HOST_IPC__), { what: 'the reloaded page' });

  // Queued behind the old page's calls, so still waiting when their answers come.
  const answers = await app.page.evaluate(
    (path) => Promise.all(Array.from({ length: 60 }, () => window.__HOST_IPC__.invoke('get_program_icon', { path }))),
    appPath,
  );
  assert.ok(!isAlive(stubborn.pid));
  const distinct = [...new Set(answers.map((answer) => JSON.stringify(answer)))];
  assert.equal(distinct.length, 1, distinct.join('\n'));
  assert.match(JSON.parse(distinct[0]), /^data:image\/png;base64,/);
});

test('asked to end during a close, the application keeps the page\'s writes, finishes that close, drops the queued launch and exits with 0', async () => {
  const app = await start();
  const state = statePath(app.dirs);
  // The page's own start-up saves are over before the held file below takes the state file's place.
  await waitFor(() => existsSync(state), { what: 'the page\'s first save' });
  await app.invoke('get_log');
  await sleep(1000);
  const stubborn = await launchStubborn(app, 'Stubborn');
  const never = stubbornProgram('Never');
  await app.page.evaluate(
    ({ label, pid, never }) => {
      window.__HOST_IPC__.invoke('close_program', { label, pid });
      // Queued behind the close: never started, so never run.
      window.__HOST_IPC__.invoke('launch_program', { label: 'Never', path: never, args: '', cwd: null, runAsAdmin: false });
    },
    { label: stubborn.label, pid: stubborn.pid, never },
  );
  await waitFor(() => existsSync(`${stubborn.file}.asked`), { what: 'the close to begin' });

  // The page's writes do not wait for the close.
  await app.invoke('log_message', { message: 'written during the close' });

  // A read of the state that waits holds the data-file lane for as long as the test likes, as a
  // slow disk would, so the writes sent after it are still queued when the request to end comes.
  const stored = readFileSync(state);
  const held = await holdSavedState(app.dirs);
  await app.page.evaluate(async () => {
    window.__HOST_IPC__.invoke('load_state', {});
    for (let i = 1; i <= 20; i += 1) window.__HOST_IPC__.invoke('log_message', { message: `queued line ${i}` });
    window.__HOST_IPC__.invoke('save_state', { json: '{"kept":true}' });
    // Answered on the GUI thread once it has handed every call above to its lane.
    await window.__HOST_IPC__.invoke('plugin:window|is_visible', {});
  });
  await held.begun();
  assert.ok(!readLaunchLog(app.dirs).includes('queued line'), 'the lines were written before the request to end');
  assert.ok((await findWindows('^Corvel Dezuro$')).length > 0, 'the window is not shown');

  await leavePageStateOutOfQuit(app);
  app.browser.disconnect();
  process.kill(app.child.pid, 'SIGTERM');
  // The window goes just before the lanes are told to stop; a moment later the read is let go.
  await waitFor(async () => (await findWindows('^Corvel Dezuro$')).length === 0, { what: 'the window to go' });
  // The slow read ends with the file as it was, which the save then reads before replacing it.
  await sleep(500);
  await held.release(stored);
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);

  const log = readLaunchLog(app.dirs);
  assert.ok(!isAlive(stubborn.pid), 'the close was cut off');
  const closed = log.indexOf(`] closed "Stubborn" (pid ${stubborn.pid}) OK — force-closed after no response\n`);
  assert.ok(closed > 0, log);
  assert.ok(log.indexOf('] written during the close\n') < closed, log);
  const queued = Array.from({ length: 20 }, (_, i) => log.indexOf(`] queued line ${i + 1}\n`));
  assert.ok(queued.every((at) => at > 0), log);
  assert.deepEqual([...queued].sort((a, b) => a - b), queued, log);
  assert.ok(!log.includes('"Never"'), log);
  assert.ok(!existsSync(`${never}.started`), 'the queued launch ran');
  assert.equal(readFileSync(state, 'utf8'), '{"kept":true}', 'the last save is not on disk');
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
  await leavePageStateOutOfQuit(app);
  process.kill(app.child.pid, 'SIGTERM');
  app.browser.disconnect();
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);

  const saved = readFileSync(path.join(app.dirs.appData, 'profiles.json'), 'utf8');
  assert.equal(saved.length, size + '{"filler":""}'.length);
  assert.deepEqual(readdirSync(app.dirs.appData).filter((name) => name.includes('.tmp-')), []);
});

// Ten minutes: as long as the test runs, the tool never answers.
const hangs = (tool) => ({ CORVEL_STANDIN_DELAY: `${tool}:600000` });

/** Waits until the application runs the stand-in of this name, and gives its id. */
async function runningTool(app, tool) {
  const [pid] = await waitFor(() => {
    const found = childrenNamed(app.child.pid, tool);
    return found.length ? found : null;
  }, { what: `${tool} to run` });
  hangingTools.push(pid);
  return pid;
}

/** Saves the page's state with the first profile renamed, and gives how long until it was on disk. */
async function renameFirstProfile(app, name) {
  const state = readSavedState(app.dirs);
  state.profiles[0].name = name;
  const started = Date.now();
  await app.invoke('save_state', { json: JSON.stringify(state) });
  await waitFor(() => readSavedState(app.dirs).profiles[0].name === name, { what: 'the save on disk', intervalMs: 10 });
  return Date.now() - started;
}

for (const { tool, what, call, quit, endedAtQuit } of [
  {
    tool: 'schtasks',
    what: 'a schtasks that never answers is ended',
    call: (app) => app.page.evaluate(() => void window.__HOST_IPC__.invoke('get_autostart_status', {})),
    quit: 'tray',
    endedAtQuit: true,
  },
  {
    tool: 'powershell',
    what: 'a launch that never answers is left behind',
    call: (app, program) =>
      app.page.evaluate(
        (path) => void window.__HOST_IPC__.invoke('launch_program', { label: 'Slow', path, args: '', cwd: null, runAsAdmin: false }),
        program,
      ),
    quit: 'SIGTERM',
    endedAtQuit: false,
  },
]) {
  test(`while ${tool} hangs a save is on disk at once and survives Quit; ${what}, the process ends and the next start becomes the instance`, async () => {
    if (quit === 'tray') await startTray();
    const dirs = makeHome();
    const app = await start({ dirs, env: hangs(tool) });
    await waitFor(() => existsSync(statePath(dirs)), { what: 'the page\'s first save' });
    await call(app, stubbornProgram('Slow'));
    const hanging = await runningTool(app, tool);

    const took = await renameFirstProfile(app, 'Saved While A Tool Hangs');
    // Generous: the tool hangs for ten minutes.
    assert.ok(took < 3000, `the save took ${took} ms`);

    // Looked at before the harness ends the application's process group, which a tool left
    // behind in that group would go with.
    const toolAliveAtExit = new Promise((resolve) => app.child.prependListener('exit', () => resolve(isAlive(hanging))));
    await leavePageStateOutOfQuit(app);
    app.browser.disconnect();
    const quitAt = Date.now();
    if (quit === 'tray') await chooseTrayMenuItem('Corvel Dezuro', 3);
    else process.kill(app.child.pid, 'SIGTERM');
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);
    const quitTook = Date.now() - quitAt;
    assert.ok(quitTook < 20000, `Quit took ${quitTook} ms`);
    assert.equal(await toolAliveAtExit, !endedAtQuit, `the hanging ${tool} ${endedAtQuit ? 'still runs' : 'was ended'}`);
    assert.equal(readSavedState(dirs).profiles[0].name, 'Saved While A Tool Hangs');

    const next = await start({ dirs });
    assert.equal(JSON.parse(await next.invoke('load_state')).profiles[0].name, 'Saved While A Tool Hangs');
  });
}

test('an edit made during "Close all profiles" and then "Quit" from the tray is on disk', async () => {
  await startTray();
  const dirs = makeHome();
  const programs = ['One', 'Two'].map((label) => ({ label, file: stubbornProgram(label) }));
  seedSavedState(dirs, {
    profiles: [
      profileRecord(
        'station',
        'Station',
        programs.map(({ label, file }) => programRecord(`id-${label}`, label, file)),
        { initialDelaySeconds: 0, interDelaySeconds: 0 },
      ),
    ],
    activeProfileId: 'station',
    theme: 'phoenix',
  });
  const app = await start({ dirs });
  await pressButton(app.page, 'Run sequence');
  await waitFor(() => programs.every(({ file }) => existsSync(`${file}.started`)), { what: 'both programs to start' });
  for (const pid of launchedPidsIn(dirs)) launched.add(pid);
  await waitFor(() => readLaunchLog(dirs).includes('--- sequence complete ---'), { what: 'the run to end' });

  await pressButton(app.page, 'Close all profiles');
  await waitFor(() => existsSync(`${programs[1].file}.asked`), { what: 'the close of "Two" to begin' });
  const name = await app.page.$('aside li span');
  await name.click({ clickCount: 2 });
  const field = await app.page.waitForSelector('aside input[aria-label="Profile name"]');
  await field.click({ clickCount: 3 });
  await app.page.keyboard.type('Renamed During Close');
  await app.page.keyboard.press('Enter');
  app.browser.disconnect();
  await chooseTrayMenuItem('Corvel Dezuro', 3);
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);

  assert.equal(readSavedState(dirs).profiles[0].name, 'Renamed During Close');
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
