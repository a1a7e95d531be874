// The saved profiles as something other than this window left them while it runs: an edit by
// hand, a sync from another machine, a drive that is mounted after start, a file the user may not
// read. Nothing of theirs is replaced unseen: Quit with nothing changed leaves the file alone, a
// change in the window keeps the other version first and says once where, and a file that can be
// neither read nor kept stays as it is.
import assert from 'node:assert/strict';
import {
  chmodSync,
  lstatSync,
  mkdirSync,
  readFileSync,
  readlinkSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { nativeDialogShown, nothingMoreTold, pressInNativeDialog, waitForNativeDialog } from '../desktop.mjs';
import {
  keptCopies,
  profileRecord,
  programRecord,
  seedSavedState,
  startUpSaveLanded,
  stationState,
  statePath,
  theKeptCopy,
} from '../fixtures.mjs';
import {
  allSavesAnswered,
  appsOfEachTest,
  artifactsDir,
  handHomeTo,
  makeHome,
  messagesAsked,
  ordinaryUser,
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

// The profiles as another machine's copy of the application left them, laid out as an editor
// would: another program, and spacing that this window never writes.
const fromElsewhere =
  JSON.stringify(
    {
      ...stationState(),
      profiles: [
        profileRecord('p', 'Station', [
          programRecord('g0', 'Rig', '/opt/tools/tool-0.exe'),
          programRecord('g9', 'Logger from the laptop', '/opt/tools/logger.exe'),
        ]),
      ],
    },
    null,
    2,
  ) + '\n';

const changedOutsideMessage = (keptAt) =>
  'Your saved profiles had been changed outside Corvel Dezuro since this window loaded or saved them. ' +
  `That version is kept as:\n${keptAt}\n\nThe profiles as this window shows them were saved in its place.`;

const labelsOnDisk = (file) => JSON.parse(readFileSync(file, 'utf8')).profiles[0].programs.map((p) => p.label);

/** The one copy of the other version in the data folder, checked byte for byte; its full path. */
const theKeptOriginal = (dirs) => theKeptCopy(dirs, 'original', fromElsewhere);

/** The box that names the kept version shows, says exactly that, and is closed with OK. */
async function toldOfKeptVersion(app, dirs, picture) {
  const box = await waitForNativeDialog(BOX);
  assert.deepEqual(await messagesAsked(app.page), [changedOutsideMessage(theKeptOriginal(dirs))]);
  if (picture) writePng(path.join(artifactsDir, picture), await pictureOfWindow(box));
  await pressInNativeDialog(BOX, 'Return');
  await waitFor(async () => !(await nativeDialogShown(BOX)), { what: 'the box to close' });
}

for (const { what, editByHand, typed } of [
  { what: 'a hand edit, then SIGTERM with nothing changed in the window, leaves the edit', editByHand: true, typed: [] },
  {
    what: 'a hand edit, then changes in the window: the edit is kept byte for byte and told once, the window saved',
    editByHand: true,
    typed: ['-1', '-2'],
  },
  { what: 'changes made only in the window make no copy and tell nothing', editByHand: false, typed: ['-1', '-2'] },
]) {
  test(what, async () => {
    const dirs = makeHome();
    seedSavedState(dirs, stationState());
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    await startUpSaveLanded(dirs);
    await recordHostCalls(app.page);
    if (editByHand) writeFileSync(statePath(dirs), fromElsewhere);

    let told = [];
    for (const [round, text] of typed.entries()) {
      await typeIntoFirstLabel(app.page, text);
      const label = `Rig${typed.slice(0, round + 1).join('')}`;
      await waitFor(() => labelsOnDisk(statePath(dirs))[0] === label, { what: `"${label}" on disk` });
      if (editByHand && round === 0) {
        await toldOfKeptVersion(app, dirs, 'changed-outside-box.png');
        told = await messagesAsked(app.page);
      } else {
        await nothingMoreTold(app.page, BOX, told);
      }
    }
    await apps.endBySignal(app);

    if (typed.length === 0) {
      assert.equal(readFileSync(statePath(dirs), 'utf8'), fromElsewhere);
    } else {
      // The window's state, whose profile has one program, took the file's place.
      assert.deepEqual(labelsOnDisk(statePath(dirs)), [`Rig${typed.join('')}`]);
    }
    if (editByHand && typed.length > 0) theKeptOriginal(dirs);
    else assert.deepEqual(keptCopies(dirs, 'original'), []);
  });
}

/** profiles.json as a link into a folder of its own (a drive, a synced folder); gives its file. */
function linkedStateIn(dirs, folder) {
  const target = path.join(dirs.root, folder, 'profiles.json');
  mkdirSync(dirs.appData, { recursive: true });
  symlinkSync(target, statePath(dirs));
  return target;
}

function assertStillLinked(dirs, target) {
  assert.ok(lstatSync(statePath(dirs)).isSymbolicLink());
  assert.equal(readlinkSync(statePath(dirs)), target);
}

for (const { what, change } of [
  { what: 'the first save', change: true },
  { what: 'a plain SIGTERM', change: false },
]) {
  test(`a linked state whose drive is mounted after start is kept before ${what} reaches it`, async () => {
    const dirs = makeHome();
    const target = linkedStateIn(dirs, 'drive');
    const app = await apps.start({ dirs });
    // The link points at nothing yet: the user is told, and every save fails until it does.
    await pressInNativeDialog(BOX, 'Return');
    await waitForFullPage(app.page);
    await waitFor(() => saveFailureNotice(app.page), { what: 'the notice that saves cannot reach the linked file' });
    await recordHostCalls(app.page);

    mkdirSync(path.dirname(target));
    writeFileSync(target, fromElsewhere);
    if (change) {
      await pressButton(app.page, 'Switch to the Rack colour scheme');
      await waitFor(() => JSON.parse(readFileSync(target, 'utf8')).theme === 'rack', {
        what: 'the save in the linked file',
      });
      await toldOfKeptVersion(app, dirs);
      await waitFor(async () => !(await saveFailureNotice(app.page)), { what: 'the notice to go' });
    }
    await apps.endBySignal(app);

    theKeptOriginal(dirs);
    assertStillLinked(dirs, target);
    // The window's state, the default profile it started with, took the file's place.
    assert.equal(JSON.parse(readFileSync(target, 'utf8')).profiles[0].name, 'Shack Startup');
  });
}

test('a linked state the user may not read is replaced neither by a change nor by Quit', async () => {
  const dirs = makeHome();
  const target = linkedStateIn(dirs, 'drive');
  mkdirSync(path.dirname(target));
  writeFileSync(target, fromElsewhere);
  // Root reads any file, so the application runs as an ordinary user, to whom the file is closed.
  handHomeTo(dirs, ordinaryUser);
  chmodSync(target, 0o000);

  const app = await apps.start({ dirs, user: ordinaryUser });
  // The box says the file stays as it is; it is looked at in the picture.
  const box = await waitForNativeDialog(BOX);
  writePng(path.join(artifactsDir, 'unreadable-link-box.png'), await pictureOfWindow(box));
  await pressInNativeDialog(BOX, 'Return');
  await waitForFullPage(app.page);
  const notice = await waitFor(() => saveFailureNotice(app.page), { what: 'the notice of the failed save' });
  assert.ok(notice.includes('Could not write saved state: Permission denied (os error 13)'), notice);
  assert.ok(notice.includes(statePath(dirs)), notice);
  await app.page.screenshot({ path: path.join(artifactsDir, 'save-failed-unreadable-link.png') });

  await recordHostCalls(app.page);
  await pressButton(app.page, 'Switch to the Rack colour scheme');
  const [save] = await allSavesAnswered(app.page);
  assert.match(save.error ?? '', /Could not write saved state: Permission denied \(os error 13\)/);
  await apps.endBySignal(app);

  assertStillLinked(dirs, target);
  assert.equal(statSync(target).mode & 0o777, 0o000);
  assert.equal(readFileSync(target, 'utf8'), fromElsewhere);
  assert.deepEqual([...keptCopies(dirs, 'original'), ...keptCopies(dirs, 'unreadable')], []);
});
