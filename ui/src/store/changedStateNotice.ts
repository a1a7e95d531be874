import { ask, errorText, invoke, message, save } from '../host';

import type { ChangedState, GetStore, SetStore } from './storeTypes';

export const UNREADABLE_COPY_NAME = 'profiles-unreadable.json';
export const ORIGINAL_COPY_NAME = 'profiles-original.json';
const JSON_FILTERS = [{ name: 'JSON', extensions: ['json'] }];

function whatHappened(changed: ChangedState): string {
  if (changed.kind === 'cleaned') {
    return `Some of your saved profiles could not be loaded exactly as they were stored: ${changed.cause}`;
  }
  return (
    'Your saved profiles could not be read and were replaced by a default profile.\n\n' +
    `Reason: ${changed.cause}`
  );
}

const keptAsText = (changed: ChangedState) =>
  changed.kind === 'cleaned'
    ? 'The file as it was is kept as:'
    : 'The unreadable file was kept as:';

const copyQuestion = (changed: ChangedState) =>
  changed.kind === 'cleaned'
    ? 'Save a copy of the file as it was?'
    : 'Save a copy of the unreadable file?';

/** What the user is told once a save has met, and kept, a version of the file from outside. */
export function changedOutsideText(keptAt: string): string {
  return (
    'Your saved profiles had been changed outside Corvel Dezuro since this window loaded or ' +
    'saved them. That version is kept as:\n' +
    `${keptAt}\n\n` +
    'The profiles as this window shows them were saved in its place.'
  );
}

/**
 * Says it once, and counts as told only once the user has closed the box: until then nothing
 * replaces the file, so an application ended while the box shows finds it again at its next
 * start. A box that cannot be shown at all says nothing that waiting would change.
 */
async function tellOnce(text: string): Promise<void> {
  await message(text).catch(() => undefined);
}

/**
 * Tells the user once that loading replaced or changed the saved profiles, and where the file as
 * it was is kept. Only when the host could not keep it in the data folder is a copy of the text
 * offered; until the user has answered, no save replaces the file (see persist), so a copy that
 * could not be written is offered again.
 */
export async function tellAboutChangedState(set: SetStore, get: GetStore): Promise<void> {
  const changed = get().changedState;
  if (!changed) return;
  if (changed.keptAt !== null) {
    await tellOnce(`${whatHappened(changed)}\n\n${keptAsText(changed)}\n${changed.keptAt}`);
    set({ changedState: null });
    return;
  }
  if (changed.text === null) {
    // The host refuses to save over a file it can neither read nor keep.
    await tellOnce(
      'Your saved profiles could not be read, so the window shows a default profile.\n\n' +
        `Reason: ${changed.cause}\n\n` +
        'The file is left as it is: nothing is saved over it until it can be read and a copy ' +
        'of it kept.',
    );
    set({ changedState: null });
    return;
  }
  const told =
    whatHappened(changed) +
    (changed.keepFailure === null ? '' : `\n\nIt could not be kept: ${changed.keepFailure}`);
  const json = changed.text;
  let question = `${told}\n\n${copyQuestion(changed)}`;
  for (;;) {
    let path: string | null = null;
    try {
      if (await ask(question, { kind: 'warning' })) {
        const defaultPath = changed.kind === 'cleaned' ? ORIGINAL_COPY_NAME : UNREADABLE_COPY_NAME;
        path = await save({ defaultPath, filters: JSON_FILTERS });
      }
    } catch {
      // The box or the dialog could not be shown: the offer stays open.
      return;
    }
    if (!path) break;
    try {
      await invoke('export_profiles', { path, json });
      break;
    } catch (error) {
      question = `Could not export profiles: ${errorText(error)}\n\n${copyQuestion(changed)}`;
    }
  }
  set({ changedState: null });
}
