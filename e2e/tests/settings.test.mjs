// The settings below the sequence and the page's dialogs, driven through the real window: the
// auto-boot switches and the start-up method against the stand-ins' Run key and task store, the
// theme across a restart, the launch log with the native OK/Cancel box, profile export and import
// through the native file dialogs, and the update prompt.
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readlinkSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { chooseInFileDialog, nativeDialogShown, pressInNativeDialog } from '../desktop.mjs';
import {
  profileRecord,
  programRecord,
  readSavedState,
  seedSavedState,
  standinsDir,
  writeWaitingProgram,
} from '../fixtures.mjs';
import { appsOfEachTest, artifactsDir, makeHome, repoRoot, sleep, waitFor, waitForFullPage } from '../harness.mjs';

const apps = appsOfEachTest();
const launchedPids = new Set();

async function start(options) {
  const app = await apps.start(options);
  await waitForFullPage(app.page);
  return app;
}

afterEach(async () => {
  for (const pid of launchedPids) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  launchedPids.clear();
});

// ---- saved state and the stand-ins' stores ------------------------------------------------------

const program = (label, file, runAsAdmin = false) =>
  programRecord(`g-${label}`, label, file, { runAsAdmin });

const profile = (name, { autoBoot = false, programs = [], initialDelaySeconds = 20 } = {}) =>
  profileRecord(`p-${name.replace(/\W/g, '')}`, name, programs, {
    initialDelaySeconds,
    interDelaySeconds: 1,
    autoBoot,
  });

/** A home whose saved state holds these profiles; the installation id keeps start-up quiet. */
function homeWith(profiles, settings = {}) {
  const dirs = makeHome();
  seedSavedState(dirs, {
    profiles,
    activeProfileId: profiles[0]?.id ?? null,
    autostartEnabled: false,
    autostartMethod: 'registry',
    interProfileDelaySeconds: 3,
    theme: 'phoenix',
    installId: 'e2e0000000000000e2e0000000000000',
    usageStatsEnabled: false,
    ...settings,
  });
  return dirs;
}

function runValueNames(dirs) {
  const file = path.join(standinsDir(dirs), 'run-key.json');
  if (!existsSync(file)) return [];
  const run = JSON.parse(readFileSync(file, 'utf8'))['Software\\Microsoft\\Windows\\CurrentVersion\\Run'];
  return Object.keys(run ?? {});
}

function taskNames(dirs) {
  const file = path.join(standinsDir(dirs), 'scheduled-tasks.json');
  if (!existsSync(file)) return [];
  return JSON.parse(readFileSync(file, 'utf8')).tasks.map((task) => task.name);
}

/** Waits until the start-up entry stands as expected: a Run value, a task, or nothing. */
async function entryBecomes(dirs, expected) {
  await waitFor(
    () => {
      const now = { run: runValueNames(dirs), tasks: taskNames(dirs) };
      return JSON.stringify(now) === JSON.stringify(expected) && now;
    },
    { what: `the start-up entry ${JSON.stringify(expected)}` },
  );
}

// A program for the launch: it only waits until it is ended.
const writeWorker = (dirs) => writeWaitingProgram(path.join(dirs.home, 'Tools', 'worker.exe'));

// ---- acting in the page as a user -----------------------------------------------------------

/** Clicks the control whose accessible name (label, tooltip or text) is exactly `name`. */
async function press(page, name) {
  const handle = await page.waitForFunction(
    (wanted) =>
      [...document.querySelectorAll('button, [role="switch"], input')].find((el) => {
        const label = el.getAttribute('aria-label') ?? el.closest('label')?.textContent;
        return [label, el.getAttribute('title'), el.textContent].some(
          (text) => text?.trim() === wanted,
        );
      }),
    { timeout: 15000 },
    name,
  );
  await handle.asElement().click();
}

const textOf = (page, selector) =>
  page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);

const logBoxText = (page) => textOf(page, '[role="dialog"] pre');

async function logBoxShows(page, expected) {
  await waitFor(async () => (await logBoxText(page)) === expected, {
    what: `the log box to show ${JSON.stringify(expected)}`,
  });
}

const autoBootLines = (page) =>
  page.evaluate(() => {
    const panel = [...document.querySelectorAll('section')].find(
      (section) => section.querySelector('h2')?.textContent === 'Autostart',
    );
    return [...(panel?.querySelectorAll('li') ?? [])].map((li) => li.textContent);
  });

const themeOf = (page) => page.evaluate(() => document.documentElement.dataset.theme);

/** Answers the native file dialog ("Save As" or "Open") with a path typed into its name field. */
async function screenshot(page, name) {
  mkdirSync(artifactsDir, { recursive: true });
  await page.screenshot({ path: path.join(artifactsDir, name) });
}

// ---- tests ------------------------------------------------------------------------------------

test('auto-boot switches and the method choice keep the start-up entry in line', async () => {
  const worker = '/opt/shack/worker.exe';
  const dirs = homeWith([
    profile('Shack', { programs: [program('Logger', worker)] }),
    profile('Contest', { programs: [program('Rig', worker, true)] }),
  ]);
  const app = await start({ dirs });
  assert.deepEqual(await autoBootLines(app.page), ['Shack', 'Contest']);

  await press(app.page, 'Auto-boot Contest');
  await entryBecomes(dirs, { run: ['CorvelDezuro'], tasks: [] });
  assert.deepEqual(await autoBootLines(app.page), [
    'Shack',
    '1.ContestHas an admin program — Task Scheduler method recommended below',
  ]);

  await press(app.page, 'Auto-boot Shack');
  await press(app.page, 'Task Scheduler — launches elevated with no UAC prompt.');
  await entryBecomes(dirs, { run: [], tasks: ['CorvelDezuro'] });
  assert.deepEqual(await autoBootLines(app.page), ['1.Shack', '2.Contest']);

  await press(app.page, 'Auto-boot Shack');
  await press(app.page, 'Auto-boot Contest');
  await entryBecomes(dirs, { run: [], tasks: [] });
  await waitFor(() => readSavedState(dirs).autostartEnabled === false, { what: 'the saved state' });
  const saved = readSavedState(dirs);
  assert.deepEqual(saved.profiles.map((p) => p.autoBoot), [false, false]);
  assert.equal(saved.autostartMethod, 'task');
});

test('the theme button switches the theme, and it holds after a restart', async () => {
  const dirs = homeWith([profile('Shack')]);
  let app = await start({ dirs });
  assert.equal(await themeOf(app.page), 'phoenix');

  await press(app.page, 'Theme: Phoenix');
  await waitFor(async () => (await themeOf(app.page)) === 'rack', { what: 'the rack theme' });
  const tip = await app.page.evaluate(
    () => [...document.querySelectorAll('footer button')].find((b) => b.textContent === 'Theme: Rack')?.title,
  );
  assert.equal(tip, 'Switch to the Phoenix colour scheme');
  await waitFor(() => readSavedState(dirs).theme === 'rack', { what: 'the saved theme' });

  await apps.stop(app);
  app = await start({ dirs });
  assert.equal(await themeOf(app.page), 'rack');
  await press(app.page, 'Theme: Rack');
  await waitFor(async () => (await themeOf(app.page)) === 'phoenix', { what: 'the phoenix theme' });
});

test('"View log" shows a run\'s lines, and clearing asks first', async () => {
  const dirs = makeHome();
  const worker = writeWorker(dirs);
  seedSavedState(dirs, {
    profiles: [profile('Shack', { initialDelaySeconds: 1, programs: [program('Worker', worker)] })],
    usageStatsEnabled: false,
    installId: 'e2e0000000000000e2e0000000000000',
  });
  const app = await start({ dirs });

  await press(app.page, 'View log');
  await logBoxShows(app.page, 'No log entries yet — run a sequence to see it here.');
  await press(app.page, 'Close');

  await press(app.page, 'Run sequence');
  const log = await waitFor(
    () => {
      const text = existsSync(dirs.launchLog) && readFileSync(dirs.launchLog, 'utf8');
      return text?.includes('--- sequence complete ---') && text;
    },
    { what: 'the end of the run in the launch log', timeoutMs: 30000 },
  );
  for (const match of log.matchAll(/pid (\d+)/g)) launchedPids.add(Number(match[1]));
  assert.match(log, /launched "Worker" \(.*worker\.exe\) OK — pid \d+/);

  await press(app.page, 'View log');
  const current = readFileSync(dirs.launchLog, 'utf8');
  await logBoxShows(app.page, current.trim());
  assert.ok(current.trim().split('\n').length >= 2);

  // Cancel keeps the file and the text.
  await press(app.page, 'Clear log');
  await pressInNativeDialog('^Corvel Dezuro$', 'Escape');
  await waitFor(async () => !(await nativeDialogShown('^Corvel Dezuro$')), { what: 'the box to close' });
  await sleep(300);
  assert.equal(readFileSync(dirs.launchLog, 'utf8'), current);
  assert.equal(await logBoxText(app.page), current.trim());

  // OK deletes the file.
  await press(app.page, 'Clear log');
  await pressInNativeDialog('^Corvel Dezuro$', 'Return');
  await logBoxShows(app.page, 'Log cleared.');
  assert.equal(existsSync(dirs.launchLog), false);
});

test('"Clear log" on a launch log that is a link empties the file it points at and keeps the link', async () => {
  const dirs = homeWith([profile('Shack')]);
  // The log kept on another drive, through a link the user made.
  const kept = path.join(dirs.root, 'logs', 'launch-log.txt');
  mkdirSync(path.dirname(kept));
  const entries = '[2026-12-10 07:00:01] --- autostart launch ---\n[2026-12-10 07:00:33] --- sequence complete ---\n';
  writeFileSync(kept, entries);
  symlinkSync(kept, dirs.launchLog);
  const app = await start({ dirs });

  await press(app.page, 'View log');
  await logBoxShows(app.page, entries.trim());
  await press(app.page, 'Clear log');
  await pressInNativeDialog('^Corvel Dezuro$', 'Return');
  await logBoxShows(app.page, 'Log cleared.');
  assert.ok(lstatSync(dirs.launchLog).isSymbolicLink());
  assert.equal(readlinkSync(dirs.launchLog), kept);
  assert.equal(readFileSync(kept, 'utf8'), '');

  await press(app.page, 'Close');
  await press(app.page, 'View log');
  await logBoxShows(app.page, 'No log entries yet — run a sequence to see it here.');
});

test('profiles go out through the save dialog and come back through the open dialog', async () => {
  const worker = '/opt/shack/worker.exe';
  const profiles = [
    profile('Shack', { programs: [program('Logger', worker), program('Rig', worker, true)] }),
    profile('Contest "night"'),
  ];
  const dirs = homeWith(profiles);
  const app = await start({ dirs });
  const exported = path.join(dirs.home, 'backup.json');

  await press(app.page, 'Export profiles');
  await chooseInFileDialog('Save As', exported);
  await waitFor(() => existsSync(exported), { what: 'the export file' });
  assert.equal(readFileSync(exported, 'utf8'), JSON.stringify(profiles, null, 2));

  // Change what is in the window, then bring the exported profiles back.
  const replacement = [profile('Field day', { autoBoot: true, programs: [program('Log', worker)] })];
  writeFileSync(path.join(dirs.home, 'other.json'), JSON.stringify(replacement, null, 2));
  await press(app.page, 'Import profiles');
  await chooseInFileDialog('Open', path.join(dirs.home, 'other.json'));
  await pressInNativeDialog('^Corvel Dezuro$', 'Return');
  await waitFor(async () => (await autoBootLines(app.page)).join() === '1.Field day', {
    what: 'the imported profile',
  });
  await entryBecomes(dirs, { run: ['CorvelDezuro'], tasks: [] });

  await press(app.page, 'Import profiles');
  await chooseInFileDialog('Open', exported);
  await pressInNativeDialog('^Corvel Dezuro$', 'Return');
  await waitFor(() => JSON.stringify(readSavedState(dirs).profiles) === JSON.stringify(profiles), {
    what: 'the exported profiles saved again',
  });
  assert.deepEqual(await autoBootLines(app.page), ['Shack', 'Contest "night"']);
  await entryBecomes(dirs, { run: [], tasks: [] });
});

// Stands in for the vendor's feed: the page is told a newer version exists when it loads.
const OFFER_UPDATE = `(() => {
  const offer = (ipc) => {
    const invoke = ipc.invoke.bind(ipc);
    ipc.invoke = (cmd, args) =>
      cmd === 'check_update'
        ? Promise.resolve({ available: true, current: '2.0.6', latest: '2.1.0', url: '' })
        : invoke(cmd, args);
    return ipc;
  };
  if (window.__HOST_IPC__) return void offer(window.__HOST_IPC__);
  let ipc;
  Object.defineProperty(window, '__HOST_IPC__', {
    configurable: true,
    get: () => ipc,
    set: (value) => void (ipc = offer(value)),
  });
})();`;

async function offerUpdate(app) {
  await app.page.evaluateOnNewDocument(OFFER_UPDATE);
  await app.page.reload();
  await waitForFullPage(app.page, { what: 'the page after the reload' });
  await press(app.page, 'Update available');
  await waitFor(() => app.page.evaluate(() => !!document.querySelector('[role="alertdialog"]')), {
    what: 'the update prompt',
  });
}

const promptShown = (page) =>
  page.evaluate(() => !!document.querySelector('[role="alertdialog"]'));

test('the update prompt opens the download page on Enter and closes on Escape', async () => {
  const dirs = homeWith([profile('Shack')]);
  const fakeFolder = path.join(dirs.root, 'fake-bin');
  mkdirSync(fakeFolder);
  const record = path.join(fakeFolder, 'opened.txt');
  writeFileSync(path.join(fakeFolder, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${record}'\n`);
  chmodSync(path.join(fakeFolder, 'xdg-open'), 0o755);
  const app = await start({ dirs, env: { PATH: `${fakeFolder}:${process.env.PATH}` } });
  await offerUpdate(app);

  // The deep shadow falls outside the box while the panel's top highlight stays inside.
  assert.equal(
    await app.page.evaluate(() => getComputedStyle(document.querySelector('[role="alertdialog"]')).boxShadow),
    'rgba(255, 255, 255, 0.04) 0px 1px 0px 0px inset, rgba(0, 0, 0, 0.25) 0px 25px 50px -12px',
  );
  assert.equal(
    await textOf(app.page, '[role="alertdialog"] p'),
    'Do you want to update to the latest version (2.1.0)? Yes opens the download page in your web browser.',
  );
  await app.page.keyboard.press('Escape');
  await waitFor(async () => !(await promptShown(app.page)), { what: 'the prompt to close' });
  assert.equal(existsSync(record), false);

  await press(app.page, 'Update available');
  await app.page.keyboard.press('Enter');
  await waitFor(async () => !(await promptShown(app.page)), { what: 'the prompt to close' });
  const opened = await waitFor(() => existsSync(record) && readFileSync(record, 'utf8'), {
    what: 'the address handed to xdg-open',
  });
  assert.match(opened, /^https:\/\/.+\/zenthra-dezuro\/\n$/);
  // The header keeps offering the update.
  assert.equal(await textOf(app.page, 'header button'), 'Update available');
});

test('screenshots of the settings, the log box and the update prompt in both themes', async () => {
  const dirs = makeHome();
  const worker = writeWorker(dirs);
  mkdirSync(dirs.appData, { recursive: true });
  // A few mornings of log, more than the box shows at once.
  const morning = (day) => [
    `[2026-12-${day} 07:00:01] --- autostart launch ---`,
    `[2026-12-${day} 07:00:03] --- starting sequence: "Shack Startup" (3 programs) ---`,
    `[2026-12-${day} 07:00:23] launched "Logger" (${worker}) OK — pid 4242`,
    `[2026-12-${day} 07:00:28] launched "Rig control" (${worker}) OK — pid 4250`,
    `[2026-12-${day} 07:00:33] launched "Cluster" (${worker}) OK — pid 4263`,
    `[2026-12-${day} 07:00:33] --- sequence complete ---`,
  ];
  writeFileSync(dirs.launchLog, ['10', '11', '12', '13', '14'].flatMap(morning).join('\n') + '\n');
  seedSavedState(dirs, {
    profiles: [
      profile('Shack Startup', {
        autoBoot: true,
        programs: [program('Logger', worker), program('Rig control', worker, true), program('Cluster', worker)],
      }),
      profile('Contest', { programs: [program('Logger', worker)] }),
      profile('Digital modes', { autoBoot: true, programs: [program('Decoder', worker)] }),
    ],
    installId: 'e2e0000000000000e2e0000000000000',
  });
  const app = await start({ dirs });
  await offerUpdate(app);
  await app.page.keyboard.press('Escape');
  // Closing the prompt gives the focus back to the header's button; its focus ring is no look.
  await app.page.evaluate(() => document.activeElement?.blur());

  for (const theme of ['phoenix', 'rack']) {
    if ((await themeOf(app.page)) !== theme) {
      await press(app.page, theme === 'rack' ? 'Theme: Phoenix' : 'Theme: Rack');
      await waitFor(async () => (await themeOf(app.page)) === theme, { what: `the ${theme} theme` });
    }
    await sleep(400); // colour transitions
    if (theme === 'phoenix') {
      // The README's picture: the window as it opens, at the top of the main column.
      await app.page.screenshot({ path: path.join(repoRoot, 'docs', 'main-window.png') });
    }
    // The settings sit at the foot of the main column.
    await app.page.evaluate(() => document.querySelector('main')?.scrollTo(0, 1e6));
    await sleep(100);
    await screenshot(app.page, `settings-${theme}.png`);

    await press(app.page, 'View log');
    await waitFor(async () => (await logBoxText(app.page))?.startsWith('[2026'), { what: 'the log' });
    await screenshot(app.page, `log-box-${theme}.png`);
    await press(app.page, 'Close');

    await press(app.page, 'About');
    await screenshot(app.page, `about-box-${theme}.png`);
    await press(app.page, 'Close');

    await press(app.page, 'Update available');
    await waitFor(() => promptShown(app.page), { what: 'the update prompt' });
    await screenshot(app.page, `update-prompt-${theme}.png`);
    await press(app.page, 'No');
  }
});
