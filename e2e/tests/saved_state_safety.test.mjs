// What the user typed or stored is never lost or changed without a copy and a word: the last
// keystroke before Quit or a signal is on disk, a profile name being typed included, a save keeps
// the file's permissions, a failed save is told in the window, a state that loading had to change
// is kept as it was, a damaged file never opts the user in to usage statistics, and a saved state
// that is a link stays one.
import assert from 'node:assert/strict';
import {
  chmodSync,
  existsSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  rmdirSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import {
  chooseTrayMenuItem,
  findWindows,
  pressInNativeDialog,
  startTrayHost,
  waitForNativeDialog,
} from '../desktop.mjs';
import {
  holdSavedState,
  keptCopies,
  readSavedState,
  seedSavedState,
  startUpSaveLanded,
  stationState,
  statePath,
  theKeptCopy,
} from '../fixtures.mjs';
import {
  appsOfEachTest,
  artifactsDir,
  endedCleanly,
  makeHome,
  pressButton,
  saveFailureNotice,
  typeIntoFirstLabel,
  usageStatsSwitch,
  waitFor,
  waitForFullPage,
} from '../harness.mjs';
import { pictureOfWindow, writePng } from '../pictures.mjs';

const apps = appsOfEachTest();
const BOX = '^Corvel Dezuro$';

const firstLabelOnDisk = (dirs) => readSavedState(dirs).profiles[0].programs[0].label;

/**
 * Holds the data-file lane with a read of the state that waits, as on a slow disk: the page's
 * next save stays in flight and the saves after it wait in the page. Gives the function that lets
 * the read end as the slow disk's would, with the file as it was, which every later read finds
 * too: a save reads the file it replaces.
 */
async function holdDataFileLane(app, dirs) {
  // Nothing else may write the file while the test holds it.
  await startUpSaveLanded(dirs);
  const stored = readFileSync(statePath(dirs));
  const held = await holdSavedState(dirs);
  await app.page.evaluate(() => void window.__HOST_IPC__.invoke('load_state', {}));
  await held.begun();
  return () => held.release(stored);
}

/** Types into the first label while a save is in flight, and gives what the label then shows. */
async function typeWhileASaveIsInFlight(app, dirs, text) {
  const release = await holdDataFileLane(app, dirs);
  await typeIntoFirstLabel(app.page, text);
  const shown = await app.page.evaluate(() => document.querySelector('input[aria-label="Program label"]').value);
  return { shown, release };
}

/** Ends the application the given way; the held read is let go once the window has gone. */
async function quitAndRelease(app, quit, release) {
  apps.untrack(app);
  app.browser.disconnect();
  await quit();
  await waitFor(async () => (await findWindows(BOX)).length === 0, { what: 'the window to go' });
  await release();
  await endedCleanly(app);
}

test('the last keystrokes in a 5,000-program profile are on disk after SIGTERM at once', async () => {
  const dirs = makeHome();
  seedSavedState(dirs, stationState(5000));
  const sigterm = (app) => async () => process.kill(app.child.pid, 'SIGTERM');

  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  const { shown, release } = await typeWhileASaveIsInFlight(app, dirs, '-sixteen-letters');
  assert.equal(shown, 'Rig-sixteen-letters');
  await quitAndRelease(app, sigterm(app), release);
  assert.equal(firstLabelOnDisk(dirs), shown);

  // And as it comes, with nothing held: the signal right after the last key.
  const again = await apps.start({ dirs });
  await waitForFullPage(again.page);
  await typeIntoFirstLabel(again.page, '+again');
  await apps.endBySignal(again);
  assert.equal(firstLabelOnDisk(dirs), `${shown}+again`);
});

test('the last keystrokes before the tray\'s "Quit" are on disk with a 20 MB state', async () => {
  const endTray = await startTrayHost();
  try {
    const dirs = makeHome();
    // Long argument texts make the state large without thousands of rows.
    seedSavedState(dirs, stationState(200, () => ({ args: 'a'.repeat(100 * 1024) })));
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    const { shown, release } = await typeWhileASaveIsInFlight(app, dirs, '-quit-from-tray!');
    assert.equal(shown, 'Rig-quit-from-tray!');
    await quitAndRelease(app, () => chooseTrayMenuItem('Corvel Dezuro', 3), release);
    assert.equal(firstLabelOnDisk(dirs), shown);
    assert.equal(readSavedState(dirs).profiles[0].programs.length, 200);
  } finally {
    endTray();
  }
});

/** Double-clicks the profile's name in the sidebar and types over it, without Enter. */
async function typeProfileName(page, from, text) {
  const name = await page.waitForFunction(
    (wanted) => [...document.querySelectorAll('aside li span')].find((span) => span.textContent === wanted),
    { timeout: 15000 },
    from,
  );
  await name.asElement().click({ count: 2 });
  const field = await page.waitForSelector('input[aria-label="Profile name"]');
  await field.evaluate((input) => input.select());
  await page.keyboard.type(text);
  assert.equal(await field.evaluate((input) => input.value), text);
}

for (const { quit, typed, saved } of [
  { quit: 'SIGTERM', typed: '  Contest night ', saved: 'Contest night' },
  { quit: 'the tray\'s "Quit"', typed: 'Field day', saved: 'Field day' },
  // A name typed blank would leave the profile nameless, so the edit keeps the old one.
  { quit: 'SIGTERM', typed: '   ', saved: 'Station' },
]) {
  test(`a profile name being typed at ${quit} is saved as ${JSON.stringify(saved)}`, async () => {
    const endTray = quit === 'SIGTERM' ? () => {} : await startTrayHost();
    try {
      const dirs = makeHome();
      seedSavedState(dirs, stationState(1));
      const app = await apps.start({ dirs });
      await waitForFullPage(app.page);
      await typeProfileName(app.page, 'Station', typed);
      if (quit === 'SIGTERM') {
        await apps.endBySignal(app);
      } else {
        apps.untrack(app);
        app.browser.disconnect();
        await chooseTrayMenuItem('Corvel Dezuro', 3);
        await endedCleanly(app);
      }
      assert.deepEqual(readSavedState(dirs).profiles.map((p) => p.name), [saved]);
    } finally {
      endTray();
    }
  });
}

for (const { mode, what } of [
  { mode: 0o600, what: 'a private (600) saved state stays private through saves' },
  { mode: 0o444, what: 'a read-only (444) saved state is a failed save with its notice, and stays as it was' },
]) {
  test(what, async () => {
    const dirs = makeHome();
    seedSavedState(dirs, stationState(1));
    chmodSync(statePath(dirs), mode);
    const stored = readFileSync(statePath(dirs), 'utf8');
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    await typeIntoFirstLabel(app.page, '-x');
    if (mode & 0o200) {
      await waitFor(() => firstLabelOnDisk(dirs) === 'Rig-x', { what: 'the change on disk' });
    } else {
      // Refused as a write into the file would be, also for root, who may write anything.
      const notice = await waitFor(() => saveFailureNotice(app.page), { what: 'the notice of the failed save' });
      assert.ok(notice.includes('Could not write saved state: Permission denied (os error 13)'), notice);
    }
    await apps.endBySignal(app);
    assert.equal(statSync(statePath(dirs)).mode & 0o777, mode);
    if (!(mode & 0o200)) assert.equal(readFileSync(statePath(dirs), 'utf8'), stored);
  });
}

test('a save that fails is told in the window until a later save reaches the disk', async () => {
  const dirs = makeHome();
  seedSavedState(dirs, stationState(1));
  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  await waitFor(() => readSavedState(dirs).installId !== undefined, { what: 'the state on disk' });
  // A folder where the file should be: every save fails until it is gone.
  rmSync(statePath(dirs));
  mkdirSync(statePath(dirs));
  await typeIntoFirstLabel(app.page, 'x');
  // The file is named once the host has answered where it is, a moment after the notice shows.
  const notice = await waitFor(() => saveFailureNotice(app.page), {
    what: 'the notice of the failed save, with its file',
  });
  assert.match(notice, /could not be saved/);
  assert.match(notice, /Could not write saved state: /);
  assert.ok(notice.includes(statePath(dirs)), notice);
  await app.page.screenshot({ path: path.join(artifactsDir, 'save-failed-notice.png') });

  rmdirSync(statePath(dirs));
  await typeIntoFirstLabel(app.page, 'y');
  await waitFor(() => app.page.evaluate(() => !document.querySelector('[role="alert"]')), {
    what: 'the notice to go',
  });
  assert.equal(firstLabelOnDisk(dirs), 'Rigxy');
});

test('a state that loading had to change is kept byte for byte before the first save, and the window says so', async () => {
  const dirs = makeHome();
  // Programs in an object where their list belongs, and a flag written as text.
  const stored =
    '{"profiles":[{"id":"p","name":"Station","runAsAdmin":"true","programs":{"0":{"id":"g","label":"Rig","path":"/opt/rig.exe"},' +
    '"1":{"id":"h","label":"Logger","path":"/opt/log.exe"}}}],"activeProfileId":"p","usageStatsEnabled":false}';
  seedSavedState(dirs, stored);
  const app = await apps.start({ dirs });
  const box = await waitForNativeDialog(BOX);
  const copy = theKeptCopy(dirs, 'original', stored);
  writePng(path.join(artifactsDir, 'changed-state-box.png'), await pictureOfWindow(box));
  await pressInNativeDialog(BOX, 'Return');
  await waitForFullPage(app.page);
  await waitFor(() => readSavedState(dirs).profiles[0].programs.length === 0, { what: 'the cleaned state saved' });
  assert.equal(readFileSync(copy, 'utf8'), stored);

  // The cleaned state loads as it is: no second copy and no box.
  await apps.stop(app);
  const again = await apps.start({ dirs });
  await waitForFullPage(again.page);
  await again.invoke('get_log');
  assert.deepEqual(keptCopies(dirs, 'original'), [path.basename(copy)]);
});

for (const [what, bytes] of [
  ['a Latin-1 letter', Buffer.from('{"profiles":[{"id":"p","name":"Caf\xe9"}],"usageStatsEnabled":false}', 'latin1')],
  ['a cut-off file', Buffer.from('{"profiles":[{"id":"p","name":"Station"}],"usageStatsEnabled":false,"the')],
  ['a UTF-16 file', Buffer.from('\ufeff{"profiles":[{"id":"p","name":"Station"}],"usageStatsEnabled":false}', 'utf16le')],
]) {
  test(`a state set aside for ${what} leaves usage statistics off`, async () => {
    const dirs = makeHome();
    seedSavedState(dirs, bytes);
    const app = await apps.start({ dirs });
    await waitForNativeDialog(BOX);
    await pressInNativeDialog(BOX, 'Escape');
    await waitForFullPage(app.page);
    assert.equal(keptCopies(dirs, 'unreadable').length, 1);
    assert.equal(await usageStatsSwitch(app.page), false);
    await waitFor(() => existsSync(statePath(dirs)) && readSavedState(dirs).usageStatsEnabled === false, {
      what: 'the new state saved with usage statistics off',
    });
  });
}

test('a saved state that is a link stays one and its file takes the edits; a link to nothing is told and kept', async () => {
  const dirs = makeHome();
  const synced = path.join(dirs.root, 'synced');
  mkdirSync(synced);
  const target = path.join(synced, 'profiles.json');
  writeFileSync(target, JSON.stringify(stationState(1)));
  // What a save cut short by a power cut leaves beside the file it was replacing; the start clears it.
  writeFileSync(path.join(synced, 'profiles.json.tmp-4242-7'), '{"profiles":[');
  mkdirSync(dirs.appData, { recursive: true });
  symlinkSync(target, statePath(dirs));

  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  await typeIntoFirstLabel(app.page, '-linked');
  await waitFor(() => JSON.parse(readFileSync(target, 'utf8')).profiles[0].programs[0].label === 'Rig-linked', {
    what: 'the edit in the linked file',
  });
  assert.ok(lstatSync(statePath(dirs)).isSymbolicLink());
  assert.equal(readlinkSync(statePath(dirs)), target);
  assert.deepEqual(readdirSync(synced), ['profiles.json']);
  await apps.stop(app);

  // The linked file's drive is gone: the user is told, and the link stays for its return.
  rmSync(synced, { recursive: true });
  const again = await apps.start({ dirs });
  await waitForNativeDialog(BOX);
  await pressInNativeDialog(BOX, 'Escape');
  await waitForFullPage(again.page);
  await pressButton(again.page, 'Switch to the Rack colour scheme');
  assert.ok(lstatSync(statePath(dirs)).isSymbolicLink());
  assert.equal(readlinkSync(statePath(dirs)), target);
  const notice = await waitFor(
    () => again.page.evaluate(() => document.querySelector('[role="alert"]')?.textContent ?? null),
    { what: 'the notice that saves cannot reach the linked file' },
  );
  assert.match(notice, /could not be saved/);
});
