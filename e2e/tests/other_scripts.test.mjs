// Names in scripts beyond basic Latin: they draw in the page's own font, as Latin names do.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { appsOfEachTest, artifactsDir, makeHome, pressButton, waitFor } from '../harness.mjs';
import { profileRecord, programRecord, seedSavedState, writeWaitingProgram } from '../fixtures.mjs';

const folder = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-scripts-'));
after(() => rmSync(folder, { recursive: true, force: true }));
const apps = appsOfEachTest();

/** The fonts the engine really drew each program row's path line in, by row. */
async function fontsOfPathLines(page) {
  const session = await page.createCDPSession();
  try {
    await session.send('DOM.enable');
    await session.send('CSS.enable');
    const { root } = await session.send('DOM.getDocument', { depth: -1 });
    const { nodeIds } = await session.send('DOM.querySelectorAll', {
      nodeId: root.nodeId,
      selector: '[data-testid="program-row"] [title^="/"]',
    });
    const fonts = [];
    for (const nodeId of nodeIds) {
      const drawn = await session.send('CSS.getPlatformFontsForNode', { nodeId });
      fonts.push([...new Set(drawn.fonts.map((font) => font.familyName))].sort().join(' + '));
    }
    return fonts;
  } finally {
    await session.detach();
  }
}

test('a Cyrillic, a Greek, a Polish and a Vietnamese name draw in the page\'s font, and the editor\'s button reads "Done"', async () => {
  const places = ['Москва', 'Αθήνα', 'Łódź', 'Tiếng'];
  const programs = places.map((place, i) =>
    programRecord(`id-${i}`, place, writeWaitingProgram(path.join(folder, place, 'radio.exe'))),
  );
  const dirs = makeHome();
  seedSavedState(dirs, {
    profiles: [profileRecord('profile-Stations', 'Stations', programs)],
    activeProfileId: 'profile-Stations',
    theme: 'phoenix',
  });
  const app = await apps.start({ dirs });
  await app.page.waitForFunction((count) => document.querySelectorAll('[data-testid="program-row"]').length === count, {}, places.length);

  // Each subset arrives when a text first needs it; until then the engine draws in a fall-back.
  const drawnIn = await waitFor(
    async () => {
      const fonts = await fontsOfPathLines(app.page);
      return fonts.every((font) => font === 'JetBrains Mono') ? fonts : null;
    },
    { what: 'every path line drawn in JetBrains Mono alone' },
  );
  assert.equal(drawnIn.length, places.length);

  mkdirSync(artifactsDir, { recursive: true });
  await app.page.evaluate(() => [...document.querySelectorAll('[data-testid="program-row"]')].at(-1).scrollIntoView({ block: 'end' }));
  await app.page.mouse.move(0, 300);
  await app.page.screenshot({ path: path.join(artifactsDir, 'names-in-other-scripts.png') });

  const firstRow = await app.page.$('[data-testid="program-row"]');
  await pressButton(app.page, 'Edit launch options', firstRow);
  const done = await app.page.waitForFunction(() =>
    [...document.querySelectorAll('[data-testid="program-row"] button')].find((b) => b.textContent === 'Done'),
  );
  // As drawn, after the style sheet's case rules.
  assert.equal(await done.evaluate((button) => button.innerText), 'Done');
  await app.page.mouse.move(0, 300);
  await app.page.screenshot({ path: path.join(artifactsDir, 'launch-options-editor.png') });
});
