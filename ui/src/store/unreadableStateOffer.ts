import { ask, errorText, invoke, save } from '../host';
import { showMessage } from './showMessage';

import type { GetStore, SetStore } from './storeTypes';

export const UNREADABLE_COPY_NAME = 'profiles-unreadable.json';
const JSON_FILTERS = [{ name: 'JSON', extensions: ['json'] }];

function replacedText(cause: string): string {
  return (
    'Your saved profiles could not be read and were replaced by a default profile.\n\n' +
    `Reason: ${cause}`
  );
}

/**
 * Tells the user once that the saved profiles were replaced, and where the old file was kept.
 * Only when the host could not keep it in the data folder is a copy of the text offered, since
 * by now the saves made since start have replaced the file and the text lives only in memory.
 */
export async function offerUnreadableStateCopy(set: SetStore, get: GetStore): Promise<void> {
  const kept = get().unreadableState;
  if (!kept) return;
  if (kept.keptAt !== null) {
    set({ unreadableState: null });
    showMessage(`${replacedText(kept.cause)}\n\nThe unreadable file was kept as:\n${kept.keptAt}`);
    return;
  }
  const told =
    replacedText(kept.cause) +
    (kept.keepFailure === null ? '' : `\n\nIt could not be kept: ${kept.keepFailure}`);
  if (kept.text === null) {
    set({ unreadableState: null });
    showMessage(told);
    return;
  }
  const json = kept.text;
  let path: string | null = null;
  try {
    if (await ask(`${told}\n\nSave a copy of the unreadable file?`, { kind: 'warning' })) {
      path = await save({ defaultPath: UNREADABLE_COPY_NAME, filters: JSON_FILTERS });
    }
  } catch {
    // The box or the dialog could not be shown: the offer stays open.
    return;
  }
  if (path) {
    try {
      await invoke('export_profiles', { path, json });
    } catch (error) {
      // Kept in memory, so a later offer can still write the copy.
      showMessage(`Could not export profiles: ${errorText(error)}`);
      return;
    }
  }
  set({ unreadableState: null });
}
