// What becomes of the files in the data folder when something outside the window touches them or
// the application is cut short: a saved state deleted while the window shows it is written again
// at Quit, a kept copy of the state is no more open than the state, a launch log that is a link
// stays one when it starts afresh, and the temporary files of copies cut short go at the next start.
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
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { nativeDialogShown, pressInNativeDialog, waitForNativeDialog } from '../desktop.mjs';
import {
  endTree,
  keptCopies,
  linkStateInto,
  profileRecord,
  programRecord,
  readLaunchLog,
  seedSavedState,
  startUpSaveLanded,
  statePath,
  stationState,
  twoProfiles,
  writeWaitingProgram,
} from '../fixtures.mjs';
import {
  appsOfEachTest,
  handHomeTo,
  makeHome,
  ordinaryUser,
  pageButton,
  pressButton,
  waitFor,
  waitForFullPage,
} from '../harness.mjs';

const apps = appsOfEachTest();
const BOX = '^Corvel Dezuro$';
const launchedPids = new Set();

afterEach(() => {
  for (const pid of launchedPids) endTree(pid);
  launchedPids.clear();
});

const profileNamesIn = (file) => JSON.parse(readFileSync(file, 'utf8')).profiles.map((p) => p.name);

// Each row: how the state is kept, and what deletes it while the window shows it. Quit with
// nothing changed in the window then writes it again, where a save would.
for (const { what, setUp, remove, linkStays } of [
  {
    what: 'a state deleted while the window shows it',
    setUp: (dirs) => seedSavedState(dirs, twoProfiles()),
    remove: (dirs) => rmSync(statePath(dirs)),
    linkStays: false,
  },
  {
    what: 'a linked state whose file a sync deleted',
    setUp: (dirs) => linkStateInto(dirs, 'synced'),
    remove: (dirs) => rmSync(readlinkSync(statePath(dirs))),
    linkStays: true,
  },
  {
    what: 'a linked state whose link was deleted',
    setUp: (dirs) => linkStateInto(dirs, 'synced'),
    remove: (dirs) => rmSync(statePath(dirs)),
    linkStays: false,
  },
]) {
  test(`${what} is written again at Quit with nothing changed`, async () => {
    const dirs = makeHome();
    const target = setUp(dirs);
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    await startUpSaveLanded(dirs);
    remove(dirs);
    assert.equal(existsSync(statePath(dirs)), false);
    await apps.endBySignal(app);

    assert.deepEqual(profileNamesIn(statePath(dirs)), ['Station', 'Contest']);
    assert.equal(lstatSync(statePath(dirs)).isSymbolicLink(), linkStays);
    if (linkStays) assert.equal(readlinkSync(statePath(dirs)), target);
    assert.deepEqual([...keptCopies(dirs, 'original'), ...keptCopies(dirs, 'unreadable')], []);
  });
}

const modeOf = (file) => statSync(file).mode & 0o777;

/** The one kept copy of the kind in the data folder; its full path. */
function oneCopy(dirs, kind) {
  const copies = keptCopies(dirs, kind);
  assert.equal(copies.length, 1, `one ${kind} copy, not ${copies.join(', ') || 'none'}`);
  return path.join(dirs.appData, copies[0]);
}

async function closeTheBox() {
  await waitForNativeDialog(BOX);
  await pressInNativeDialog(BOX, 'Return');
  await waitFor(async () => !(await nativeDialogShown(BOX)), { what: 'the box to close' });
}

// Each row: a state of the given mode that has to be kept before it is replaced, and how the
// window comes to keep it. The copy is as closed as the file.
for (const { what, mode, seeded, keep, kind } of [
  {
    what: 'a private state edited outside, then a change in the window',
    mode: 0o600,
    seeded: stationState(),
    keep: async (app, dirs) => {
      await startUpSaveLanded(dirs);
      writeFileSync(statePath(dirs), JSON.stringify({ ...stationState(), theme: 'rack' }, null, 2));
      await pressButton(app.page, 'Switch to the Rack colour scheme');
      await closeTheBox();
    },
    kind: 'original',
  },
  {
    what: 'a private state that cannot be loaded',
    mode: 0o600,
    seeded: '{"profiles": not json',
    keep: () => closeTheBox(),
    kind: 'unreadable',
  },
  {
    what: 'a state for the group that loading had to change',
    mode: 0o640,
    seeded: JSON.stringify({ ...stationState(), theme: 'neon' }),
    keep: () => closeTheBox(),
    kind: 'original',
  },
]) {
  test(`${what}: the kept copy has the state's mode`, async () => {
    const dirs = makeHome();
    seedSavedState(dirs, seeded);
    chmodSync(statePath(dirs), mode);
    const app = await apps.start({ dirs });
    await keep(app, dirs);
    const copy = oneCopy(dirs, kind);
    assert.equal(modeOf(copy).toString(8), mode.toString(8));
    assert.equal(modeOf(statePath(dirs)).toString(8), mode.toString(8));
  });
}

test('a launch log that is a link and past its bound starts afresh in its own file, and stays a link', async () => {
  const dirs = makeHome();
  const worker = writeWaitingProgram(path.join(dirs.home, 'Tools', 'worker.exe'));
  seedSavedState(dirs, {
    ...stationState(),
    profiles: [
      profileRecord('p', 'Station', [programRecord('g', 'Worker', worker)], {
        initialDelaySeconds: 1,
        interDelaySeconds: 1,
      }),
    ],
  });
  // The log kept on another drive, a byte past its bound.
  const kept = path.join(dirs.root, 'logs', 'launch-log.txt');
  mkdirSync(path.dirname(kept));
  writeFileSync(kept, 'x'.repeat(524_288) + '\n');
  symlinkSync(kept, dirs.launchLog);
  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);

  await pressButton(app.page, 'Run sequence');
  const log = await waitFor(
    () => {
      const text = readLaunchLog(dirs);
      return text.includes('--- sequence complete ---') && text;
    },
    { what: 'the end of the run in the linked log', timeoutMs: 30000 },
  );
  for (const match of log.matchAll(/pid (\d+)/g)) launchedPids.add(Number(match[1]));
  assert.ok(lstatSync(dirs.launchLog).isSymbolicLink());
  assert.equal(readlinkSync(dirs.launchLog), kept);
  assert.match(log, /^\[[^\]]+\] /);
  assert.equal(log.includes('x'.repeat(100)), false);
  assert.match(log, /launched "Worker" \(.*worker\.exe\) OK — pid \d+/);
});

test('"Clear log" empties a linked log whose folder takes no new file', async () => {
  const dirs = makeHome();
  seedSavedState(dirs, stationState());
  const kept = path.join(dirs.root, 'logs', 'launch-log.txt');
  mkdirSync(path.dirname(kept));
  writeFileSync(kept, '[2026-12-14 07:00:01] --- autostart launch ---\n');
  symlinkSync(kept, dirs.launchLog);
  // Root writes into any folder, so the application runs as an ordinary user, who may write the
  // log but make nothing in its folder.
  handHomeTo(dirs, ordinaryUser);
  chmodSync(path.dirname(kept), 0o555);
  chmodSync(kept, 0o666);
  const app = await apps.start({ dirs, user: ordinaryUser });
  await waitForFullPage(app.page);

  await pressButton(app.page, 'View log');
  await (await pageButton(app.page, 'Clear log')).click();
  await closeTheBox();
  await waitFor(
    () => app.page.evaluate(() => document.querySelector('[role="dialog"] pre')?.textContent === 'Log cleared.'),
    { what: '"Log cleared." in the log box' },
  );
  assert.equal(readFileSync(kept, 'utf8'), '');
  assert.ok(lstatSync(dirs.launchLog).isSymbolicLink());
  assert.deepEqual(readdirSync(path.dirname(kept)), ['launch-log.txt']);
});

test('temporary files of copies cut short are removed at start, and files of like names stay', async () => {
  const dirs = makeHome();
  seedSavedState(dirs, stationState());
  const leftovers = [
    'profiles.original-20261214-101010.json.tmp-4242-0',
    'profiles.unreadable-20261214-101010-1.json.tmp-4242-3',
    'profiles.json.tmp-4242-1',
  ];
  const usersOwn = [
    'profiles.original-20261214-101010.json',
    'profiles.original-notes.json.tmp-1-2',
    'profiles.original-20261214-101010.json.tmp-1',
    'profiles.original-20261214-101010.json.tmp-1-2.bak',
    'profiles.spare-20261214-101010.json.tmp-1-2',
  ];
  for (const name of [...leftovers, ...usersOwn]) writeFileSync(path.join(dirs.appData, name), '{"profiles":[');
  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  await startUpSaveLanded(dirs);

  const left = readdirSync(dirs.appData);
  for (const name of leftovers) assert.equal(left.includes(name), false, `${name} is removed`);
  for (const name of usersOwn) assert.ok(left.includes(name), `${name} stays`);
});
