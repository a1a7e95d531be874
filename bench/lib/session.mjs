// Starts the application or the bare web view the way a user's desktop would, under Xvfb with a
// tray host, each start with fresh XDG folders and its DevTools port open, and ends every process
// it started.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { freePort, startXvfb } from '../../e2e/xserver.mjs';

const appDataFolder = 'com.tovrin.zenthraloader';

const started = new Set(); // children that lead their own process group
const folders = new Set();

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The promise's value, or a failure naming `what` when it takes longer than ms. */
export function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

function killGroup(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

/** Ends everything still running and removes the fresh homes. */
export function cleanupAll() {
  for (const child of started) killGroup(child);
  started.clear();
  for (const folder of folders) rmSync(folder, { recursive: true, force: true });
  folders.clear();
}
process.on('exit', cleanupAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    cleanupAll();
    process.exit(130);
  });
}

function startDetached(executable, args, options) {
  const child = spawn(executable, args, { detached: true, ...options });
  started.add(child);
  child.on('exit', () => started.delete(child));
  return child;
}

/** One X server for the whole run, on a display number it picks itself, with a tray host. */
export async function startDisplay() {
  const { name: display } = await startXvfb(startDetached);
  // A tray host, so the application's tray icon is really embedded as on a desktop.
  if (spawnSync('sh', ['-c', 'command -v trayer']).status === 0) {
    startDetached(
      'trayer',
      ['--edge', 'top', '--align', 'right', '--widthtype', 'pixel', '--width', '120'],
      {
        stdio: 'ignore',
        env: { ...process.env, DISPLAY: display },
      },
    );
  }
  return display;
}

/** A fresh home with its own XDG folders; savedState, when given, is seeded as profiles.json. */
export function freshHome(savedState) {
  const root = mkdtempSync(path.join(tmpdir(), 'corvel-bench-'));
  folders.add(root);
  const dirs = {};
  for (const name of ['home', 'data', 'config', 'cache', 'runtime']) {
    dirs[name] = path.join(root, name);
    mkdirSync(dirs[name], { recursive: true });
  }
  chmodSync(dirs.runtime, 0o700);
  if (savedState) {
    const appData = path.join(dirs.data, appDataFolder);
    mkdirSync(appData, { recursive: true });
    writeFileSync(path.join(appData, 'profiles.json'), JSON.stringify(savedState));
  }
  return { root, ...dirs };
}

/**
 * Starts an executable under the display with a fresh home and its DevTools port. Gives
 * { pid, port, startedAt (ms since the epoch, taken just before the spawn), output(), stop() }.
 */
export async function startProcess({ executable, args = [], display, savedState, env = {} }) {
  const dirs = freshHome(savedState);
  const port = await freePort();
  const environment = {
    ...process.env,
    DISPLAY: display,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    ...env,
  };
  const startedAt = Date.now();
  const child = startDetached(executable, args, {
    env: environment,
    cwd: dirs.home,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) =>
    child.on('exit', (code, signal) => resolve(code ?? signal)),
  );
  return {
    pid: child.pid,
    port,
    dirs,
    startedAt,
    exited,
    output: () => output,
    async stop() {
      killGroup(child);
      await exited;
      rmSync(dirs.root, { recursive: true, force: true });
      folders.delete(dirs.root);
    },
  };
}
