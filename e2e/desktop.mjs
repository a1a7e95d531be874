// Reaches what the page cannot: the application's native windows (message boxes, file dialogs),
// its tray icon, the desktop clipboard and the picture of the whole display, driven through XTEST
// on the test display, as a user's keyboard and mouse would.
//
//   const answer = app.page.evaluate(() => ask());      // the page opens an OK/Cancel box
//   await pressInNativeDialog(/Corvel Dezuro/, 'Return'); // OK
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { allSavesAnswered, messagesAsked, sleep, useDisplay, waitFor } from './harness.mjs';

const run = promisify(execFile);

async function x11(tool, args) {
  const display = await useDisplay();
  const { stdout } = await run(tool, args, { env: { ...process.env, DISPLAY: display } });
  return stdout.trim();
}

/** Runs xdotool on the test display and gives what it printed. */
export const xdotool = (...args) => x11('xdotool', args);

/** The whole test display as an xwd image, taken from outside the application. */
export async function screenOfDisplay() {
  const display = await useDisplay();
  const { stdout } = await run('xwd', ['-root', '-silent'], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'buffer',
    maxBuffer: 64 * 1024 * 1024,
  });
  return stdout;
}

/** The lines of `xwininfo -root -tree`: every window of the display with its name and size. */
export async function windowTree() {
  return (await x11('xwininfo', ['-root', '-tree'])).split('\n');
}

/**
 * Puts the files on the desktop clipboard as a file manager's copy does: xclip owns the selection
 * for as long as it runs. Gives the xclip process, for the test to end.
 */
export async function offerFilesOnClipboard(files) {
  const owner = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-t', 'text/uri-list', '-i'], {
    env: { ...process.env, DISPLAY: await useDisplay() },
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  owner.stdin.end(files.map((file) => pathToFileURL(file).href).join('\r\n') + '\r\n');
  return owner;
}

/** Ids of the visible windows whose title matches the pattern (xdotool's regular expression). */
export async function findWindows(titlePattern) {
  try {
    const out = await xdotool('search', '--onlyvisible', '--name', titlePattern);
    return out ? out.split('\n') : [];
  } catch {
    return []; // xdotool ends with status 1 when nothing matches
  }
}

/** True when the window is a dialog of another window (a message box, a file dialog). */
async function isDialog(id) {
  const property = await x11('xprop', ['-id', id, 'WM_TRANSIENT_FOR']).catch(() => '');
  return /window id #/.test(property);
}

/** Waits for a native dialog whose title matches, and gives its window id. */
export async function waitForNativeDialog(titlePattern = '.', { timeoutMs = 15000 } = {}) {
  return waitFor(
    async () => {
      for (const id of await findWindows(titlePattern)) if (await isDialog(id)) return id;
      return null;
    },
    { timeoutMs, what: `a native dialog titled ${titlePattern}` },
  );
}

/** True while a native dialog whose title matches is shown. */
export async function nativeDialogShown(titlePattern = '.') {
  for (const id of await findWindows(titlePattern)) if (await isDialog(id)) return true;
  return false;
}

// Long enough for a box that the page asked for to be on the screen.
const BOX_BOUND_MS = 1500;

/**
 * Fails if the page asked for a message box beyond those in `told` since recordHostCalls, or one
 * whose title matches shows, a generous while after the host answered the page's last save.
 */
export async function nothingMoreTold(page, titlePattern, told = []) {
  await allSavesAnswered(page);
  await sleep(BOX_BOUND_MS);
  assert.deepEqual(await messagesAsked(page), told);
  assert.equal(await nativeDialogShown(titlePattern), false);
}

/**
 * Focuses the native dialog and presses the keys, one after another: 'Return' answers a
 * message box with its default button (OK), 'Escape' with Cancel.
 */
export async function pressInNativeDialog(titlePattern, ...keys) {
  const id = await waitForNativeDialog(titlePattern);
  await xdotool('windowfocus', '--sync', id);
  for (const key of keys) await xdotool('key', '--clearmodifiers', key);
  return id;
}

/** Focuses the native dialog and types the text into its focused field (a file dialog's name). */
export async function typeInNativeDialog(titlePattern, text) {
  const id = await waitForNativeDialog(titlePattern);
  await xdotool('windowfocus', '--sync', id);
  await xdotool('type', '--delay', '20', text);
  return id;
}

/** Chooses the file in the native file dialog of this title ("Open", "Save As") as a user types it. */
export async function chooseInFileDialog(title, file) {
  const pattern = `^${title}$`;
  await pressInNativeDialog(pattern, 'ctrl+a');
  await typeInNativeDialog(pattern, file);
  await pressInNativeDialog(pattern, 'Return');
  // A completion list may take the first Return.
  await sleep(500);
  if (await nativeDialogShown(pattern)) await pressInNativeDialog(pattern, 'Return');
  await waitFor(async () => !(await nativeDialogShown(pattern)), { what: `"${title}" to close` });
}

/**
 * Starts a system tray host (trayer) on the test display, so that applications started after it
 * put their tray icon there. Gives a function that ends it.
 */
export async function startTrayHost({ width = 64 } = {}) {
  const display = await useDisplay();
  const size = ['--widthtype', 'pixel', '--width', String(width), '--height', '24'];
  const tray = spawn('trayer', ['--edge', 'top', '--align', 'right', ...size], {
    env: { ...process.env, DISPLAY: display },
    stdio: 'ignore',
    detached: true,
  });
  const end = () => {
    try {
      process.kill(-tray.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  };
  process.on('exit', end);
  await waitFor(async () => (await findWindows('^panel$')).length > 0, { what: 'the tray host' });
  return end;
}

/** The window id of an application's icon embedded in the tray host (22 × 22, named after it). */
export async function findTrayIcon(name) {
  return waitFor(
    async () => {
      const tree = await x11('xwininfo', ['-root', '-tree']);
      const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      return new RegExp(`(0x[0-9a-f]+) "${escaped}": \\([^)]*\\)\\s+22x22\\+`).exec(tree)?.[1] ?? null;
    },
    { what: `the tray icon of ${name}` },
  );
}

/** Ids of the top-level windows of the display that are mapped and viewable. */
async function viewableTopLevelWindows() {
  const tree = await x11('xwininfo', ['-root', '-children']);
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((match) => match[1]);
  const viewable = [];
  for (const id of ids) {
    const info = await x11('xwininfo', ['-id', id]).catch(() => '');
    if (info.includes('Map State: IsViewable')) viewable.push(id);
  }
  return viewable;
}

/**
 * Opens the tray icon's menu with the right mouse button and chooses the item at the given
 * position (from 1) with the keyboard, as a user would.
 */
export async function chooseTrayMenuItem(name, position) {
  const icon = await findTrayIcon(name);
  const before = new Set(await viewableTopLevelWindows());
  const menuShown = async () => (await viewableTopLevelWindows()).some((id) => !before.has(id));
  // A click that comes while the menu chosen a moment ago still holds the pointer opens nothing,
  // so the click is given again until the menu shows.
  await waitFor(
    async () => {
      await xdotool('mousemove', '--window', icon, '11', '11', 'click', '3');
      return waitFor(menuShown, { timeoutMs: 3000, what: 'the tray menu' }).catch(() => false);
    },
    { what: 'the tray menu' },
  );
  await xdotool('key', ...Array(position).fill('Down'), 'Return');
}
