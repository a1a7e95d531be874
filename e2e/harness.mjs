// Starts the real application under Xvfb with a fresh home for each test, connects to its page
// through the DevTools port, and cleans up every process it started.
//
//   import { appsOfEachTest, startApp, spawnApp } from '../harness.mjs';
//   const { start } = appsOfEachTest(); // started in a test, stopped after it
//   const app = await startApp({ args: ['--autostart'] });
//   await app.invoke('get_launch_args');
//   await app.stop();

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, chmodSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, afterEach } from 'node:test';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import WebSocket from 'ws';
import { freePort, startXvfb } from './xserver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..');
export const appPath = process.env.CORVEL_APP ?? path.join(repoRoot, 'build/bin/corvel-dezuro');
export const artifactsDir = path.join(here, 'artifacts');

const started = new Set(); // child processes (each the leader of its own process group)
const tempRoots = new Set();
let display = null;

function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

/** Ends every process the harness started and removes the test homes. */
export function cleanupAll() {
  for (const child of started) killGroup(child, 'SIGKILL');
  started.clear();
  if (display) killGroup(display.child, 'SIGKILL');
  display = null;
  for (const root of tempRoots) rmSync(root, { recursive: true, force: true });
  tempRoots.clear();
}

// Whichever way the test process ends, nothing it started may outlive it.
after(cleanupAll);
process.on('exit', cleanupAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    cleanupAll();
    process.exit(128 + 2);
  });
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls until check() gives a truthy value, and gives it; fails after timeoutMs. */
export async function waitFor(check, { timeoutMs = 15000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(intervalMs);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

/** One Xvfb server for the whole test process, on a display number it picks itself. */
export async function useDisplay() {
  if (display) return display.name;
  display = await startXvfb();
  // The server lives as long as the test process, which must still be free to end by itself.
  display.child.unref();
  return display.name;
}

/** A fresh home with its own XDG folders; the runtime folder is the user's alone (0700). */
export function makeHome() {
  const root = mkdtempSync(path.join(tmpdir(), 'corvel-e2e-'));
  tempRoots.add(root);
  const dirs = {
    root,
    home: path.join(root, 'home'),
    data: path.join(root, 'data'),
    config: path.join(root, 'config'),
    cache: path.join(root, 'cache'),
    runtime: path.join(root, 'runtime'),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  chmodSync(dirs.runtime, 0o700);
  dirs.appData = path.join(dirs.data, 'com.tovrin.zenthraloader');
  dirs.launchLog = path.join(dirs.appData, 'launch-log.txt');
  return dirs;
}

function environment(dirs, displayName, port, extra) {
  const env = {
    ...process.env,
    DISPLAY: displayName,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    ...extra,
  };
  if (port) env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${port}`;
  else delete env.QTWEBENGINE_REMOTE_DEBUGGING;
  return env;
}

/**
 * The user for a test in which file permissions must apply: root reads and writes any file, so
 * a test process that runs as root starts the application as nobody; any other user is one.
 */
export const ordinaryUser = process.getuid() === 0 ? { uid: 65534, gid: 65534 } : null;

/** Gives the whole test home, its private root included, to the user the application runs as. */
export function handHomeTo(dirs, user) {
  if (user) execFileSync('chown', ['-R', `${user.uid}:${user.gid}`, dirs.root]);
}

/**
 * Starts the application as a plain process (a second start, say) and gives the child with a
 * promise of how it ended: { code, signal }. Its output is kept in child.output. With user
 * ({ uid, gid }) it runs as that user, whose home handHomeTo has made.
 */
export async function spawnApp({ args = [], dirs = makeHome(), env = {}, port = null, user = null } = {}) {
  const displayName = await useDisplay();
  if (!existsSync(appPath)) throw new Error(`${appPath} is missing: run make build first`);
  const child = spawn(appPath, args, {
    env: environment(dirs, displayName, port, env),
    cwd: dirs.home,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
    ...(user ?? {}),
  });
  started.add(child);
  child.output = '';
  child.stdout.on('data', (chunk) => (child.output += chunk));
  child.stderr.on('data', (chunk) => (child.output += chunk));
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      started.delete(child);
      // The web engine's helpers share the group; none may outlive the test.
      killGroup(child, 'SIGKILL');
      resolve({ code, signal });
    });
  });
  return { child, exited, dirs };
}

/** The page of a running instance, reached through its DevTools port. */
export async function connectPage(port, { timeoutMs = 20000 } = {}) {
  const browser = await waitFor(
    () => puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null }),
    { timeoutMs, what: `the DevTools port ${port}` },
  );
  const page = await waitFor(
    async () => (await browser.pages()).find((p) => p.url().startsWith('app://local/')),
    { timeoutMs, what: 'the application page' },
  );
  await waitFor(
    () => page.evaluate(() => document.readyState === 'complete' && !!window.__HOST_IPC__),
    { timeoutMs, what: 'the page and its host bridge' },
  );
  await noteRunBarSwaps(page);
  return { browser, page };
}

// The run bar swaps its run buttons (Pause, Skip, Stop) for its start buttons (Run sequence, Close
// all profiles) and back; for about half a second after a swap the new buttons ignore a press, as
// it may have been meant for the button that stood in their place. Tests press them after that,
// as a user who reads the new buttons first does.
const RUN_BAR_SETTLE_MS = 700;

/** Keeps in the page the moment the run bar last swapped its set of buttons. */
async function noteRunBarSwaps(page) {
  await page.evaluate(() => {
    const shownSet = () => {
      const bar = document.querySelector('[role="status"]')?.closest('section');
      const names = [...(bar?.querySelectorAll('button') ?? [])].map((button) => button.textContent);
      if (names.includes('Stop')) return 'run';
      return names.includes('Run sequence') ? 'start' : null;
    };
    let shown = shownSet();
    window.__e2eRunBarSwappedAt = -Infinity;
    new MutationObserver(() => {
      const now = shownSet();
      if (now === null || now === shown) return;
      if (shown !== null) window.__e2eRunBarSwappedAt = performance.now();
      shown = now;
    }).observe(document.body, { childList: true, subtree: true });
  });
}

/** Waits until a button of the run bar takes presses again: a user reads new buttons first. */
export async function runBarSettled(page) {
  await page.waitForFunction(
    (settleMs) => performance.now() - (window.__e2eRunBarSwappedAt ?? -Infinity) >= settleMs,
    // Counted on the clock, not on frames: a hidden window draws none.
    { timeout: 15000, polling: 100 },
    RUN_BAR_SETTLE_MS,
  );
}

/**
 * Starts the application with its DevTools port open and connects to its page. The result:
 * { child, exited, dirs, port, browser, page, invoke(cmd, args), invokeError(cmd, args), stop() }.
 */
export async function startApp({ args = [], dirs = makeHome(), env = {}, user = null } = {}) {
  const port = await freePort();
  const app = await spawnApp({ args, dirs, env, port, user });
  let connection;
  try {
    connection = await Promise.race([
      connectPage(port),
      app.exited.then(({ code, signal }) => {
        throw new Error(`the application ended (${code ?? signal}) before its page loaded:\n${app.child.output}`);
      }),
    ]);
  } catch (error) {
    killGroup(app.child, 'SIGKILL');
    throw error;
  }
  const { browser, page } = connection;
  return {
    ...app,
    port,
    browser,
    page,
    /** Calls a host command the way the page does; resolves with the answer. */
    invoke: (cmd, args = {}) => page.evaluate((c, a) => window.__HOST_IPC__.invoke(c, a), cmd, args),
    /** Calls a host command that should fail; resolves with its error text. */
    invokeError: (cmd, args = {}) =>
      page.evaluate(
        (c, a) =>
          window.__HOST_IPC__.invoke(c, a).then(
            (value) => ({ unexpectedAnswer: value }),
            (error) => error,
          ),
        cmd,
        args,
      ),
    // The tests need no orderly shutdown, and the web engine may take seconds over one.
    async stop() {
      browser.disconnect();
      killGroup(app.child, 'SIGKILL');
      await app.exited;
    },
  };
}

/**
 * Evaluates an expression in the page over a plain DevTools connection of its own. Unlike
 * puppeteer's, it does not hold new windows until a debugger attaches to them, so a page that
 * tries to open one runs on as it would for a user.
 */
export async function evaluateDirectly(port, expression) {
  const targets = await (await fetch(`http://127.0.0.1:${port}/json`)).json();
  const target = targets.find((t) => t.type === 'page' && t.url.startsWith('app://local/'));
  if (!target) throw new Error('no application page on the DevTools port');
  const socket = new WebSocket(target.webSocketDebuggerUrl);
  await new Promise((resolve, reject) => {
    socket.once('open', resolve);
    socket.once('error', reject);
  });
  try {
    const answer = await new Promise((resolve, reject) => {
      socket.on('message', (data) => {
        const message = JSON.parse(data);
        if (message.id === 1) resolve(message);
      });
      socket.once('error', reject);
      socket.send(
        JSON.stringify({ id: 1, method: 'Runtime.evaluate', params: { expression, returnByValue: true, awaitPromise: true } }),
      );
    });
    if (answer.error) throw new Error(answer.error.message);
    if (answer.result.exceptionDetails) throw new Error(answer.result.exceptionDetails.text);
    return answer.result.result.value;
  } finally {
    socket.close();
  }
}

/** The page targets the DevTools port lists. */
export async function listPages(port) {
  const targets = await (await fetch(`http://127.0.0.1:${port}/json`)).json();
  return targets.filter((t) => t.type === 'page');
}

/**
 * The applications of a test file: each test starts its own, and they (and the helper processes
 * a test hands over with keepHelper) end after it. beforeStop(app) runs before each is stopped.
 */
export function appsOfEachTest({ beforeStop = () => {} } = {}) {
  const running = [];
  const helpers = [];
  afterEach(async () => {
    while (helpers.length) helpers.pop().kill('SIGKILL');
    while (running.length) {
      const app = running.pop();
      await beforeStop(app);
      await app.stop();
    }
  });
  /** Leaves the application to the test, which has ended it itself. */
  const untrack = (app) => void running.splice(running.indexOf(app), 1);
  return {
    async start(options) {
      const app = await startApp(options);
      running.push(app);
      return app;
    },
    /** Stops the application now rather than after the test. */
    async stop(app) {
      untrack(app);
      await app.stop();
    },
    untrack,
    /**
     * Sends the signal (Quit's way, by default) and waits for the application to end cleanly;
     * with withinMs, fails unless it has ended that soon, and leaves it to be stopped after the test.
     */
    async endBySignal(app, signal = 'SIGTERM', { withinMs = null } = {}) {
      app.browser.disconnect();
      process.kill(app.child.pid, signal);
      if (withinMs !== null) {
        const ended = await Promise.race([app.exited.then(() => true), sleep(withinMs).then(() => false)]);
        assert.ok(ended, `the application still ran ${withinMs} ms after ${signal}`);
      }
      untrack(app);
      await endedCleanly(app);
    },
    keepHelper(child) {
      helpers.push(child);
      return child;
    },
  };
}

/** Waits until the page is drawn in full, past its loading screen: its footer shows. */
export async function waitForFullPage(page, { what = 'the full page' } = {}) {
  await waitFor(() => page.evaluate(() => !!document.querySelector('footer')), { what });
}

/** A button of the page found by its visible text or its tooltip, optionally inside an element. */
export async function pageButton(page, name, within = null) {
  const handle = await page.waitForFunction(
    (root, wanted) =>
      [...(root ?? document).querySelectorAll('button')].find(
        (b) => b.textContent.trim() === wanted || b.title === wanted,
      ),
    { timeout: 15000 },
    within,
    name,
  );
  return handle.asElement();
}

/** Presses a button of the page, found by its text or tooltip, with the mouse. */
export async function pressButton(page, name, within = null) {
  const button = await pageButton(page, name, within);
  const inRunBar = await button.evaluate((b) => !!b.closest('section')?.querySelector('[role="status"]'));
  if (inRunBar) await runBarSettled(page);
  await button.click();
}

/** Types at the end of the first program's label as a user does, key by key. */
export async function typeIntoFirstLabel(page, text) {
  const label = await page.waitForSelector('input[aria-label="Program label"]');
  await label.click();
  await page.keyboard.press('End');
  await page.keyboard.type(text);
}

/** Whether the settings' usage statistics box is ticked; undefined while it is not shown. */
export const usageStatsSwitch = (page) =>
  page.evaluate(() => {
    const label = [...document.querySelectorAll('label')].find((l) => l.textContent.includes('usage statistics'));
    return label?.querySelector('input')?.checked;
  });

/** The text of the notice that a save failed, once it names its file too; null while none shows. */
export const saveFailureNotice = (page) =>
  page.evaluate(() => {
    const text = document.querySelector('[role="alert"]')?.textContent ?? '';
    return text.includes('File: ') ? text : null;
  });

/** Waits for the application to end by itself, and fails unless it ended cleanly. */
export async function endedCleanly(app) {
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.child.output);
}

const HOST_CALL_MARK = 'e2e host call: ';

/**
 * Records from now on the page's calls to its host, read back with hostCalls: each command's
 * name, the text of a message box, and once the host has answered, the answer or the error. The
 * page looks the bridge's function up on each call, so the wrapper sees every later one. Gives
 * the names of the commands as the page calls them, a list that outlives the page (read it once
 * the application has ended).
 */
export async function recordHostCalls(page) {
  const names = [];
  page.on('console', (entry) => {
    if (entry.text().startsWith(HOST_CALL_MARK)) names.push(entry.text().slice(HOST_CALL_MARK.length));
  });
  await page.evaluate((mark) => {
    const ipc = window.__HOST_IPC__;
    const invoke = ipc.invoke.bind(ipc);
    window.__recordedHostCalls = [];
    ipc.invoke = (cmd, args) => {
      const call = { cmd, message: args?.message ?? null, answered: false };
      window.__recordedHostCalls.push(call);
      console.debug(`${mark}${cmd}`);
      const answer = invoke(cmd, args);
      answer.then(
        (value) => Object.assign(call, { answered: true, answer: value ?? null }),
        (error) => Object.assign(call, { answered: true, error: String(error) }),
      );
      return answer;
    };
  }, HOST_CALL_MARK);
  return names;
}

/** The recorded calls of one command, oldest first. */
export const hostCalls = (page, cmd) =>
  page.evaluate((wanted) => window.__recordedHostCalls.filter((call) => call.cmd === wanted), cmd);

/** The texts of the message boxes the page has asked for since recordHostCalls. */
export const messagesAsked = async (page) =>
  (await hostCalls(page, 'plugin:dialog|message')).map((call) => call.message);

/** Waits until the page has made a save since recordHostCalls and the host has answered every one. */
export async function allSavesAnswered(page) {
  return waitFor(
    async () => {
      const saves = await hostCalls(page, 'save_state');
      return saves.length > 0 && saves.every((call) => call.answered) && saves;
    },
    { what: 'the saves answered' },
  );
}
