// Running profiles from the window, the log-on start and the tray: real worker programs started
// through the stand-ins, the page driven as a user would.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { appsOfEachTest, artifactsDir, makeHome, pressButton, sleep, waitFor } from '../harness.mjs';
import { chooseTrayMenuItem, nativeDialogShown, pressInNativeDialog, startTrayHost } from '../desktop.mjs';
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

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-runs-'));
after(() => rmSync(folder, { recursive: true, force: true }));
const apps = appsOfEachTest({
  beforeStop: (app) => {
    for (const pid of launchedPids(app)) endTree(pid);
  },
});

/** A program that only waits; several names share one script. */
function worker(name) {
  const file = path.join(folder, name);
  return existsSync(file) ? file : writeWaitingProgram(file);
}

const program = (label) => programRecord(`id-${label}`, label, worker(`${label.toLowerCase()}.exe`));

const profile = (name, labels, fields = {}) =>
  profileRecord(`profile-${name}`, name, labels.map(program), {
    initialDelaySeconds: 0,
    interDelaySeconds: 0,
    ...fields,
  });

/** Starts the application on a saved state written before it starts. */
async function start(
  profiles,
  { args = [], env = {}, interProfileDelaySeconds = 3, activeProfileId = profiles[0].id } = {},
) {
  const dirs = makeHome();
  seedSavedState(dirs, { profiles, activeProfileId, interProfileDelaySeconds, theme: 'phoenix' });
  return apps.start({ dirs, args, env });
}

const logLines = (app) => readLaunchLog(app.dirs).split('\n').filter(Boolean).map((line) => line.replace(/^\[[^\]]*\] /, ''));

const launchedPids = (app) => launchedPidsIn(app.dirs);

const barText = (app) => app.page.evaluate(() => document.querySelector('[role="status"]')?.textContent ?? null);
const barButtons = (app) =>
  app.page.evaluate(() =>
    [...(document.querySelector('[role="status"]')?.closest('section')?.querySelectorAll('button') ?? [])].map(
      (button) => button.textContent,
    ),
  );
const isVisible = (app) => app.invoke('plugin:window|is_visible', {});

async function waitForBar(app, expected, timeoutMs = 20000) {
  const matches = (text) => (expected instanceof RegExp ? expected.test(text ?? '') : text === expected);
  return waitFor(async () => (matches(await barText(app)) ? barText(app) : null), {
    timeoutMs,
    what: `the bar to read ${expected}`,
  });
}

/** Keeps every text the bar shows, in order, for the test to read afterwards. */
async function recordBarTexts(app) {
  await app.page.evaluate(() => {
    window.barTexts = [];
    const note = () => {
      const text = document.querySelector('[role="status"]')?.textContent;
      if (text && window.barTexts.at(-1) !== text) window.barTexts.push(text);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
    note();
  });
  return () => app.page.evaluate(() => window.barTexts);
}

/** Asks to close the window; the host hands a page's own close request to the same handler. */
const requestClose = (app) => app.page.evaluate(() => window.close());

const secondsShown = (text) => Number(/(\d+)s$/.exec(text)?.[1]);

/**
 * How the bar paints its status: the colour token of the text, what stands left of it (an end
 * icon or the status light), that mark's colour token and whether it glows.
 */
const barLook = (app) =>
  app.page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    const tokens = { 'red-400': 'rgb(248, 113, 113)' };
    for (const name of ['rack-500', 'rack-600', 'amber-400', 'phos-400']) {
      tokens[name] = `rgb(${root.getPropertyValue(`--${name}`).trim().split(/\s+/).join(', ')})`;
    }
    const tokenOf = (colour) => Object.keys(tokens).find((name) => tokens[name] === colour) ?? colour;
    const status = document.querySelector('[role="status"]');
    const mark = status.previousElementSibling;
    const isIcon = mark.tagName === 'svg';
    const markStyle = getComputedStyle(mark);
    return {
      text: tokenOf(getComputedStyle(status).color),
      mark: isIcon ? 'icon' : 'light',
      markColour: tokenOf(isIcon ? markStyle.color : markStyle.backgroundColor),
      glow: markStyle.boxShadow !== 'none',
    };
  });

test('"Run sequence" counts down, launches both programs and "Close all profiles" closes them in reverse', async () => {
  const app = await start([profile('Station', ['Alpha', 'Bravo'], { initialDelaySeconds: 2, interDelaySeconds: 1 })]);
  await waitForBar(app, 'Ready');
  assert.deepEqual(await barButtons(app), ['Run sequence', 'Close all profiles']);

  const texts = await recordBarTexts(app);
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, 'Sequence complete');
  const shown = await texts();
  const milestones = [
    'Settling — launching in 2s',
    'Settling — launching in 1s',
    'Launching "Alpha"',
    'Next program in 1s',
    'Launching "Bravo"',
    'Sequence complete',
  ];
  assert.deepEqual(
    shown.filter((text) => milestones.includes(text)),
    milestones,
    `the bar showed ${JSON.stringify(shown)}`,
  );
  assert.deepEqual(await barLook(app), { text: 'phos-400', mark: 'icon', markColour: 'phos-400', glow: false });
  assert.deepEqual(await barButtons(app), ['Run sequence', 'Close all profiles']);

  const lines = logLines(app);
  assert.equal(lines[0], '--- starting sequence: "Station" (2 programs) ---');
  assert.match(lines[1], /^launched "Alpha" \(.*alpha\.exe\) OK — pid \d+$/);
  assert.match(lines[2], /^launched "Bravo" \(.*bravo\.exe\) OK — pid \d+$/);
  assert.equal(lines[3], '--- sequence complete ---');
  const pids = launchedPids(app);
  assert.ok(pids.every(isAlive), 'both programs run');

  mkdirSync(artifactsDir, { recursive: true });
  await app.page.mouse.move(0, 300);
  await app.page.screenshot({ path: path.join(artifactsDir, 'run-complete-phoenix.png') });
  await pressButton(app.page, 'Theme: Phoenix');
  await waitFor(() => app.page.evaluate(() => document.documentElement.dataset.theme === 'rack'), {
    what: 'the rack theme',
  });
  await app.page.mouse.move(0, 300);
  await app.page.screenshot({ path: path.join(artifactsDir, 'run-complete-rack.png') });

  await pressButton(app.page, 'Close all profiles');
  await waitForBar(app, 'Sequence closed', 30000);
  assert.deepEqual(logLines(app).slice(4), [
    '--- closing sequence: "Station" (2 program(s)) ---',
    `closed "Bravo" (pid ${pids[1]}) OK — closed gracefully`,
    `closed "Alpha" (pid ${pids[0]}) OK — closed gracefully`,
    '--- close sequence complete ---',
  ]);
  await waitFor(() => pids.every((pid) => !isAlive(pid)), { what: 'both programs to end' });
});

test('Pause, Resume, Skip and Stop do what the bar says during countdowns', async () => {
  const app = await start([profile('Station', ['Alpha', 'Bravo'], { initialDelaySeconds: 30, interDelaySeconds: 30 })]);
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, /^Settling — launching in \d+s$/);
  assert.deepEqual(await barButtons(app), ['Pause', 'Skip', 'Stop']);
  assert.deepEqual(await barLook(app), { text: 'rack-500', mark: 'light', markColour: 'amber-400', glow: true });
  mkdirSync(artifactsDir, { recursive: true });
  await app.page.screenshot({ path: path.join(artifactsDir, 'run-countdown.png') });

  await pressButton(app.page, 'Pause');
  await waitForBar(app, 'Settling — paused');
  assert.deepEqual(await barButtons(app), ['Resume', 'Skip', 'Stop']);
  assert.deepEqual(await barLook(app), { text: 'rack-500', mark: 'light', markColour: 'rack-600', glow: false });
  await app.page.screenshot({ path: path.join(artifactsDir, 'run-paused.png') });
  await sleep(2500);
  assert.equal(await barText(app), 'Settling — paused');

  await pressButton(app.page, 'Resume');
  const resumedAt = secondsShown(await waitForBar(app, /^Settling — launching in \d+s$/));
  await waitFor(async () => secondsShown(await barText(app)) < resumedAt, { what: 'the countdown to go on' });
  assert.ok(!readLaunchLog(app.dirs).includes('launched'), 'nothing launched during the settle countdown');

  await pressButton(app.page, 'Skip');
  await waitForBar(app, /^Next program in \d+s$/);
  assert.match(logLines(app).at(-1), /^launched "Alpha" .* OK — pid \d+$/);

  await pressButton(app.page, 'Stop');
  await waitForBar(app, 'Ready');
  assert.deepEqual(await barButtons(app), ['Run sequence', 'Close all profiles']);
  await waitFor(() => readLaunchLog(app.dirs).includes('sequence stopped by user mid-run'), { what: 'the stop line' });
  await sleep(1500);
  assert.ok(!readLaunchLog(app.dirs).includes('"Bravo"'), 'the second program was never launched');
  assert.equal(await barText(app), 'Ready');
});

test('a program that cannot be launched gets its failure badge and the bar ends in red', async () => {
  const ghost = programRecord('id-Ghost', 'Ghost', path.join(folder, 'missing', 'ghost.exe'));
  const station = profileRecord('profile-Station', 'Station', [ghost, program('Alpha')], {
    initialDelaySeconds: 0,
    interDelaySeconds: 0,
  });
  const app = await start([station]);
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, 'Complete — 1 failed');
  assert.deepEqual(await barLook(app), { text: 'red-400', mark: 'icon', markColour: 'red-400', glow: false });
  const rowBadges = () =>
    app.page.evaluate(() =>
      [...document.querySelectorAll('[data-testid="program-row"]')].map((row) =>
        [...row.querySelectorAll('[role="img"]')].map((badge) => badge.getAttribute('title')),
      ),
    );
  const badges = await waitFor(
    async () => {
      const shown = await rowBadges();
      return shown[0]?.length === 2 ? shown : null;
    },
    { what: 'the missing-file and failure badges on the first row' },
  );
  assert.equal(badges.length, 2);
  assert.equal(badges[0][0], 'File not found at this path');
  assert.match(badges[0][1], /^Failed to launch: .+/);
  assert.deepEqual(badges[1], []);
  assert.match(logLines(app)[1], /^FAILED "Ghost" \(/);
  mkdirSync(artifactsDir, { recursive: true });
  await app.page.mouse.move(0, 300);
  await app.page.screenshot({ path: path.join(artifactsDir, 'run-failed-phoenix.png') });
});

test('an --autostart start runs the auto-boot profiles one after another and keeps the window hidden', async () => {
  const app = await start(
    [
      profile('A', ['Alpha'], { autoBoot: true }),
      profile('B', ['Bravo']),
      profile('C', ['Charlie'], { autoBoot: true }),
    ],
    { args: ['--autostart'], interProfileDelaySeconds: 2 },
  );
  await waitFor(() => readLaunchLog(app.dirs).includes('--- sequence complete ---\n'), { what: "A's run" });
  // Between the profiles the chain waits for the delay and the window stays in the tray.
  assert.ok(!readLaunchLog(app.dirs).includes('"Charlie"'), 'C waits for the delay between profiles');
  await waitFor(() => readLaunchLog(app.dirs).includes('launched "Charlie"'), { what: "C's run", timeoutMs: 30000 });
  await waitFor(() => logLines(app).at(-1) === '--- sequence complete ---', { what: "C's end" });
  assert.deepEqual(
    logLines(app).map((line) => line.replace(/ \(.*/, '')),
    [
      '--- autostart launch ---',
      '--- starting sequence: "A"',
      'launched "Alpha"',
      '--- sequence complete ---',
      '--- starting sequence: "C"',
      'launched "Charlie"',
      '--- sequence complete ---',
    ],
  );
  assert.equal(await isVisible(app), false);
  await waitForBar(app, 'Sequence complete');
  assert.ok(launchedPids(app).every(isAlive));
});

test('closing the window hides it; during a countdown it asks, Cancel keeps the run and OK stops it', async () => {
  const app = await start([profile('Station', ['Alpha'], { initialDelaySeconds: 60 })]);
  await waitForBar(app, 'Ready');
  await requestClose(app);
  await waitFor(async () => (await isVisible(app)) === false, { what: 'the window to hide' });
  assert.equal(await nativeDialogShown('Corvel'), false);

  await app.invoke('plugin:window|show', {});
  await waitFor(() => isVisible(app), { what: 'the window to come back' });
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, /^Settling — launching in \d+s$/);

  await requestClose(app);
  await pressInNativeDialog('Corvel', 'Escape');
  const afterCancel = secondsShown(await barText(app));
  await waitFor(async () => secondsShown(await barText(app)) < afterCancel, { what: 'the countdown to go on' });
  assert.equal(await isVisible(app), true);

  await requestClose(app);
  await pressInNativeDialog('Corvel', 'Return');
  await waitFor(async () => (await isVisible(app)) === false, { what: 'the window to hide' });
  assert.equal(await barText(app), 'Ready');
  await waitFor(() => readLaunchLog(app.dirs).includes('sequence stopped by user during boot delay'), {
    what: 'the stop line',
  });
  assert.ok(!readLaunchLog(app.dirs).includes('launched'), 'nothing was launched');
});

test('the tray\'s "Run active profile now" runs the active profile, and is ignored while it runs', async () => {
  const endTrayHost = await startTrayHost();
  try {
    const app = await start([profile('Other', ['Bravo']), profile('Station', ['Alpha'], { initialDelaySeconds: 4 })], {
      activeProfileId: 'profile-Station',
    });
    await waitForBar(app, 'Ready');
    await app.invoke('plugin:window|hide', {});

    await chooseTrayMenuItem('Corvel Dezuro', 2);
    const first = secondsShown(await waitForBar(app, /^Settling — launching in \d+s$/));
    await chooseTrayMenuItem('Corvel Dezuro', 2);
    await waitFor(async () => secondsShown(await barText(app)) < first, { what: 'the countdown to go on' });
    await waitForBar(app, 'Sequence complete');
    assert.deepEqual(
      logLines(app).map((line) => line.replace(/ \(.*/, '')),
      ['--- starting sequence: "Station"', 'launched "Alpha"', '--- sequence complete ---'],
    );
    assert.equal(await isVisible(app), false);
  } finally {
    endTrayHost();
  }
});

test('Stop while a launch waits, then "Run sequence": nothing more of the stopped run, and "Close all profiles" closes all', async () => {
  // Every launch takes 2 s, so Stop comes while the first one still waits for its answer.
  const app = await start([profile('Station', ['One', 'Two', 'Three'])], {
    env: { CORVEL_STANDIN_DELAY: 'powershell-launch:2000' },
  });
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, 'Launching "One"');
  await pressButton(app.page, 'Stop');
  await waitForBar(app, 'Ready');
  await pressButton(app.page, 'Run sequence');
  await waitForBar(app, 'Sequence complete', 30000);
  await waitFor(() => readLaunchLog(app.dirs).includes('sequence stopped by user mid-run'), { what: 'the stop line' });
  // Were the stopped run still going, it would launch Two and Three within these seconds.
  await sleep(5000);

  const lines = logLines(app);
  const count = (pattern) => lines.filter((line) => pattern.test(line)).length;
  assert.equal(count(/^--- starting sequence: "Station" \(3 programs\) ---$/), 2, lines.join('\n'));
  assert.equal(count(/^launched "One" /), 2, lines.join('\n'));
  assert.equal(count(/^launched "Two" /), 1, lines.join('\n'));
  assert.equal(count(/^launched "Three" /), 1, lines.join('\n'));
  assert.equal(count(/^sequence stopped by user/), 1, lines.join('\n'));
  assert.equal(count(/^--- sequence complete/), 1, lines.join('\n'));
  assert.equal(await barText(app), 'Sequence complete');
  const pids = launchedPids(app);
  assert.equal(pids.length, 4);
  assert.ok(pids.every(isAlive), 'all four programs run');

  await pressButton(app.page, 'Close all profiles');
  await waitForBar(app, 'Sequence closed', 60000);
  const closing = logLines(app).slice(lines.length);
  assert.equal(closing[0], '--- closing sequence: "Station" (4 program(s)) ---');
  assert.equal(closing.at(-1), '--- close sequence complete ---');
  const launched = lines.flatMap((line) => /^launched ("\w+") .* OK — pid (\d+)$/.exec(line)?.slice(1).join(' ') ?? []);
  const closed = closing.slice(1, -1).map((line) => /^closed ("\w+") \(pid (\d+)\) OK/.exec(line)?.slice(1).join(' '));
  assert.deepEqual(closed.sort(), launched.sort());
  await waitFor(() => pids.every((pid) => !isAlive(pid)), { what: 'every program to end' });
});
