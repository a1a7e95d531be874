// Saved states that a hand edit, another version or a hostile sender could leave: a state the page
// cannot load is kept on disk before the first save replaces it, whatever the user does with the
// box that says so; a key written twice counts as a change and is told, on loading and on import;
// values of the wrong type leave a working window, also after a restart; and a profile name written
// as markup shows as plain text in the native delete box.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { chooseInFileDialog, nativeDialogShown, pressInNativeDialog, waitForNativeDialog } from '../desktop.mjs';
import {
  holdSavedState,
  profileRecord,
  programRecord,
  readSavedState,
  seedSavedState,
  stationState,
  statePath,
  theKeptCopy,
} from '../fixtures.mjs';
import {
  appsOfEachTest,
  artifactsDir,
  makeHome,
  messagesAsked,
  pressButton,
  recordHostCalls,
  waitFor,
  waitForFullPage,
} from '../harness.mjs';
import { pictureOfWindow, writePng } from '../pictures.mjs';

const apps = appsOfEachTest();
const BOX = '^Corvel Dezuro$';

// Another version's layout: the profiles as an object keyed by position, not a list.
const unloadable =
  '{"profiles":{"0":{"id":"p","name":"Contest rig","programs":[{"id":"g","label":"Logger","path":"C:\\\\Ham\\\\log.exe"}]}},"theme":"rack"}';

function homeWithUnloadableState() {
  const dirs = makeHome();
  seedSavedState(dirs, unloadable);
  return dirs;
}

/** Waits until the start-up saves have replaced profiles.json with the default state. */
async function defaultStateSaved(dirs) {
  await waitFor(
    () => existsSync(statePath(dirs)) && readSavedState(dirs).profiles?.[0]?.name === 'Shack Startup',
    { what: 'the default state saved' },
  );
}

const assertKept = (dirs) => theKeptCopy(dirs, 'unreadable', unloadable);

test('a state the page cannot load is on disk before the first save, and stays after Escape', async () => {
  const dirs = homeWithUnloadableState();
  const app = await apps.start({ dirs });
  const box = await waitForNativeDialog(BOX);
  // By the time the page tells the user, the old text is in the data folder; the file itself
  // stays until the user has closed the box.
  assertKept(dirs);
  assert.equal(readFileSync(statePath(dirs), 'utf8'), unloadable);
  writePng(path.join(artifactsDir, 'unreadable-state-box.png'), await pictureOfWindow(box));

  await pressInNativeDialog(BOX, 'Escape');
  await waitFor(async () => !(await nativeDialogShown(BOX)), { what: 'the box to close' });
  await defaultStateSaved(dirs);
  await waitForFullPage(app.page);
  assertKept(dirs);
  assert.equal(await app.page.evaluate(() => !!document.querySelector('[role="alert"]')), false);
});

// A box nobody closed told nobody: the next start finds the same file and says it again, naming
// the copy the first start kept.
test('a kill while the box shows loses nothing, and the next start asks again', async () => {
  const dirs = homeWithUnloadableState();
  const app = await apps.start({ dirs });
  await waitForNativeDialog(BOX);
  await apps.stop(app);
  const kept = assertKept(dirs);
  assert.equal(readFileSync(statePath(dirs), 'utf8'), unloadable);

  await apps.start({ dirs });
  await waitForNativeDialog(BOX);
  assert.equal(assertKept(dirs), kept);
  await pressInNativeDialog(BOX, 'Return');
  await defaultStateSaved(dirs);
});

test('a start by the start-up entry sets the state aside before its first save too', async () => {
  const dirs = homeWithUnloadableState();
  const app = await apps.start({ dirs, args: ['--autostart'] });
  await waitForNativeDialog(BOX);
  assertKept(dirs);
  await pressInNativeDialog(BOX, 'Return');
  await defaultStateSaved(dirs);
  await apps.stop(app);
  assertKept(dirs);
});

// A key written twice in one object: the reader keeps the last and drops the rest without a word,
// so one stray line can hide every profile behind an empty list.
const stationText = JSON.stringify(stationState());
for (const [where, stored] of [
  ['the profiles list', stationText.replace(/}$/, ',"profiles":[]}')],
  ["a profile's programs", stationText.replace(/("programs":\[.*?\])/, '$1,"programs":[]')],
]) {
  test(`a repeated key in ${where} keeps the file byte for byte and is told as a state loading changed`, async () => {
    const dirs = makeHome();
    const held = await holdSavedState(dirs);
    const app = await apps.start({ dirs });
    // Watching the page's calls before loading goes on catches the box however soon it comes.
    await recordHostCalls(app.page);
    await held.release(stored);
    await waitForNativeDialog(BOX);
    const copy = theKeptCopy(dirs, 'original', stored);
    assert.deepEqual(await messagesAsked(app.page), [
      'Some of your saved profiles could not be loaded exactly as they were stored: ' +
        `1 repeated field was read from its last entry only.\n\nThe file as it was is kept as:\n${copy}`,
    ]);
    await pressInNativeDialog(BOX, 'Return');
    await waitForFullPage(app.page);
    await waitFor(() => readFileSync(statePath(dirs), 'utf8') !== stored, { what: 'the state as loaded saved' });
    assert.equal(readFileSync(copy, 'utf8'), stored);
  });
}

test('an import file with repeated keys says so in its question, and Cancel imports nothing', async () => {
  const dirs = makeHome();
  seedSavedState(dirs, stationState());
  const shared = path.join(dirs.home, 'shared.json');
  writeFileSync(
    shared,
    JSON.stringify([profileRecord('c', 'Contest', [])])
      .replace('"name":"Contest"', '"name":"Field day","name":"Contest"')
      .replace('"programs":[]', '"programs":[{"id":"g","label":"Rig","path":"/opt/rig.exe"}],"programs":[]'),
  );
  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  await recordHostCalls(app.page);
  await pressButton(app.page, 'Import profiles');
  await chooseInFileDialog('Open', shared);
  await waitForNativeDialog(BOX);
  assert.deepEqual(await messagesAsked(app.page), [
    'Import 1 profile(s)? This replaces your current profiles — export first if you want to keep them.\n\n' +
      'Not everything in this file can be used: 2 repeated fields will be read from their last entry only.',
  ]);
  await pressInNativeDialog(BOX, 'Escape');
  await waitFor(async () => !(await nativeDialogShown(BOX)), { what: 'the box to close' });
  assert.equal(await app.page.evaluate(() => document.querySelector('aside li span')?.textContent), 'Station');
});

test('an object in a field leaves a working window, also after a restart', async () => {
  const dirs = makeHome();
  const hostile = { valueOf: 1, toString: 1 };
  seedSavedState(dirs, {
    profiles: [
      profileRecord('p', 'Shack', [programRecord('g', 'Rig', '/opt/rig.exe', { args: { toString: 1 }, cwd: false })], {
        initialDelaySeconds: hostile,
        autoBoot: 'false',
      }),
    ],
    activeProfileId: 'p',
    installId: 'e2e0000000000000e2e0000000000000',
    usageStatsEnabled: false,
  });
  for (const round of ['first start', 'restart']) {
    const app = await apps.start({ dirs });
    await waitForFullPage(app.page);
    const shown = await app.page.evaluate(() => ({
      text: document.body.innerText,
      alert: !!document.querySelector('[role="alert"]'),
      autoBootMark: !!document.querySelector('[title="Auto-boots at Windows startup"]'),
      labels: [...document.querySelectorAll('input[aria-label="Program label"]')].map((i) => i.value),
    }));
    assert.equal(shown.alert, false, round);
    assert.deepEqual(shown.labels, ['Rig'], round);
    assert.match(shown.text, /BOOT SETTLE DELAY\s*20s/i, round);
    assert.equal(shown.autoBootMark, false, round);
    // The file as it was is kept and told once; the cleaned state replaces it once told.
    if (round === 'first start') {
      await waitForNativeDialog(BOX);
      await pressInNativeDialog(BOX, 'Return');
      await waitFor(() => readSavedState(dirs).profiles[0].initialDelaySeconds === 20, {
        what: 'the cleaned state saved',
      });
    }
    await apps.stop(app);
  }
  const saved = readSavedState(dirs).profiles[0];
  assert.equal(saved.initialDelaySeconds, 20);
  assert.equal(saved.autoBoot, false);
  assert.deepEqual([saved.programs[0].args, saved.programs[0].cwd], ['', '']);
});

test('a profile name written as markup is plain text in the delete box', async () => {
  const dirs = makeHome();
  const redPicture = path.join(dirs.home, 'red.png');
  writePng(redPicture, { width: 48, height: 48, rgb: () => [255, 0, 0] });
  const markup = `<font size=6 color=red>Your other profiles are damaged.</font> <img src="file://${redPicture}">`;
  seedSavedState(dirs, {
    profiles: [profileRecord('a', 'Shack', []), profileRecord('b', markup, [])],
    activeProfileId: 'a',
    installId: 'e2e0000000000000e2e0000000000000',
    usageStatsEnabled: false,
  });
  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  // The delete button shows under the pointer; a click reaches it all the same.
  await app.page.evaluate((name) => {
    const row = [...document.querySelectorAll('aside li')].find((li) => li.textContent.startsWith(name));
    row.querySelector('button[title="Delete profile"]').click();
  }, markup);
  const box = await waitForNativeDialog(BOX);
  // A box not yet drawn has no red in it whatever its name would show: its light background
  // must fill most of it and its dark text show before its colours say anything.
  const picture = await waitFor(
    async () => {
      const shot = await pictureOfWindow(box);
      const light = shot.count(([r, g, b]) => r > 200 && g > 200 && b > 200);
      const dark = shot.count(([r, g, b]) => r < 80 && g < 80 && b < 80);
      return light > 0.6 * shot.width * shot.height && dark > 300 ? shot : null;
    },
    { what: 'the delete box drawn' },
  );
  writePng(path.join(artifactsDir, 'delete-box-markup.png'), picture);
  // Drawn as markup, the name would be large red letters beside a red picture; as text it is the
  // box's own colour.
  const red = picture.count(([r, g, b]) => r > 180 && g < 90 && b < 90);
  assert.equal(red, 0, 'red pixels in the delete box');
  // One line of ordinary text: far narrower than the sentence drawn at size 6 plus an image.
  assert.ok(picture.height < 200, `a box ${picture.width} × ${picture.height}`);

  await pressInNativeDialog(BOX, 'Escape');
  await waitFor(async () => !(await nativeDialogShown(BOX)), { what: 'the box to close' });
  assert.deepEqual(
    readSavedState(dirs).profiles.map((p) => p.name),
    ['Shack', markup],
  );
});

test('screenshots: a delay too long for its column, the log box with long lines, and the drawing-failure view brought up by hand', async () => {
  const dirs = makeHome();
  seedSavedState(dirs, {
    profiles: [
      profileRecord('p', 'Shack', [programRecord('g', 'Rig', '/opt/rig.exe')], {
        initialDelaySeconds: Number.MAX_SAFE_INTEGER,
        interDelaySeconds: 123456789012,
      }),
    ],
    activeProfileId: 'p',
    installId: 'e2e0000000000000e2e0000000000000',
    usageStatsEnabled: false,
  });
  const longPath = `C:\\${'VeryLongFolderName'.repeat(12)}\\rig.exe`;
  writeFileSync(
    dirs.launchLog,
    `[2026-03-04 05:06:07] --- sequence start: "Shack" ---\n` +
      `[2026-03-04 05:06:08] launched "Rig" (${longPath}) OK — pid 4242\n` +
      `[2026-03-04 05:06:09] FAILED "Logger" (C:\\Ham\\log.exe): ${'word '.repeat(60)}\n` +
      // A tool's error output padded with blanks, as PowerShell pads its error records.
      `[2026-03-04 05:06:10] FAILED "Radio" (C:\\Ham\\radio.exe): Start-Process : denied${' '.repeat(200)}\n` +
      `    + CategoryInfo          : InvalidOperation${' '.repeat(120)}\n`.repeat(40),
  );
  const app = await apps.start({ dirs });
  await waitForFullPage(app.page);
  const columns = await app.page.evaluate(() =>
    [...document.querySelectorAll('section label')].slice(0, 3).map((label) => {
      const header = label.parentElement;
      const value = header.querySelector('span');
      return {
        value: value.textContent,
        overflows: header.scrollWidth > header.clientWidth,
        cut: value.scrollWidth > value.clientWidth,
      };
    }),
  );
  await app.page.screenshot({ path: path.join(artifactsDir, 'long-delay-values.png') });
  assert.equal(columns[1].value, '150119987579016m 31s');
  assert.ok(columns.every((column) => !column.overflows), JSON.stringify(columns));

  await app.page.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'View log').click());
  await waitFor(() => app.page.evaluate(() => document.querySelector('[role="dialog"] pre')?.textContent.includes('pid 4242')), {
    what: 'the log in its box',
  });
  const log = await app.page.evaluate(() => {
    const pre = document.querySelector('[role="dialog"] pre');
    return { scrollWidth: pre.scrollWidth, clientWidth: pre.clientWidth, overflowX: getComputedStyle(pre).overflowX };
  });
  await app.page.screenshot({ path: path.join(artifactsDir, 'log-box-long-lines.png') });
  assert.ok(log.scrollWidth <= log.clientWidth, JSON.stringify(log));
  assert.equal(log.overflowX, 'hidden');

  await app.page.evaluate(() => document.querySelector('button[title="Close"]').click());

  // No saved state can make drawing fail any more, and the page's view tests show the boundary
  // catching a real failure; here the view is only brought up, for its look, by giving the
  // boundary the state React gives it when it catches one.
  const caught = await app.page.evaluate(() => {
    const root = document.getElementById('root');
    const key = Object.keys(root).find((name) => name.startsWith('__reactContainer$'));
    const fibers = [root[key]];
    while (fibers.length > 0) {
      const fiber = fibers.pop();
      if (!fiber) continue;
      if (fiber.stateNode?.setState && fiber.memoizedProps && 'resetKey' in fiber.memoizedProps) {
        fiber.stateNode.setState({ failed: true, failure: new TypeError('Cannot convert object to primitive value') });
        return true;
      }
      fibers.push(fiber.sibling, fiber.child);
    }
    return false;
  });
  assert.equal(caught, true, 'the error boundary was found');
  await waitFor(() => app.page.evaluate(() => !!document.querySelector('[role="alert"]')), { what: 'the failure view' });
  const links = await app.page.evaluate(() => [...document.querySelectorAll('[role="alert"] button')].map((b) => b.textContent.trim()));
  assert.deepEqual(links, ['Export profiles', 'Import profiles', 'View log']);
  await app.page.screenshot({ path: path.join(artifactsDir, 'drawing-failure.png') });
});
