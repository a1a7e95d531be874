import { ask, errorText, invoke, open, save } from '../host';
import { showMessage } from './showMessage';

import { useLauncherStore } from './launcherStore';
import {
  normalizeProfiles,
  noteRepeatedFields,
  reportCleaning,
  type CleaningNotes,
} from './cleanRecords';
import { cleaningSummary } from './cleaningSummary';
import { profileExportText } from './records';

export const EXPORT_FILE_NAME = 'corvel-loader-profiles.json';
const JSON_FILTERS = [{ name: 'JSON', extensions: ['json'] }];

/** The link "Export profiles": writes the profiles as they stood when it was pressed. */
export async function exportProfiles(): Promise<void> {
  const json = profileExportText(useLauncherStore.getState().profiles);
  const path = await save({ defaultPath: EXPORT_FILE_NAME, filters: JSON_FILTERS });
  if (!path) return;
  try {
    await invoke('export_profiles', { path, json });
  } catch (error) {
    showMessage(`Could not export profiles: ${errorText(error)}`);
  }
}

async function readProfileFile(path: string): Promise<{ text: string; value: unknown }> {
  const text = await invoke<string>('import_profiles', { path });
  return { text, value: JSON.parse(text) as unknown };
}

/** The link "Import profiles": replaces every profile by those of a chosen file, once confirmed. */
export async function importProfiles(): Promise<void> {
  const chosen = await open({ multiple: false, filters: JSON_FILTERS });
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  if (!path) return;
  try {
    const { text, value } = await readProfileFile(path);
    // Entries that are no profile at all do not count, so the question names what will arrive.
    const cleaned: CleaningNotes = [];
    noteRepeatedFields(text, 'the import file', cleaned);
    const profiles = Array.isArray(value) ? normalizeProfiles(value, cleaned) : [];
    if (profiles.length === 0) {
      showMessage("That file doesn't contain any profiles.");
      return;
    }
    // The user decides knowing what of the file will not arrive.
    const leftOut = cleaningSummary(cleaned, 'future');
    const confirmed = await ask(
      `Import ${profiles.length} profile(s)? This replaces your current profiles — export first if you want to keep them.` +
        (leftOut ? `\n\nNot everything in this file can be used: ${leftOut}` : ''),
    );
    if (!confirmed) return;
    reportCleaning('The imported profiles', cleaned);
    useLauncherStore.getState().replaceAllProfiles(profiles);
  } catch (error) {
    showMessage(`Could not import profiles: ${errorText(error)}`);
  }
}
