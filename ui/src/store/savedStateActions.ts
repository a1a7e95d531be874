import { errorText, invoke, takeEarlyCall } from '../host';

import {
  choiceField,
  delayField,
  flagField,
  isRecord,
  normalizeProfiles,
  ownField,
  reportCleaning,
  textField,
  type CleaningNotes,
} from './cleanRecords';
import {
  createDefaultProfile,
  savedStateOf,
  savedStateText,
  type AutostartMethod,
} from './records';
import type {
  GetStore,
  LauncherFields,
  SavedStateActions,
  SetStore,
  UnreadableState,
} from './storeTypes';
import { createSaveQueue } from './saveQueue';
import { offerUnreadableStateCopy } from './unreadableStateOffer';

export interface LoadedState {
  fields: Partial<LauncherFields>;
  /** What had to be replaced or dropped to load it. */
  cleaned: CleaningNotes;
}

function isMethod(value: unknown): value is AutostartMethod {
  return value === 'registry' || value === 'task';
}

/**
 * Takes a saved-state text apart, cleaning what it can. Throws when the text holds no state the
 * page can take its profiles from: not JSON, not an object, or a "profiles" that is no list.
 */
export function loadedFields(text: string): LoadedState {
  const data: unknown = JSON.parse(text);
  if (data === null) throw new TypeError('the saved state is null');
  if (!isRecord(data)) throw new TypeError('the saved state is not an object');
  const field = (key: string) => ownField(data, key);
  const stored = field('profiles') ?? [];
  if (!Array.isArray(stored)) throw new TypeError('"profiles" is not a list');

  const cleaned: CleaningNotes = [];
  const loaded = normalizeProfiles(stored, cleaned);
  const profiles = loaded.length > 0 ? loaded : [createDefaultProfile()];
  const storedActive = field('activeProfileId');
  const storedUsage = field('usageStatsEnabled');
  return {
    fields: {
      profiles,
      activeProfileId: textField(storedActive, profiles[0].id, 'activeProfileId', cleaned),
      autostartEnabled: flagField(field('autostartEnabled'), false, 'autostartEnabled', cleaned),
      autostartMethod: choiceField(
        field('autostartMethod'),
        isMethod,
        'registry',
        'autostartMethod',
        cleaned,
      ),
      interProfileDelaySeconds: delayField(
        field('interProfileDelaySeconds'),
        3,
        'interProfileDelaySeconds',
        cleaned,
      ),
      theme: field('theme') === 'rack' ? 'rack' : 'phoenix',
      installId: textField(field('installId'), '', 'installId', cleaned),
      // A damaged choice must never opt the user in: only a missing one takes the default.
      usageStatsEnabled:
        storedUsage == null ? true : flagField(storedUsage, false, 'usageStatsEnabled', cleaned),
      hydrated: true,
    },
    cleaned,
  };
}

export function createSavedStateActions(set: SetStore, get: GetStore): SavedStateActions {
  const startWithDefaultProfile = (unreadableState: UnreadableState | null) => {
    const profile = createDefaultProfile();
    set({ profiles: [profile], activeProfileId: profile.id, hydrated: true, unreadableState });
  };

  /**
   * The start-up saves that follow loading replace the file, so a state that could not be loaded
   * is moved aside first; the page counts as loaded, and so may save, only once the host has
   * answered.
   */
  const startOverFrom = async (text: string | null, cause: string) => {
    let keptAt: string | null = null;
    let keepFailure: string | null = null;
    try {
      const answer = await invoke<unknown>('set_aside_state', {});
      if (typeof answer === 'string') keptAt = answer;
    } catch (error) {
      keepFailure = errorText(error);
    }
    startWithDefaultProfile({ text, cause, keptAt, keepFailure });
  };

  const saves = createSaveQueue(
    () => savedStateText(savedStateOf(get())),
    (json) => invoke('save_state', { json }),
  );

  return {
    hydrate: async () => {
      let text: unknown;
      try {
        text = await (takeEarlyCall<string>('load_state') ?? invoke<string>('load_state', {}));
      } catch (error) {
        await startOverFrom(null, errorText(error));
        return;
      }
      if (typeof text !== 'string' || text.trim() === '') {
        startWithDefaultProfile(null);
        return;
      }
      let loaded: LoadedState;
      try {
        loaded = loadedFields(text);
      } catch (error) {
        await startOverFrom(text, errorText(error));
        return;
      }
      reportCleaning('The saved state', loaded.cleaned);
      set(loaded.fields);
    },

    // Saves that a newer one overtakes before they are written are left out (see saveQueue).
    persist: () => saves.save(),

    replaceAllProfiles: (records) => {
      const cleaned: CleaningNotes = [];
      const profiles = normalizeProfiles(records, cleaned);
      reportCleaning('The imported profiles', cleaned);
      set({ profiles, activeProfileId: profiles[0]?.id ?? null });
      void get().persist();
      void get().applyAutostartState();
    },

    offerUnreadableStateCopy: () => offerUnreadableStateCopy(set, get),
  };
}
