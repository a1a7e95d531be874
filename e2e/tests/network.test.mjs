// The update check and the usage ping through the real application. The vendor site it is built
// with does not resolve here, so every request fails the way it does for an unreachable site.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { appsOfEachTest } from '../harness.mjs';

const { start } = appsOfEachTest();

// The site the application was built with (CMake's CORVEL_VENDOR_SITE).
const vendorSite = process.env.CORVEL_VENDOR_SITE ?? 'https://www.tovrin.example';

// The answer as the page receives it, with its keys in the order the host wrote them.
const answerText = (app, cmd, args) =>
  app.page.evaluate(
    (c, a) => window.__HOST_IPC__.invoke(c, a).then((value) => JSON.stringify(value)),
    cmd,
    args,
  );

test('check_update answers that nothing was found when the site cannot be reached', async () => {
  const app = await start();
  const text = await answerText(app, 'check_update', {});
  assert.equal(
    text,
    `{"available":false,"current":"2.0.6","latest":null,"url":"${vendorSite}/zenthra-dezuro/"}`,
  );
  assert.equal(await answerText(app, 'check_update', { stray: 1, installId: 5 }), text);
});

test('send_ping answers null whether or not the installation id lets it send', async () => {
  const app = await start();
  for (const installId of ['abcd-1234-EFGH', 'not_valid']) {
    const args = { installId, locale: 'en-US', state: 'alive' };
    assert.equal(await answerText(app, 'send_ping', args), 'null');
  }
});
