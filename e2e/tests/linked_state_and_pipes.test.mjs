// Where the application's own files may lead it, and what it never writes through. A saved state
// that is a link whose file has gone is written again only where the link, read now, still leads,
// and only while that folder is on the drive it was on: a link the user re-pointed, a drive that
// is not there or one unmounted from under its folder is a failed save that is told, and Quit then
// writes nothing either. A named pipe in the place of the launch log or the saved state is nobody's
// file to read, empty or write: every such step says so at once, the pipe stays, and what comes
// after (a run, a save, Quit) goes on.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  closeSync,
  constants,
  existsSync,
  lstatSync,
  mkdirSync,
  openSync,
  readFileSync,
  readSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { findWindows, nativeDialogShown, pressInNativeDialog, waitForNativeDialog } from '../desktop.mjs';
import {
  endTree,
  isAlive,
  keptCopies,
  linkStateInto,
  pidsNotedIn,
  profileRecord,
  programRecord,
  readSavedState,
  seedSavedState,
  startUpSaveLanded,
  statePath,
  stationState,
  twoProfiles,
  writeWaitingProgram,
} from '../fixtures.mjs';
import {
  allSavesAnswered,
  appsOfEachTest,
  artifactsDir,
  makeHome,
  messagesAsked,
  pageButton,
  pressButton,
  recordHostCalls,
  saveFailureNotice,
  typeIntoFirstLabel,
  waitFor,
  waitForFullPage,
} from '../harness.mjs';
import { pictureOfWindow, writePng } from '../pictures.mjs';

const apps = appsOfEachTest();
const BOX = '^Corvel Dezuro$';
const SWITCH_THEME = 'Switch to the Rack colour scheme';
// Quit gives file commands that have not ended several seconds before it goes without them; no
// step of them may wait on a pipe, so the application ends well within this, its last change saved.
const ENDS_WITHIN_MS = 8000;

const pipes = []; // the pipes a test made, with the reader kept on each
const workerPidFiles = []; // where the programs a run started noted their process ids

afterEach(() => {
  while (pipes.length) closeSync(pipes.pop().reader);
  for (const pidFile of workerPidFiles.splice(0)) for (const pid of pidsNotedIn(pidFile)) endTree(pid);
});

// ---- a link whose file has gone ---------------------------------------------------------------

/** Makes profiles.json, whatever it was, a link to `target`, as a user does by hand. */
function relinkState(dirs, target) {
  rmSync(statePath(dirs));
  symlinkSync(target, statePath(dirs));
}

/** Where a link to `file` leads as the application names it: its folder's links resolved. */
const destinationOf = (file) => path.join(realpathSync(path.dirname(file)), path.basename(file));

const notThereReason = (destination) =>
  `Could not write saved state: profiles.json links to "${destination}", which is not there, ` +
  'and the state was not loaded from or saved to that place';

const otherDriveReason = (destination) =>
  `Could not write saved state: profiles.json links to "${destination}", which is not there, ` +
  'and its folder is not on the drive it was on when the state was loaded or saved';

/** The lines of the notice of a failed save: its heading, the reason, the file and the advice. */
const noticeLines = (page) =>
  page.evaluate(() => [...document.querySelectorAll('[role="alert"] p')].map((p) => p.textContent));

const noticeShown = (page) => page.evaluate(() => !!document.querySelector('[role="alert"]'));

/** What each folder holds (nothing when it is not there), to be compared before and after. */
const contentsOf = (folders) =>
  Object.fromEntries(folders.map((folder) => [folder, existsSync(folder) ? readdirSync(folder).sort() : null]));

/** The link is as the user made it, and nothing was written at its end. */
function linkLeftAsMade(dirs, linkText) {
  assert.ok(lstatSync(statePath(dirs)).isSymbolicLink(), 'profiles.json is still a link');
  assert.equal(readlinkSync(statePath(dirs)), linkText);
  assert.equal(existsSync(statePath(dirs)), false, 'nothing is at the end of the link');
}

function noCopiesKept(dirs) {
  assert.deepEqual([...keptCopies(dirs, 'original'), ...keptCopies(dirs, 'unreadable')], []);
}

/**
 * What the user does while the window shows the state: makes profiles.json a link to a file in
 * `folder` that is not there (the folder made unless `made` is false), and deletes the file it led
 * to, if any, as a sync would. Gives the link's text and the folders that must then take nothing.
 */
const relinkTo =
  (folder, { made = true } = {}) =>
  (dirs, oldFile) => {
    const file = path.join(dirs.root, folder, 'profiles.json');
    if (made) mkdirSync(path.dirname(file));
    relinkState(dirs, file);
    if (oldFile) rmSync(oldFile);
    return { linkText: file, folders: [...(oldFile ? [path.dirname(oldFile)] : []), path.dirname(file)] };
  };

const seedPlainState = (dirs) => seedSavedState(dirs, twoProfiles());
const seedLinkedState = (dirs) => linkStateInto(dirs, 'synced');
const folderNotThere = () =>
  'Could not write saved state: profiles.json links to a folder that is not there: No such file or directory (os error 2)';
const linkNotThere = (linkText) => notThereReason(destinationOf(linkText));

// Each row: how the state is kept when the window loads it, and what the user does to it while
// the window shows it. With `change`, the window saves a change before SIGTERM, which fails for
// the reason given; without, Quit alone would write again the state that has gone.
for (const { what, setUp, meddle, change, reason } of [
  {
    what: 'a plain state replaced by a link to a file that is not there',
    setUp: seedPlainState,
    meddle: relinkTo('elsewhere'),
    change: true,
    reason: linkNotThere,
  },
  {
    what: 'a plain state replaced by a link to a file that is not there, then Quit alone',
    setUp: seedPlainState,
    meddle: relinkTo('elsewhere'),
    change: false,
  },
  {
    what: 'a linked state re-pointed at a drive that is not there, its old file deleted',
    setUp: seedLinkedState,
    meddle: relinkTo('absent-drive', { made: false }),
    change: true,
    reason: folderNotThere,
  },
  {
    what: 'a linked state re-pointed at a drive that is not there, its old file deleted, then Quit alone',
    setUp: seedLinkedState,
    meddle: relinkTo('absent-drive', { made: false }),
    change: false,
  },
  {
    what: 'a linked state re-pointed at another folder without the file, its old file deleted',
    setUp: seedLinkedState,
    meddle: relinkTo('other-sync'),
    change: true,
    reason: linkNotThere,
  },
  {
    what: 'a linked state re-pointed at another folder without the file, its old file deleted, then Quit alone',
    setUp: seedLinkedState,
    meddle: relinkTo('other-sync'),
    change: false,
  },
]) {
  test(`${what}: nothing is written anywhere and the link stays as made`, async () => {
    const dirs = makeHome();
    const oldFile = setUp(dirs);
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    await startUpSaveLanded(dirs);
    assert.equal(await noticeShown(app.page), false);

    const { linkText, folders } = meddle(dirs, oldFile);
    const watched = [dirs.appData, ...folders];
    const before = contentsOf(watched);
    if (change) {
      await pressButton(app.page, SWITCH_THEME);
      await waitFor(() => saveFailureNotice(app.page), { what: 'the notice of the failed save' });
      assert.deepEqual((await noticeLines(app.page)).slice(0, 3), [
        'Your changes could not be saved.',
        reason(linkText),
        `File: ${statePath(dirs)}`,
      ]);
      linkLeftAsMade(dirs, linkText);
      assert.deepEqual(contentsOf(watched), before);
    }
    await apps.endBySignal(app);

    linkLeftAsMade(dirs, linkText);
    assert.deepEqual(contentsOf(watched), before);
    noCopiesKept(dirs);
  });
}

// The rule is no stricter than it must be: the file a sync deleted is written again where it was,
// however the link spells that place.
for (const { how, linkText } of [
  { how: 'as an absolute path', linkText: (target) => target },
  { how: 'as a path relative to the data folder', linkText: (target, dirs) => path.relative(dirs.appData, target) },
  {
    how: 'through a linked folder',
    linkText: (target, dirs) => {
      const alias = path.join(dirs.root, 'sync-alias');
      symlinkSync(path.dirname(target), alias);
      return path.join(alias, path.basename(target));
    },
  },
]) {
  test(`a linked state (${how}) whose file a sync deleted takes a change where it was, and stays linked`, async () => {
    const dirs = makeHome();
    const target = linkStateInto(dirs, 'synced', (file) => linkText(file, dirs));
    const link = readlinkSync(statePath(dirs));
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    await startUpSaveLanded(dirs);
    await recordHostCalls(app.page);

    rmSync(target);
    await pressButton(app.page, SWITCH_THEME);
    await waitFor(() => existsSync(target) && JSON.parse(readFileSync(target, 'utf8')).theme === 'rack', {
      what: 'the change in the file where it was',
    });
    const saves = await allSavesAnswered(app.page);
    assert.deepEqual(saves.filter((save) => save.error !== undefined), []);
    assert.equal(await noticeShown(app.page), false);
    await apps.endBySignal(app);

    assert.ok(lstatSync(statePath(dirs)).isSymbolicLink());
    assert.equal(readlinkSync(statePath(dirs)), link);
    assert.deepEqual(readdirSync(path.dirname(target)), ['profiles.json']);
    assert.deepEqual(
      JSON.parse(readFileSync(target, 'utf8')).profiles.map((p) => p.name),
      ['Station', 'Contest'],
    );
    noCopiesKept(dirs);
  });
}

test('a linked state whose drive is unmounted from under its folder takes no save in the empty folder', async (t) => {
  const dirs = makeHome();
  const mountPoint = path.join(dirs.root, 'drive');
  mkdirSync(mountPoint);
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', mountPoint], { encoding: 'utf8' });
  if (mounted.status !== 0) {
    t.skip(`a drive cannot be mounted here: ${(mounted.stderr || mounted.error?.message || '').trim()}`);
    return;
  }
  // Lazily, so that nothing the test left behind can keep the drive, or the test home, in place.
  t.after(() => spawnSync('umount', ['-l', mountPoint]));

  const target = path.join(mountPoint, 'profiles.json');
  writeFileSync(target, JSON.stringify(twoProfiles()));
  mkdirSync(dirs.appData, { recursive: true });
  symlinkSync(target, statePath(dirs));
  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  await startUpSaveLanded(dirs);
  assert.equal(await noticeShown(app.page), false);

  execFileSync('umount', [mountPoint]);
  assert.deepEqual(readdirSync(mountPoint), []);
  const before = contentsOf([dirs.appData]);
  await pressButton(app.page, SWITCH_THEME);
  await waitFor(() => saveFailureNotice(app.page), { what: 'the notice of the failed save' });
  assert.deepEqual((await noticeLines(app.page)).slice(0, 3), [
    'Your changes could not be saved.',
    otherDriveReason(destinationOf(target)),
    `File: ${statePath(dirs)}`,
  ]);
  assert.deepEqual(readdirSync(mountPoint), []);
  await app.page.screenshot({ path: path.join(artifactsDir, 'save-failed-drive-gone.png') });
  await apps.endBySignal(app);

  assert.deepEqual(readdirSync(mountPoint), []);
  linkLeftAsMade(dirs, target);
  assert.deepEqual(contentsOf([dirs.appData]), before);
  noCopiesKept(dirs);
});

// ---- a pipe where a data file belongs -----------------------------------------------------------

/**
 * Makes a named pipe and keeps a reader on it that never waits, so that a byte the application
 * wrote into it would be caught: { file, bytesWritten() }.
 */
function pipeWithReader(file) {
  mkdirSync(path.dirname(file), { recursive: true });
  execFileSync('mkfifo', [file]);
  const reader = openSync(file, constants.O_RDONLY | constants.O_NONBLOCK);
  let caught = 0;
  const pipe = {
    file,
    reader,
    bytesWritten() {
      const buffer = Buffer.alloc(65536);
      for (;;) {
        let count;
        try {
          count = readSync(reader, buffer);
        } catch (error) {
          if (error.code === 'EAGAIN') break; // a writer holds it open, and has written nothing more
          throw error;
        }
        if (count === 0) break;
        caught += count;
      }
      return caught;
    },
  };
  pipes.push(pipe);
  return pipe;
}

// Each row: where the pipe is, for a data file at `file`. The user's pipe stays as it was made.
const pipePlaces = [
  {
    where: 'in its place',
    put: (file) => pipeWithReader(file),
    leftAsMade: (file, pipe) => assert.ok(lstatSync(pipe.file).isFIFO(), `${pipe.file} is still a pipe`),
  },
  {
    where: 'at the end of its link',
    put: (file, dirs) => {
      const pipe = pipeWithReader(path.join(dirs.root, 'elsewhere', path.basename(file)));
      mkdirSync(path.dirname(file), { recursive: true });
      symlinkSync(pipe.file, file);
      return pipe;
    },
    leftAsMade: (file, pipe) => {
      assert.ok(lstatSync(file).isSymbolicLink(), `${file} is still a link`);
      assert.equal(readlinkSync(file), pipe.file);
      assert.ok(lstatSync(pipe.file).isFIFO(), `${pipe.file} is still a pipe`);
      assert.deepEqual(readdirSync(path.dirname(pipe.file)), [path.basename(pipe.file)]);
    },
  },
];

// What the log box shows when the host refuses to read the log.
const LOG_NOT_READ = 'Could not read log: Could not read log file: not a regular file';

const logBoxText = (page) => page.evaluate(() => document.querySelector('[role="dialog"] pre')?.textContent ?? null);

const barText = (page) => page.evaluate(() => document.querySelector('[role="status"]')?.textContent ?? null);

const barButtons = (page) =>
  page.evaluate(() =>
    [...(document.querySelector('[role="status"]')?.closest('section')?.querySelectorAll('button') ?? [])].map(
      (button) => button.textContent,
    ),
  );

async function closeTheBox() {
  await pressInNativeDialog(BOX, 'Return');
  await waitFor(async () => !(await nativeDialogShown(BOX)), { what: 'the box to close' });
}

for (const { where, put, leftAsMade } of pipePlaces) {
  test(`a pipe ${where} of the launch log is neither read nor emptied, and holds up no run, save or Quit`, async () => {
    const dirs = makeHome();
    const pidFile = path.join(dirs.home, 'worker.pids');
    workerPidFiles.push(pidFile);
    const worker = writeWaitingProgram(path.join(dirs.home, 'Tools', 'worker.exe'), { pidFile });
    seedSavedState(dirs, {
      ...stationState(),
      profiles: [
        profileRecord('p', 'Station', [programRecord('g', 'Worker', worker)], {
          initialDelaySeconds: 1,
          interDelaySeconds: 1,
        }),
      ],
    });
    const pipe = put(dirs.launchLog, dirs);
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    await startUpSaveLanded(dirs);
    await recordHostCalls(app.page);

    await pressButton(app.page, 'View log');
    await waitFor(async () => (await logBoxText(app.page)) === LOG_NOT_READ, {
      what: 'the log box to say why it shows no log',
    });

    await (await pageButton(app.page, 'Clear log')).click();
    await waitFor(async () => (await messagesAsked(app.page)).length === 1, { what: 'the question to clear' });
    // OK; the box that says why may take its place at once, so this one is watched by its own id.
    const question = await pressInNativeDialog(BOX, 'Return');
    await waitFor(async () => !(await findWindows(BOX)).includes(question), { what: 'the question to close' });
    await waitFor(async () => (await messagesAsked(app.page)).length === 2, { what: 'the box that says why' });
    assert.deepEqual(await messagesAsked(app.page), [
      'Clear the launch log?',
      'Could not clear log file: not a regular file',
    ]);
    await closeTheBox();
    assert.equal(await logBoxText(app.page), LOG_NOT_READ);
    await pressButton(app.page, 'Close');
    leftAsMade(dirs.launchLog, pipe);

    await pressButton(app.page, 'Run sequence');
    const [pid] = await waitFor(() => pidsNotedIn(pidFile).length > 0 && pidsNotedIn(pidFile), {
      what: 'the worker to start',
      timeoutMs: 30000,
    });
    await waitFor(async () => (await barText(app.page)) === 'Sequence complete', {
      what: 'the run to end',
      timeoutMs: 30000,
    });
    assert.deepEqual(await barButtons(app.page), ['Run sequence', 'Close all profiles']);
    assert.deepEqual(pidsNotedIn(pidFile), [pid], 'the worker started once');
    assert.ok(isAlive(pid), 'the worker runs');

    await pressButton(app.page, SWITCH_THEME);
    await waitFor(() => readSavedState(dirs).theme === 'rack', { what: 'the change on disk' });
    // The last change, and Quit right after it.
    await typeIntoFirstLabel(app.page, '-last');
    await apps.endBySignal(app, 'SIGTERM', { withinMs: ENDS_WITHIN_MS });

    const saved = readSavedState(dirs);
    assert.equal(saved.theme, 'rack');
    assert.equal(saved.profiles[0].programs[0].label, 'Worker-last');
    leftAsMade(dirs.launchLog, pipe);
    assert.equal(pipe.bytesWritten(), 0, 'bytes written into the pipe');
    assert.deepEqual(readdirSync(dirs.appData).sort(), ['launch-log.txt', 'profiles.json']);
  });
}

for (const { where, put, leftAsMade } of pipePlaces) {
  test(`a pipe ${where} of the saved state is told, never read or saved over, and holds up no Quit`, async () => {
    const dirs = makeHome();
    const pipe = put(statePath(dirs), dirs);
    const app = await apps.start({ dirs });
    const box = await waitForNativeDialog(BOX);
    if (where === 'in its place') {
      writePng(path.join(artifactsDir, 'pipe-state-box.png'), await pictureOfWindow(box));
    }
    await closeTheBox();
    await waitForFullPage(app.page);
    // Once told, the window tries to save what it shows, and says at once that it cannot.
    await waitFor(() => saveFailureNotice(app.page), { what: 'the notice of the failed save' });
    // The window holds the default profile in place of the state it could not read.
    const profiles = await app.page.evaluate(() =>
      [...document.querySelectorAll('aside li')].map((li) => li.querySelector('span').textContent),
    );
    assert.deepEqual(profiles, ['Shack Startup']);
    // What the box gave as the reason, and why there is no copy of the file.
    assert.equal(await app.invokeError('load_state'), 'Could not read saved state: not a regular file');
    assert.equal(await app.invokeError('set_aside_state'), 'Could not set aside saved state: not a regular file');

    await recordHostCalls(app.page);
    await pressButton(app.page, SWITCH_THEME);
    const saves = await allSavesAnswered(app.page);
    assert.deepEqual(saves.map((save) => save.error), ['Could not write saved state: not a regular file']);
    await waitFor(() => saveFailureNotice(app.page), { what: 'the notice of the failed save' });
    assert.deepEqual((await noticeLines(app.page)).slice(0, 3), [
      'Your changes could not be saved.',
      'Could not write saved state: not a regular file',
      `File: ${statePath(dirs)}`,
    ]);
    leftAsMade(statePath(dirs), pipe);
    await apps.endBySignal(app, 'SIGTERM', { withinMs: ENDS_WITHIN_MS });

    leftAsMade(statePath(dirs), pipe);
    assert.equal(pipe.bytesWritten(), 0, 'bytes written into the pipe');
    assert.deepEqual(readdirSync(dirs.appData), ['profiles.json']);
  });
}
