// What the window says while a run goes on: the bar names the programs the run really launches,
// only the rows of the programs it launched light (not another profile's, nor rows an import
// pointed at other files), and once it says "Paused" nothing more starts.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { chooseInFileDialog, pressInNativeDialog } from '../desktop.mjs';
import { appsOfEachTest, artifactsDir, makeHome, pressButton, sleep, waitFor } from '../harness.mjs';
import {
  endTree,
  launchedPidsIn,
  profileRecord,
  programRecord,
  readLaunchLog,
  seedSavedState,
  writeWaitingProgram,
} from '../fixtures.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-bar-'));
after(() => rmSync(folder, { recursive: true, force: true }));
const launchedPids = (app) => launchedPidsIn(app.dirs);
const apps = appsOfEachTest({
  beforeStop: (app) => {
    for (const pid of launchedPids(app)) endTree(pid);
  },
});

function program(label) {
  const file = path.join(folder, `${label}.exe`);
  return programRecord(`id-${label}`, label, existsSync(file) ? file : writeWaitingProgram(file));
}

/** The programs the launch log says were launched, and those whose launch failed, in order. */
function launchesLogged(app) {
  const log = readLaunchLog(app.dirs);
  const labels = (pattern) => [...log.matchAll(pattern)].map((match) => match[1]);
  return { launched: labels(/^\[[^\]]*\] launched "(\w+)"/gm), failed: labels(/^\[[^\]]*\] FAILED "(\w+)"/gm) };
}

const barText = (app) => app.page.evaluate(() => document.querySelector('[role="status"]')?.textContent);

/** A picture of the window with the bar in view (a press in the footer scrolls it away). */
async function screenshot(app, name) {
  mkdirSync(artifactsDir, { recursive: true });
  await app.page.evaluate(() => document.querySelector('[role="status"]').scrollIntoView({ block: 'nearest' }));
  await app.page.mouse.move(0, 300);
  await app.page.screenshot({ path: path.join(artifactsDir, name) });
}

/**
 * Every text the bar shows from now on, in order, and each row's light whenever it changes ("*"
 * when it glows, "!" when the row carries the failure badge).
 */
async function recordWindow(app) {
  await app.page.evaluate(() => {
    window.barTexts = [];
    window.rowLights = [];
    const root = getComputedStyle(document.documentElement);
    const token = (name) => `rgb(${root.getPropertyValue(`--${name}`).trim().split(/\s+/).join(', ')})`;
    const names = { green: token('phos-400'), amber: token('amber-400'), dark: token('rack-600') };
    const note = () => {
      const text = document.querySelector('[role="status"]')?.textContent;
      if (text && window.barTexts.at(-1) !== text) window.barTexts.push(text);
      const lights = [...document.querySelectorAll('[data-testid="program-row"]')].map((row) => {
        const label = row.querySelector('input').value;
        const style = getComputedStyle(row.querySelector('[data-testid="status-light"]'));
        const colour = Object.keys(names).find((name) => names[name] === style.backgroundColor) ?? style.backgroundColor;
        const failed = row.querySelector('[aria-label^="Failed to launch"]') ? '!' : '';
        return `${label} ${colour}${style.boxShadow === 'none' ? '' : '*'}${failed}`;
      });
      const shown = lights.join(', ');
      if (window.rowLights.at(-1) !== shown) window.rowLights.push(shown);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    note();
  });
  return () => app.page.evaluate(() => ({ bar: window.barTexts, rows: window.rowLights }));
}

test('Run Alpha, show Bravo: the bar names Alpha\'s programs and Bravo\'s rows stay dark', async () => {
  const fields = { initialDelaySeconds: 0, interDelaySeconds: 1 };
  const alpha = profileRecord('profile-Alpha', 'Alpha', ['a1', 'a2', 'a3'].map(program), fields);
  const bravo = profileRecord('profile-Bravo', 'Bravo', ['b1', 'b2', 'b3', 'b4'].map(program), fields);
  const dirs = makeHome();
  seedSavedState(dirs, { profiles: [alpha, bravo], activeProfileId: alpha.id, interProfileDelaySeconds: 3, theme: 'phoenix' });
  // Every launch takes a while, so the bar's launch texts stay long enough to be seen.
  const app = await apps.start({ dirs, env: { CORVEL_STANDIN_DELAY: 'powershell-launch:1500' } });

  await pressButton(app.page, 'Run sequence');
  await waitFor(() => readLaunchLog(app.dirs).includes('launched "a1"'), { what: 'the first launch' });
  const bravoRow = await app.page.waitForFunction(() =>
    [...document.querySelectorAll('aside li')].find((row) => row.querySelector('span')?.textContent === 'Bravo'),
  );
  const recorded = await recordWindow(app);
  await bravoRow.asElement().click();
  await waitFor(async () => (await recorded()).rows.at(-1)?.startsWith('b1 '), { what: "Bravo's rows" });

  await waitFor(async () => (await recorded()).bar.at(-1) === 'Launching "a3"', { what: 'the last launch', timeoutMs: 30000 });
  await screenshot(app, 'run-bar-other-profile-shown.png');
  await waitFor(async () => (await recorded()).bar.at(-1) === 'Sequence complete', { what: 'the end of the run', timeoutMs: 30000 });

  const { bar, rows } = await recorded();
  const launches = bar.filter((text) => text.startsWith('Launching'));
  assert.deepEqual(launches, ['Launching "a2"', 'Launching "a3"'], `the bar showed ${JSON.stringify(bar)}`);
  // Bravo's rows never lit, from the moment they showed to the end of Alpha's run.
  const bravoRows = rows.filter((shown) => shown.startsWith('b1 '));
  assert.deepEqual([...new Set(bravoRows)], ['b1 dark, b2 dark, b3 dark, b4 dark'], `the rows showed ${JSON.stringify(rows)}`);
  assert.deepEqual(launchesLogged(app).launched, ['a1', 'a2', 'a3']);
});

test('An import that keeps the running profile\'s ids but points them at other files lights no row, during the run or after it', async () => {
  // a2's file is not there, so the run ends "Complete — 1 failed".
  const missing = programRecord('id-a2', 'a2', path.join(folder, 'gone', 'a2.exe'));
  const fields = { initialDelaySeconds: 0, interDelaySeconds: 5 };
  const alpha = profileRecord('profile-Alpha', 'Alpha', [program('a1'), missing, program('a3')], fields);
  const dirs = makeHome();
  seedSavedState(dirs, { profiles: [alpha], activeProfileId: alpha.id, theme: 'phoenix' });
  // The edited export: the same profile and program ids, other labels and other files.
  const edited = path.join(dirs.home, 'edited.json');
  const elsewhere = ['x1', 'x2', 'x3'].map((label, i) => ({ ...program(label), id: alpha.programs[i].id }));
  writeFileSync(edited, JSON.stringify([{ ...alpha, programs: elsewhere }], null, 2));
  const app = await apps.start({ dirs });
  const recorded = await recordWindow(app);

  // Paused after the first launch, so the import surely lands while the run goes on.
  await pressButton(app.page, 'Run sequence');
  await waitFor(async () => (await barText(app))?.startsWith('Next program in'), { what: 'the countdown after a1' });
  await pressButton(app.page, 'Pause');
  await waitFor(async () => (await barText(app)) === 'Paused', { what: 'the paused bar' });
  await pressButton(app.page, 'Import profiles');
  await chooseInFileDialog('Open', edited);
  await pressInNativeDialog('^Corvel Dezuro$', 'Return');
  await waitFor(async () => (await recorded()).rows.at(-1)?.startsWith('x1 '), { what: 'the imported rows' });
  await screenshot(app, 'run-bar-import-during-run.png');

  await pressButton(app.page, 'Resume');
  await waitFor(async () => (await recorded()).bar.at(-1) === 'Complete — 1 failed', { what: 'the end of the run', timeoutMs: 30000 });
  await screenshot(app, 'run-bar-import-after-run.png');

  const { bar, rows } = await recorded();
  const launches = bar.filter((text) => text.startsWith('Launching'));
  assert.deepEqual(launches, ['Launching "a1"', 'Launching "a2"', 'Launching "a3"'], `the bar showed ${JSON.stringify(bar)}`);
  // From the moment they showed to the end of the run, no imported row lit or showed a failure.
  const imported = rows.filter((shown) => shown.startsWith('x1 '));
  assert.deepEqual([...new Set(imported)], ['x1 dark, x2 dark, x3 dark'], `the rows showed ${JSON.stringify(rows)}`);
  assert.deepEqual(launchesLogged(app), { launched: ['a1', 'a3'], failed: ['a2'] });
});

test('Pause in the last second of the settle delay, and of the delay between programs, holds the next launch until Resume', async () => {
  const fields = { initialDelaySeconds: 2, interDelaySeconds: 2 };
  const alpha = profileRecord('profile-Alpha', 'Alpha', ['p1', 'p2'].map(program), fields);
  const dirs = makeHome();
  seedSavedState(dirs, { profiles: [alpha], activeProfileId: alpha.id, theme: 'phoenix' });
  const app = await apps.start({ dirs });
  const recorded = await recordWindow(app);
  // A launch that Pause did not hold came within a second; four are a generous bound.
  const HOLD_MS = 4000;

  /** Pauses as soon as the bar shows the countdown's last second, and holds a while. */
  async function pauseInLastSecond(lastSecond, paused) {
    await app.page.waitForFunction((text) => document.querySelector('[role="status"]')?.textContent === text, { timeout: 30000 }, lastSecond);
    await pressButton(app.page, 'Pause');
    await waitFor(async () => (await barText(app)) === paused, { what: `"${paused}"` });
    const { bar } = await recorded();
    assert.deepEqual(bar.slice(-2), [lastSecond, paused], 'Pause was pressed in the last second');
    await sleep(HOLD_MS);
  }

  await pressButton(app.page, 'Run sequence');
  await pauseInLastSecond('Settling — launching in 1s', 'Settling — paused');
  assert.deepEqual(launchesLogged(app).launched, []);
  assert.equal(await barText(app), 'Settling — paused');
  await pressButton(app.page, 'Resume');
  await waitFor(() => launchesLogged(app).launched.length === 1, { what: 'the first launch' });

  await pauseInLastSecond('Next program in 1s', 'Paused');
  await screenshot(app, 'run-bar-paused-in-last-second.png');
  assert.deepEqual(launchesLogged(app).launched, ['p1']);
  assert.equal(await barText(app), 'Paused');
  await pressButton(app.page, 'Resume');
  await waitFor(async () => (await barText(app)) === 'Sequence complete', { what: 'the end of the run' });
  assert.deepEqual(launchesLogged(app).launched, ['p1', 'p2']);
});
