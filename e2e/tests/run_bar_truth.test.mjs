// What the window says while a run goes on and the user looks at another profile: the bar names
// the programs the run really launches, and only the running profile's rows light.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { appsOfEachTest, artifactsDir, makeHome, pressButton, waitFor } from '../harness.mjs';
import { endTree, profileRecord, programRecord, readLaunchLog, seedSavedState, writeWaitingProgram } from '../fixtures.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-bar-'));
after(() => rmSync(folder, { recursive: true, force: true }));
const launchedPids = (app) => [...readLaunchLog(app.dirs).matchAll(/ OK — pid (\d+)$/gm)].map((match) => Number(match[1]));
const apps = appsOfEachTest({
  beforeStop: (app) => {
    for (const pid of launchedPids(app)) endTree(pid);
  },
});

function program(label) {
  const file = path.join(folder, `${label}.exe`);
  return programRecord(`id-${label}`, label, existsSync(file) ? file : writeWaitingProgram(file));
}

/** Every text the bar shows from now on, in order, and each row's light whenever it changes. */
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
        return `${label} ${colour}${style.boxShadow === 'none' ? '' : '*'}`;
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
  mkdirSync(artifactsDir, { recursive: true });
  await app.page.mouse.move(0, 300);
  await app.page.screenshot({ path: path.join(artifactsDir, 'run-bar-other-profile-shown.png') });
  await waitFor(async () => (await recorded()).bar.at(-1) === 'Sequence complete', { what: 'the end of the run', timeoutMs: 30000 });

  const { bar, rows } = await recorded();
  const launches = bar.filter((text) => text.startsWith('Launching'));
  assert.deepEqual(launches, ['Launching "a2"', 'Launching "a3"'], `the bar showed ${JSON.stringify(bar)}`);
  // Bravo's rows never lit, from the moment they showed to the end of Alpha's run.
  const bravoRows = rows.filter((shown) => shown.startsWith('b1 '));
  assert.deepEqual([...new Set(bravoRows)], ['b1 dark, b2 dark, b3 dark, b4 dark'], `the rows showed ${JSON.stringify(rows)}`);
  const launched = [...readLaunchLog(app.dirs).matchAll(/^\[[^\]]*\] launched "(\w+)"/gm)].map((match) => match[1]);
  assert.deepEqual(launched, ['a1', 'a2', 'a3']);
});
