// Building profiles and their programs in the window, as a user does: the sidebar, the delay
// sliders and the sequence list, with the desktop clipboard, the native OK/Cancel box and the
// file-open dialog; every change must be in profiles.json at once and survive a restart.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import {
  findWindows,
  nativeDialogShown,
  offerFilesOnClipboard,
  pressInNativeDialog,
  typeInNativeDialog,
  waitForNativeDialog,
  xdotool,
} from '../desktop.mjs';
import {
  profileRecord,
  programRecord,
  readSavedState,
  seedSavedState,
  statePath,
  writeWaitingProgram,
} from '../fixtures.mjs';
import {
  appsOfEachTest,
  artifactsDir,
  makeHome,
  pressButton,
  sleep,
  waitFor,
} from '../harness.mjs';

const apps = appsOfEachTest();
const { stop } = apps;
async function start(options) {
  const app = await apps.start(options);
  // The full page shows once the saved state is loaded.
  await app.page.waitForFunction(() => document.body.textContent.includes('Launch sequence'), {
    timeout: 20000,
  });
  return app;
}

const mainWindow = async () => (await findWindows('^Corvel Dezuro$'))[0];

/**
 * Drags with the desktop's own mouse from one point of the page to another, in small steps, as a
 * hand does: the page's drag and drop runs through the window system, out of the DevTools reach.
 */
async function dragOnScreen(from, to) {
  const geometry = await xdotool('getwindowgeometry', '--shell', await mainWindow());
  const origin = { x: Number(/X=(\d+)/.exec(geometry)[1]), y: Number(/Y=(\d+)/.exec(geometry)[1]) };
  const screen = (point) => [
    String(Math.round(origin.x + point.x)),
    String(Math.round(origin.y + point.y)),
  ];
  await xdotool('mousemove', ...screen(from));
  await sleep(200);
  await xdotool('mousedown', '1');
  await sleep(200);
  for (let step = 1; step <= 10; step += 1) {
    await xdotool(
      'mousemove',
      ...screen({
        x: from.x + ((to.x - from.x) * step) / 10,
        y: from.y + ((to.y - from.y) * step) / 10,
      }),
    );
    await sleep(100);
  }
  // The engine must have answered the last move over the target before the button goes up, or
  // the drop counts as refused.
  await sleep(300);
  await xdotool('mousemove', ...screen({ x: to.x + 2, y: to.y }));
  await sleep(500);
  await xdotool('mouseup', '1');
}

/** The middle of each program row's grip, in page coordinates, with the list in view. */
async function rowGrips(page) {
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll('[data-testid="program-row"]')];
    rows[0].closest('section').scrollIntoView({ block: 'end' });
    return rows.map((row) => {
      const box = row.getBoundingClientRect();
      return { x: box.x + 14, y: box.y + box.height / 2 };
    });
  });
}

/** Waits until the saved state meets the check, and gives it. */
function savedState(dirs, check, what) {
  return waitFor(
    () => {
      if (!existsSync(statePath(dirs))) return null;
      const state = readSavedState(dirs);
      return check(state) ? state : null;
    },
    { what },
  );
}

/** Puts the files on the desktop clipboard as a file manager's copy does. */
async function copyFiles(app, files) {
  apps.keepHelper(await offerFilesOnClipboard(files));
  // xclip owns the selection only once it has read its input.
  await waitFor(async () => (await app.invoke('read_clipboard_files')).length === files.length, {
    what: 'the copied files on the clipboard',
  });
}

/** What the sequence list shows, row by row. */
function listRows(page) {
  return page.$$eval('[data-testid="program-row"]', (rows) =>
    rows.map((row) => ({
      label: row.querySelector('input').value,
      path: row.querySelector('[title^="/"]')?.textContent ?? null,
      icon: row.querySelector('img')?.getAttribute('src') ?? null,
      badges: [...row.querySelectorAll('[role="img"]')].map((badge) => badge.title),
    })),
  );
}

async function profileRow(page, name) {
  const handle = await page.waitForFunction(
    (wanted) =>
      [...document.querySelectorAll('aside li')].find(
        (row) => row.querySelector('span')?.textContent === wanted,
      ),
    { timeout: 15000 },
    name,
  );
  return handle.asElement();
}

async function sliderOf(page, label) {
  const handle = await page.waitForFunction(
    (wanted) => {
      const found = [...document.querySelectorAll('label')].find((l) => l.textContent === wanted);
      return found && document.getElementById(found.htmlFor);
    },
    {},
    label,
  );
  return handle.asElement();
}

const sidebarNames = (page) =>
  page.$$eval('aside li', (rows) => rows.map((row) => row.querySelector('span').textContent));

test('programs pasted from the desktop clipboard show their rows; a deleted file is badged after one keystroke', async () => {
  const app = await start();
  const folder = path.join(app.dirs.home, 'Station Tools');
  const alpha = writeWaitingProgram(path.join(folder, 'Alpha.exe'));
  const beta = writeWaitingProgram(path.join(folder, 'Beta.exe'));

  await copyFiles(app, [alpha, beta]);
  await pressButton(app.page, 'Paste');
  const rows = await waitFor(
    async () => {
      const shown = await listRows(app.page);
      return shown.length === 2 && shown.every((row) => row.icon) ? shown : null;
    },
    { what: 'two rows with their icons' },
  );
  assert.deepEqual(
    rows.map(({ label, path: shownPath, badges }) => ({ label, path: shownPath, badges })),
    [
      { label: 'Alpha', path: alpha, badges: [] },
      { label: 'Beta', path: beta, badges: [] },
    ],
  );
  for (const row of rows) assert.match(row.icon, /^data:image\/png;base64,iVBORw0KGgo/);
  const state = await savedState(
    app.dirs,
    (s) => s.profiles[0].programs.length === 2,
    'the programs saved',
  );
  assert.deepEqual(
    state.profiles[0].programs.map(({ label, path: p, args, cwd, runAsAdmin }) => ({
      label,
      path: p,
      args,
      cwd,
      runAsAdmin,
    })),
    [
      { label: 'Alpha', path: alpha, args: '', cwd: '', runAsAdmin: false },
      { label: 'Beta', path: beta, args: '', cwd: '', runAsAdmin: false },
    ],
  );

  // The file goes; the list learns of it at its next change, a single keystroke in a label too.
  rmSync(beta);
  await sleep(500);
  assert.deepEqual((await listRows(app.page))[1].badges, []);
  const label = await app.page.$('[data-testid="program-row"] input');
  await label.click({ clickCount: 3 });
  await app.page.keyboard.type('A');
  await waitFor(
    async () => (await listRows(app.page))[1].badges.includes('File not found at this path'),
    { what: 'the missing badge on Beta after one keystroke' },
  );
  assert.deepEqual(
    (await listRows(app.page)).map((row) => [row.label, row.badges]),
    [
      ['A', []],
      ['Beta', ['File not found at this path']],
    ],
  );

  // Pasting the same files again adds nothing and says so in a native box.
  await copyFiles(app, [alpha]);
  await pressButton(app.page, 'Paste');
  await waitForNativeDialog('Corvel');
  await pressInNativeDialog('Corvel', 'Return');
  await waitFor(async () => !(await nativeDialogShown('Corvel')), { what: 'the box to close' });
  assert.equal((await listRows(app.page)).length, 2);
});

test('a profile renamed by double-click and a settle delay moved by keys are saved at each step', async () => {
  const app = await start();
  const name = await app.page.$('aside li span');
  await name.click({ clickCount: 2 });
  const field = await app.page.waitForSelector('aside input[aria-label="Profile name"]');
  await field.click({ clickCount: 3 });
  await app.page.keyboard.type('  Contest Rig  ');
  await app.page.keyboard.press('Enter');
  await savedState(app.dirs, (s) => s.profiles[0].name === 'Contest Rig', 'the trimmed name');
  assert.deepEqual(await sidebarNames(app.page), ['Contest Rig']);

  await (await sliderOf(app.page, 'Boot settle delay')).focus();
  for (const expected of [25, 30, 35]) {
    await app.page.keyboard.press('ArrowRight');
    await savedState(
      app.dirs,
      (s) => s.profiles[0].initialDelaySeconds === expected,
      `the settle delay at ${expected}`,
    );
  }
  const shown = await app.page.evaluate(() => document.body.innerText);
  assert.match(shown, /Boot settle delay\s*35s/i);
});

test('a profile is deleted only after OK in the native box, and everything survives a restart', async () => {
  const dirs = makeHome();
  let app = await start({ dirs });
  const program = writeWaitingProgram(path.join(dirs.home, 'Logger.exe'));
  await copyFiles(app, [program]);
  await pressButton(app.page, 'Paste');
  await savedState(dirs, (s) => s.profiles[0].programs.length === 1, 'the pasted program');

  await pressButton(app.page, 'New profile');
  await pressButton(app.page, 'New profile');
  await savedState(dirs, (s) => s.profiles.length === 3, 'three profiles');
  assert.deepEqual(await sidebarNames(app.page), ['Shack Startup', 'Profile 2', 'Profile 3']);

  const deleteProfile2 = async () => {
    const row = await profileRow(app.page, 'Profile 2');
    await row.hover();
    await pressButton(app.page, 'Delete profile', row);
  };
  await deleteProfile2();
  await pressInNativeDialog('Corvel', 'Escape');
  await waitFor(async () => !(await nativeDialogShown('Corvel')), { what: 'the box to close' });
  await sleep(500);
  assert.deepEqual(await sidebarNames(app.page), ['Shack Startup', 'Profile 2', 'Profile 3']);
  assert.equal(readSavedState(dirs).profiles.length, 3);

  await deleteProfile2();
  await pressInNativeDialog('Corvel', 'Return');
  const state = await savedState(dirs, (s) => s.profiles.length === 2, 'the profile deleted');
  assert.deepEqual(
    state.profiles.map((p) => p.name),
    ['Shack Startup', 'Profile 3'],
  );
  assert.deepEqual(await sidebarNames(app.page), ['Shack Startup', 'Profile 3']);

  // Back to the first profile and a longer wait between profiles, then a restart: the same
  // profiles, programs and settings.
  await (await profileRow(app.page, 'Shack Startup')).click();
  await savedState(dirs, (s) => s.activeProfileId === s.profiles[0].id, 'the first profile active');
  await (await sliderOf(app.page, 'Delay between profiles')).focus();
  await app.page.keyboard.press('ArrowRight');
  await savedState(dirs, (s) => s.interProfileDelaySeconds === 4, 'the delay between profiles');
  const before = readSavedState(dirs);
  await stop(app);

  app = await start({ dirs });
  assert.deepEqual(await sidebarNames(app.page), ['Shack Startup', 'Profile 3']);
  const rows = await waitFor(
    async () => {
      const shown = await listRows(app.page);
      return shown.length === 1 && shown[0].icon ? shown : null;
    },
    { what: 'the program row after the restart' },
  );
  assert.deepEqual(
    rows.map((row) => [row.label, row.path]),
    [['Logger', program]],
  );
  const after = await savedState(dirs, () => true, 'the saved state');
  assert.deepEqual(after.profiles, before.profiles);
  assert.equal(after.activeProfileId, before.activeProfileId);
  assert.equal(after.interProfileDelaySeconds, 4);
  assert.equal(
    await (await sliderOf(app.page, 'Delay between profiles')).evaluate((s) => s.value),
    '4',
  );
});

test('programs chosen in the file-open dialog are added', async () => {
  const app = await start();
  const program = writeWaitingProgram(path.join(app.dirs.home, 'Panadapter.exe'));

  await pressButton(app.page, 'Add program');
  await typeInNativeDialog('.', program);
  await pressInNativeDialog('.', 'Return');
  const state = await savedState(
    app.dirs,
    (s) => s.profiles[0].programs.length === 1,
    'the chosen program',
  );
  assert.equal(state.profiles[0].programs[0].path, program);
  assert.equal(state.profiles[0].programs[0].label, 'Panadapter');
  await waitFor(async () => (await listRows(app.page)).length === 1, { what: 'its row' });

  // A cancelled dialog adds nothing.
  await pressButton(app.page, 'Add program');
  await pressInNativeDialog('.', 'Escape');
  await sleep(500);
  assert.equal(readSavedState(app.dirs).profiles[0].programs.length, 1);
});

function seedProfiles(dirs, profiles) {
  seedSavedState(dirs, { profiles, activeProfileId: profiles[0].id, theme: 'phoenix' });
}

test('a program row dragged onto another takes its place', async () => {
  const dirs = makeHome();
  const programs = ['A', 'B', 'C', 'D'].map((id) =>
    programRecord(id, `Program ${id}`, writeWaitingProgram(path.join(dirs.home, `${id}.exe`))),
  );
  seedProfiles(dirs, [profileRecord('p', 'Shack', programs)]);
  const app = await start({ dirs });
  await waitFor(async () => (await listRows(app.page)).length === 4, { what: 'the four rows' });

  const grips = await rowGrips(app.page);
  // Dragged downwards, a row lands just after the one it is dropped on.
  await dragOnScreen(grips[0], grips[1]);
  const state = await savedState(
    dirs,
    (s) => s.profiles[0].programs.map((p) => p.id).join('') !== 'ABCD',
    'the new order',
  );
  assert.deepEqual(
    state.profiles[0].programs.map((p) => p.id),
    ['B', 'A', 'C', 'D'],
  );
  assert.deepEqual(
    (await listRows(app.page)).map((row) => row.label),
    ['Program B', 'Program A', 'Program C', 'Program D'],
  );
});

test('screenshot: a profile with several programs, badges and an open editor', async () => {
  const dirs = makeHome();
  const tools = path.join(dirs.home, 'Station');
  const logger = writeWaitingProgram(path.join(tools, 'Logger.exe'));
  const rig = writeWaitingProgram(path.join(tools, 'RigControl.exe'));
  const cluster = writeWaitingProgram(path.join(tools, 'Cluster.bat'));
  seedProfiles(dirs, [
    profileRecord(
      'shack',
      'Shack Startup',
      [
        programRecord('a', 'Logger', logger, { args: '--minimized', cwd: tools }),
        programRecord('b', 'Rig control', rig, { runAsAdmin: true }),
        programRecord('c', 'Rig control (again)', rig.toUpperCase()),
        programRecord('d', 'Old decoder', path.join(tools, 'Decoder.exe')),
        programRecord('e', 'Cluster', cluster),
      ],
      { interDelaySeconds: 65, autoBoot: true },
    ),
    profileRecord('contest', 'Contest weekend', [programRecord('f', 'Logger', logger)], {
      initialDelaySeconds: 5,
      interDelaySeconds: 3,
    }),
  ]);
  const app = await start({ dirs });
  const rows = await waitFor(
    async () => {
      const shown = await listRows(app.page);
      return shown.length === 5 && shown[3].badges.length > 0 ? shown : null;
    },
    { what: 'the rows with their badges' },
  );
  assert.deepEqual(
    rows.map((row) => row.badges),
    [
      [],
      ['Runs elevated (UAC prompt)', 'This program is queued more than once in this profile'],
      ['This program is queued more than once in this profile', 'File not found at this path'],
      ['File not found at this path'],
      [],
    ],
  );
  const editRow = (await app.page.$$('[data-testid="program-row"]'))[2];
  await pressButton(app.page, 'Edit launch options', editRow);
  await app.page.keyboard.type('--port 4532');
  await savedState(dirs, (s) => s.profiles[0].programs[2].args === '--port 4532', 'the arguments');
  // The list keeps two rows in view in the window's first size: the badged ones, here.
  await app.page.evaluate(() => {
    const rows = document.querySelectorAll('[data-testid="program-row"]');
    rows[1].closest('section').scrollIntoView({ block: 'center' });
    let list = rows[1].parentElement;
    while (getComputedStyle(list).overflowY !== 'auto') list = list.parentElement;
    list.scrollTop = rows[1].offsetTop - rows[0].offsetTop;
  });
  await (await profileRow(app.page, 'Contest weekend')).hover();

  mkdirSync(artifactsDir, { recursive: true });
  await app.page.screenshot({ path: path.join(artifactsDir, 'profile-editing.png') });
});
