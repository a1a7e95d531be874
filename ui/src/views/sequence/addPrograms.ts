import { invoke, open } from '../../host';
import { useLauncherStore } from '../../store/launcherStore';
import { showMessage } from '../../store/showMessage';
import type { AddProgramsResult } from '../../store/storeTypes';

export const ALREADY_QUEUED_TEXT = 'Already in this sequence — nothing added.';
export const NOT_PROGRAMS_TEXT =
  'None of those files are program shortcuts or executables (.exe, .bat, .cmd, .lnk).';
export const EMPTY_CLIPBOARD_TEXT =
  'No files on the clipboard — copy a shortcut or .exe in File Explorer first (Ctrl+C), then try again.';

/** Tells the user what became of the files given: a box only when nothing at all was added. */
export function reportAddResult({ added, skipped, duplicates }: AddProgramsResult): void {
  if (added === 0) {
    if (duplicates > 0 && skipped === 0) showMessage(ALREADY_QUEUED_TEXT);
    else if (skipped > 0) showMessage(NOT_PROGRAMS_TEXT);
    return;
  }
  if (skipped === 0 && duplicates === 0) return;
  const parts = [`added ${added}`];
  if (duplicates > 0) parts.push(`skipped ${duplicates} already in this sequence`);
  if (skipped > 0) parts.push(`skipped ${skipped} unsupported file(s)`);
  console.info(`Corvel Dezuro: ${parts.join(', ')}`);
}

export function addPaths(profileId: string, paths: readonly string[]): void {
  reportAddResult(useLauncherStore.getState().addProgramPaths(profileId, paths));
}

/** "Paste": the file list that File Explorer's copy left on the clipboard. */
export async function pasteFromClipboard(profileId: string): Promise<void> {
  let paths: unknown;
  try {
    paths = await invoke<unknown>('read_clipboard_files');
  } catch (error) {
    showMessage(`Could not read the clipboard: ${String(error)}`);
    return;
  }
  if (!Array.isArray(paths) || paths.length === 0) {
    showMessage(EMPTY_CLIPBOARD_TEXT);
    return;
  }
  addPaths(profileId, paths.map(String));
}

/** "Add program": files chosen in the file-open dialog. */
export async function browseForPrograms(profileId: string): Promise<void> {
  const chosen = await open({
    multiple: true,
    filters: [{ name: 'Executable', extensions: ['exe', 'bat', 'cmd', 'lnk'] }],
  }).catch(() => null);
  if (chosen === null || chosen === undefined) return;
  addPaths(profileId, Array.isArray(chosen) ? chosen : [chosen]);
}
