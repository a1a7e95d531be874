// Reaches what the page cannot: the application's native windows (message boxes, file dialogs),
// driven through XTEST on the test display, as a user's keyboard would.
//
//   const answer = app.page.evaluate(() => ask());      // the page opens an OK/Cancel box
//   await pressInNativeDialog(/Corvel Dezuro/, 'Return'); // OK
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { useDisplay, waitFor } from './harness.mjs';

const run = promisify(execFile);

async function x11(tool, args) {
  const display = await useDisplay();
  const { stdout } = await run(tool, args, { env: { ...process.env, DISPLAY: display } });
  return stdout.trim();
}

const xdotool = (args) => x11('xdotool', args);

/** Ids of the visible windows whose title matches the pattern (xdotool's regular expression). */
export async function findWindows(titlePattern) {
  try {
    const out = await xdotool(['search', '--onlyvisible', '--name', titlePattern]);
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

/**
 * Focuses the native dialog and presses the keys, one after another: 'Return' answers a
 * message box with its default button (OK), 'Escape' with Cancel.
 */
export async function pressInNativeDialog(titlePattern, ...keys) {
  const id = await waitForNativeDialog(titlePattern);
  await xdotool(['windowfocus', '--sync', id]);
  for (const key of keys) await xdotool(['key', '--clearmodifiers', key]);
  return id;
}

/** Focuses the native dialog and types the text into its focused field (a file dialog's name). */
export async function typeInNativeDialog(titlePattern, text) {
  const id = await waitForNativeDialog(titlePattern);
  await xdotool(['windowfocus', '--sync', id]);
  await xdotool(['type', '--delay', '20', text]);
  return id;
}
