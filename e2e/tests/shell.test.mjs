// The desktop shell end to end: the embedded page, the window, the single instance, the
// "--autostart" start and the page's access to the host.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import {
  appPath,
  appsOfEachTest,
  artifactsDir,
  evaluateDirectly,
  listPages,
  makeHome,
  repoRoot,
  sleep,
  spawnApp,
  waitFor,
} from '../harness.mjs';
import { readLaunchLog } from '../fixtures.mjs';

const apps = appsOfEachTest();
const { start } = apps;

const isVisible = (app) => app.invoke('plugin:window|is_visible', {});
const visibility = (app) => app.page.evaluate(() => document.visibilityState);

test('the page comes from the embedded files, in the phoenix colours, in a 900 × 680 window', async () => {
  const app = await start();
  const look = await app.page.evaluate(() => ({
    background: getComputedStyle(document.body).backgroundColor,
    theme: document.documentElement.dataset.theme,
    origin: location.origin,
    size: [innerWidth, innerHeight],
    title: document.title,
  }));
  assert.deepEqual(look, {
    background: 'rgb(13, 18, 38)',
    theme: 'phoenix',
    origin: 'app://local',
    size: [900, 680],
    title: 'Corvel Dezuro',
  });
  assert.equal(await isVisible(app), true);
  assert.equal(await app.invoke('plugin:window|title'), 'Corvel Dezuro');

  // The engine of this build offers custom schemes to XMLHttpRequest but not to fetch().
  const served = await app.page.evaluate(async () => {
    const get = (url) =>
      new Promise((resolve) => {
        const request = new XMLHttpRequest();
        request.open('GET', url);
        request.onload = () =>
          resolve([request.status, request.getResponseHeader('content-type'), request.responseText.length > 0]);
        request.onerror = () => resolve('not found');
        request.send();
      });
    const script = document.querySelector('script[type="module"]').getAttribute('src');
    const style = document.querySelector('link[rel="stylesheet"]').getAttribute('href');
    const fonts = [...document.querySelectorAll('link[rel="preload"][as="font"]')].map((link) =>
      link.getAttribute('href'),
    );
    return {
      index: await get('/index.html'),
      script: await get(script),
      style: await get(style),
      fonts: await Promise.all(fonts.map(get)),
      missing: await get('/assets/missing.js'),
    };
  });
  assert.deepEqual(served.index, [200, 'text/html', true]);
  assert.deepEqual(served.script, [200, 'text/javascript', true]);
  assert.deepEqual(served.style, [200, 'text/css', true]);
  // The Latin subsets of the four faces the page draws, each a file of its own rather than text in
  // the style sheet.
  assert.deepEqual(served.fonts, Array(4).fill([200, 'font/woff2', true]));
  assert.equal(served.missing, 'not found');

  // Every face the first screen draws has come from those files, with no network; the subsets for
  // other scripts wait until a text needs them.
  const faces = await app.page.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts]
      .filter((face) => face.status !== 'unloaded')
      .map((face) => `${face.family} ${face.weight} ${face.unicodeRange.split(',')[0]} ${face.status}`)
      .sort();
  });
  assert.deepEqual(faces, [
    'JetBrains Mono 400 U+0-FF loaded',
    'JetBrains Mono 600 U+0-FF loaded',
    'Rajdhani 600 U+0-FF loaded',
    'Rajdhani 700 U+0-FF loaded',
  ]);

  mkdirSync(artifactsDir, { recursive: true });
  await app.page.screenshot({ path: path.join(artifactsDir, 'main-window.png') });
});

test('starting without a display says in one line how to run under Xvfb', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.QT_QPA_PLATFORM;
  const result = spawnSync('bash', [path.join(repoRoot, 'scripts/run-app')], { env, encoding: 'utf8' });
  assert.equal(result.status, 1);
  assert.equal(result.stdout, '');
  assert.equal(result.stderr.trimEnd().split('\n').length, 1);
  assert.match(result.stderr, /no display.*xvfb-run -a make run/);
});

test('get_launch_args lists the program path first and the arguments as given', async () => {
  const plain = await start();
  assert.deepEqual(await plain.invoke('get_launch_args'), [appPath]);
  await apps.stop(plain);

  // Look-alikes of the flag are not the flag: the window stays and nothing is logged.
  const lookAlikes = ['--Autostart', '-autostart', '--autostart=1', 'two words'];
  const app = await start({ args: lookAlikes });
  assert.deepEqual(await app.invoke('get_launch_args'), [appPath, ...lookAlikes]);
  assert.equal(await isVisible(app), true);
  assert.equal(readLaunchLog(app.dirs), '');
});

test('an --autostart start hides the window and writes its line to the launch log', async () => {
  const app = await start({ args: ['--autostart', '--autostart'] });
  await waitFor(async () => (await isVisible(app)) === false, { what: 'the window to hide' });
  await waitFor(async () => (await visibility(app)) === 'hidden', { what: 'the page to be hidden' });
  assert.match(readLaunchLog(app.dirs), /^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] --- autostart launch ---\n$/);
  assert.deepEqual(await app.invoke('get_launch_args'), [appPath, '--autostart', '--autostart']);
});

test('a second start exits with 0 and brings the running window back', async () => {
  const app = await start();
  assert.equal(await app.invoke('plugin:window|hide'), null);
  await waitFor(async () => (await visibility(app)) === 'hidden', { what: 'the page to be hidden' });
  assert.equal(await isVisible(app), false);

  // Whatever the later start carries, it only hands over: no hiding, no log line.
  const second = await spawnApp({ args: ['--autostart'], dirs: app.dirs });
  const ended = await Promise.race([second.exited, sleep(20000).then(() => 'still running')]);
  assert.deepEqual(ended, { code: 0, signal: null }, second.child.output);

  await waitFor(async () => (await isVisible(app)) === true, { what: 'the window to come back' });
  await waitFor(async () => (await visibility(app)) === 'visible', { what: 'the page to be visible' });
  assert.equal(readLaunchLog(app.dirs), '');
  assert.equal((await app.browser.pages()).length, 1);
});

test('ten starts at the same moment leave exactly one instance running', async () => {
  const dirs = makeHome();
  const starts = await Promise.all(Array.from({ length: 10 }, () => spawnApp({ dirs })));
  const outcomes = starts.map((s) => s.exited.then((how) => ({ how, s })));
  const finished = [];
  await waitFor(
    async () => {
      await Promise.race([Promise.all(outcomes), sleep(200)]);
      finished.length = 0;
      for (const s of starts) if (s.child.exitCode !== null || s.child.signalCode !== null) finished.push(s);
      return finished.length === 9;
    },
    { timeoutMs: 40000, what: 'nine starts to hand over' },
  );
  for (const s of finished) assert.equal(s.child.exitCode, 0, s.child.output);
  await sleep(1000);
  const survivors = starts.filter((s) => s.child.exitCode === null && s.child.signalCode === null);
  assert.equal(survivors.length, 1);

  // The one left is a working instance: a later start still hands over to it.
  const later = await spawnApp({ dirs });
  assert.deepEqual(await later.exited, { code: 0, signal: null });
  survivors[0].child.kill('SIGKILL');
  await survivors[0].exited;
});

test('a lock and socket left by a crashed instance do not block the next start', async () => {
  const first = await start();
  const dirs = first.dirs;
  first.child.kill('SIGKILL');
  await first.exited;
  apps.untrack(first);
  first.browser.disconnect();

  const next = await start({ dirs });
  assert.equal(await isVisible(next), true);
  const later = await spawnApp({ dirs });
  assert.deepEqual(await later.exited, { code: 0, signal: null });
});

test('framework commands run only with a grant; unknown names are not found', async () => {
  const app = await start();
  assert.equal(await app.invoke('plugin:window|hide', { label: 'main' }), null);
  assert.equal(await isVisible(app), false);
  assert.equal(await app.invoke('plugin:window|show'), null);
  assert.equal(await isVisible(app), true);

  for (const key of ['plugin:window|destroy', 'plugin:window|set_title', 'plugin:fs|write_file']) {
    assert.equal(await app.invokeError(key, { label: 'main' }), `Command ${key} not allowed by ACL`);
  }
  assert.equal(
    await app.invokeError('plugin:fs|read_file', { path: '/etc/passwd' }),
    'Command plugin:fs|read_file is granted but not available in this build',
  );
  assert.equal(await app.invokeError('launch_programs'), 'Command launch_programs not found');
  // A task command reads its arguments in its task and answers from there.
  assert.equal(
    await app.invokeError('send_ping', { installId: 'x', state: 'start' }),
    'invalid args `locale` for command `send_ping`: command send_ping missing required key locale',
  );
  assert.equal(await app.invokeError('Get_launch_args'), 'Command Get_launch_args not found');
  assert.equal(await app.invoke('plugin:notification|is_permission_granted'), true);
  assert.equal(await app.invoke('plugin:notification|request_permission'), 'granted');
  assert.equal(await app.invoke('plugin:notification|notify', { options: { title: 'Corvel Dezuro', body: 'Done' } }), null);
  assert.equal(
    await app.invokeError('plugin:window|hide', { label: 'settings' }),
    'window not found',
  );
});

test('closing the window asks every page listener; the page hides the window to the tray', async () => {
  const app = await start();
  await waitFor(() => app.page.evaluate(() => document.body.textContent.includes('Ready')), {
    what: 'the page to be ready',
  });
  // The page's own handler hides the window while nothing runs.
  await app.page.evaluate(() => window.close());
  await waitFor(async () => (await isVisible(app)) === false, { what: 'the window to hide' });
  await app.invoke('plugin:window|show');

  // A further listener gets the request too; with the page's own handler held back, nothing
  // hides the window: the host leaves that to its listeners.
  await app.page.evaluate(async () => {
    window.__events = [];
    window.__pageOnEvent = window.__HOST_IPC__.onEvent;
    window.__HOST_IPC__.onEvent = (handler, event) => {
      if (handler === 42) window.__events.push({ handler, event });
    };
    window.__closeListener = await window.__HOST_IPC__.invoke('plugin:event|listen', {
      event: 'host://close-requested',
      handler: 42,
    });
  });
  await app.page.evaluate(() => window.close());
  const events = await waitFor(() => app.page.evaluate(() => (window.__events.length ? window.__events : null)), {
    what: 'the close request',
  });
  assert.equal(events.length, 1);
  assert.equal(events[0].handler, 42);
  assert.equal(events[0].event.event, 'host://close-requested');
  assert.equal(events[0].event.payload, null);
  await sleep(300);
  assert.equal(await isVisible(app), true);

  // After unlisten only the page's handler hears the request, and hides the window again.
  await app.page.evaluate(async () => {
    await window.__HOST_IPC__.invoke('plugin:event|unlisten', {
      event: 'host://close-requested',
      eventId: window.__closeListener,
    });
    window.__HOST_IPC__.onEvent = window.__pageOnEvent;
  });
  await app.page.evaluate(() => window.close());
  await waitFor(async () => (await isVisible(app)) === false, { what: 'the window to hide' });
  assert.equal(await app.page.evaluate(() => window.__events.length), 1);
  assert.equal(await app.invoke('plugin:window|close'), null);
});

test('after a reload the close request reaches only the new page\'s close listener', async () => {
  const app = await start();
  const subscribe = (subscriptions) =>
    app.page.evaluate(async (list) => {
      // The page sets the event hook whenever its views subscribe; events for the test's own
      // handler numbers are taken out before the page's hook sees the rest.
      const ipc = window.__HOST_IPC__;
      let pageHook = ipc.onEvent;
      window.__events = [];
      Object.defineProperty(ipc, 'onEvent', {
        configurable: true,
        get: () => (handler, event) => {
          if (handler >= 9000) window.__events.push({ handler, event: event.event });
          else if (pageHook) pageHook(handler, event);
        },
        set: (hook) => {
          pageHook = hook;
        },
      });
      for (const [event, handler] of list) await ipc.invoke('plugin:event|listen', { event, handler });
    }, subscriptions);
  // The old page's 9002 listens for the close request; the new page's 9002 is the run.
  await subscribe([
    ['tray-run-requested', 9001],
    ['host://close-requested', 9002],
  ]);
  await app.page.reload();
  await waitFor(() => app.page.evaluate(() => document.readyState === 'complete' && !!window.__HOST_IPC__), {
    what: 'the reloaded page',
  });
  await subscribe([
    ['host://close-requested', 9001],
    ['tray-run-requested', 9002],
  ]);

  await app.page.evaluate(() => window.close());
  await waitFor(() => app.page.evaluate(() => window.__events.length > 0), { what: 'the close request' });
  await sleep(300);
  assert.deepEqual(await app.page.evaluate(() => window.__events), [
    { handler: 9001, event: 'host://close-requested' },
  ]);
});

test('the window stays on its own origin and opens no other windows', async () => {
  const app = await start();
  // Puppeteer holds every new window until it attaches to it, which would stall the opener;
  // this test speaks to the page over a plain connection instead.
  app.browser.disconnect();
  await evaluateDirectly(app.port, 'void window.open("app://local/index.html"); void window.open("https://example.com/")');
  await evaluateDirectly(app.port, 'void (location.href = "data:text/html,<h1>elsewhere</h1>")');
  await sleep(500);
  assert.equal(await evaluateDirectly(app.port, 'location.href'), 'app://local/index.html');
  const pages = await listPages(app.port);
  assert.deepEqual(pages.map((p) => p.url), ['app://local/index.html']);
  assert.equal(await evaluateDirectly(app.port, 'window.__HOST_IPC__.invoke("plugin:window|is_visible", {})'), true);
});

test('a message box answers later and does not hold up other calls', async () => {
  const app = await start();
  await app.page.evaluate(() => {
    window.__answer = 'pending';
    window.__HOST_IPC__
      .invoke('plugin:dialog|message', { message: 'Delete profile?', title: 'Corvel Dezuro', buttons: 'OkCancel' })
      .then((answer) => (window.__answer = answer));
  });
  // The box is up, and the host still answers the page at once.
  assert.deepEqual(await app.invoke('get_launch_args'), [appPath]);
  assert.equal(await app.page.evaluate(() => window.__answer), 'pending');
});
