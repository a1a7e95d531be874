// Clicks on the run bar with the desktop's own mouse, as a hand gives them: a double-click on Stop
// ends the run or the close and nothing more, though "Close all profiles" takes Stop's place under
// the pointer between its two clicks; a click given a moment after the bar changed acts as ever.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { findWindows, xdotool } from '../desktop.mjs';
import {
  endTree,
  isAlive,
  profileRecord,
  programRecord,
  launchedPidsIn,
  readLaunchLog,
  seedSavedState,
  writeWaitingProgram,
} from '../fixtures.mjs';
import { appsOfEachTest, artifactsDir, makeHome, pressButton, runBarSettled, sleep, waitFor } from '../harness.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-bar-clicks-'));
after(() => rmSync(folder, { recursive: true, force: true }));
const launchedPids = (app) => launchedPidsIn(app.dirs);
const apps = appsOfEachTest({
  beforeStop: (app) => {
    for (const pid of launchedPids(app)) endTree(pid);
  },
});

function program(label) {
  const file = path.join(folder, `${label.toLowerCase()}.exe`);
  return programRecord(`id-${label}`, label, existsSync(file) ? file : writeWaitingProgram(file));
}

/** The application on one profile, "Station", of these programs, with no settle delay. */
async function start(labels, interDelaySeconds) {
  const station = profileRecord('profile-Station', 'Station', labels.map(program), {
    initialDelaySeconds: 0,
    interDelaySeconds,
  });
  const dirs = makeHome();
  seedSavedState(dirs, { profiles: [station], activeProfileId: station.id, theme: 'phoenix' });
  return apps.start({ dirs });
}

const logLines = (app) => readLaunchLog(app.dirs).split('\n').filter(Boolean).map((line) => line.replace(/^\[[^\]]*\] /, ''));
const countLines = (app, pattern) => logLines(app).filter((line) => pattern.test(line)).length;
const barText = (app) => app.page.evaluate(() => document.querySelector('[role="status"]')?.textContent ?? null);
const barButtons = (app) =>
  app.page.evaluate(() =>
    [...document.querySelector('[role="status"]').closest('section').querySelectorAll('button')].map((b) => b.textContent),
  );

async function waitForBar(app, expected, timeoutMs = 20000) {
  const matches = (text) => (expected instanceof RegExp ? expected.test(text ?? '') : text === expected);
  await waitFor(async () => matches(await barText(app)), { timeoutMs, what: `the bar to read ${expected}` });
}

/** Keeps, from now on, the button (by its text) that each click of the page reached. */
async function recordClicks(app) {
  await app.page.evaluate(() => {
    window.clicksReached = [];
    document.addEventListener(
      'click',
      (event) => window.clicksReached.push(event.target.closest('button')?.textContent ?? event.target.tagName),
      true,
    );
  });
  return (count) =>
    waitFor(() => app.page.evaluate((n) => window.clicksReached.length >= n && window.clicksReached, count), {
      what: `${count} clicks to reach the page`,
    });
}

/** Puts the desktop's pointer on the middle of the bar's button, inside the application's window. */
async function pointAt(app, name) {
  const [window] = await findWindows('^Corvel Dezuro$');
  const { x, y } = await app.page.evaluate((wanted) => {
    const bar = document.querySelector('[role="status"]').closest('section');
    bar.scrollIntoView({ block: 'nearest' });
    const button = [...bar.querySelectorAll('button')].find((b) => b.textContent === wanted);
    const box = button.getBoundingClientRect();
    return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
  }, name);
  await xdotool('mousemove', '--window', window, String(x), String(y));
}

/** A double-click as the desktop gives it: two presses of the left button 150 ms apart. */
const doubleClick = () => xdotool('click', '--repeat', '2', '--delay', '150', '1');

/**
 * A double-click on the bar's Stop once it takes clicks; both clicks reach the page, the second on
 * the button that took Stop's place, and the bar is left at rest.
 */
async function doubleClickOnStop(app) {
  await runBarSettled(app.page);
  const clicks = await recordClicks(app);
  await pointAt(app, 'Stop');
  await doubleClick();
  assert.deepEqual(await clicks(2), ['Stop', 'Close all profiles']);
  assert.equal(await barText(app), 'Ready');
  assert.deepEqual(await barButtons(app), ['Run sequence', 'Close all profiles']);
}

async function screenshot(app, name) {
  mkdirSync(artifactsDir, { recursive: true });
  await app.page.screenshot({ path: path.join(artifactsDir, name) });
}

test('a double-click on Stop in a countdown between programs stops the run and closes nothing', async () => {
  const app = await start(['Alpha', 'Bravo', 'Charlie'], 60);
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, /^Next program in \d+s$/);
  await pressButton(app.page, 'Skip');
  await waitFor(() => countLines(app, /^launched "Bravo" .* OK — pid \d+$/) === 1, { what: 'the second launch' });
  await waitForBar(app, /^Next program in \d+s$/);
  const pids = launchedPids(app);
  assert.equal(pids.length, 2);

  await doubleClickOnStop(app);
  await screenshot(app, 'run-bar-after-double-click-on-stop.png');

  await waitFor(() => countLines(app, /^sequence stopped by user mid-run$/) === 1, { what: 'the stop line' });
  assert.equal(countLines(app, /^--- closing sequence|^closed /), 0, logLines(app).join('\n'));
  assert.ok(pids.every(isAlive), 'both launched programs run');
  assert.equal(await barText(app), 'Ready');
});

test('a double-click on Stop in the countdown of "Close all profiles" stops the close and does not start it again', async () => {
  const app = await start(['Alpha', 'Bravo'], 60);
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, /^Next program in \d+s$/);
  await pressButton(app.page, 'Skip');
  await waitForBar(app, 'Sequence complete');
  const [alpha, bravo] = launchedPids(app);

  await pressButton(app.page, 'Close all profiles');
  await waitForBar(app, /^Closing next in \d+s$/);
  assert.equal(isAlive(alpha), true);
  await waitFor(() => !isAlive(bravo), { what: 'the last program to be closed first' });

  await doubleClickOnStop(app);

  await waitFor(() => countLines(app, /^close sequence stopped by user$/) === 1, { what: 'the stop line of the close' });
  assert.equal(countLines(app, /^--- closing sequence/), 1, logLines(app).join('\n'));
  assert.equal(countLines(app, /^closed "Alpha"/), 0, logLines(app).join('\n'));
  assert.equal(isAlive(alpha), true, 'the program the close had not reached still runs');
  assert.equal(await barText(app), 'Ready');
});

test('a click on "Close all profiles" a second after a run ended closes what it launched', async () => {
  const app = await start(['Alpha', 'Bravo'], 0);
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, 'Sequence complete');
  const pids = launchedPids(app);
  assert.equal(pids.length, 2);

  // The user sees the run end, then clicks.
  await sleep(1000);
  const clicks = await recordClicks(app);
  await pointAt(app, 'Close all profiles');
  await xdotool('click', '1');
  assert.deepEqual(await clicks(1), ['Close all profiles']);
  await waitForBar(app, 'Sequence closed', 30000);
  assert.equal(countLines(app, /^--- closing sequence: "Station" \(2 program\(s\)\) ---$/), 1, logLines(app).join('\n'));
  await waitFor(() => pids.every((pid) => !isAlive(pid)), { what: 'both programs to end' });
});
