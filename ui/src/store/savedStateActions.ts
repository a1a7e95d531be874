import { errorText, invoke, takeEarlyCall } from '../host';

import {
  createDefaultProfile,
  fieldOf,
  normalizeProfile,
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

/** Takes a saved-state text apart; throws when it cannot be used. */
export function loadedFields(text: string): Partial<LauncherFields> {
  const data: unknown = JSON.parse(text);
  const field = (key: string) => fieldOf(data, key, 'the saved state');
  const stored = field('profiles') ?? [];
  if (!Array.isArray(stored)) throw new TypeError('"profiles" is not a list');
  const loaded = stored.map(normalizeProfile);
  const profiles = loaded.length > 0 ? loaded : [createDefaultProfile()];
  return {
    profiles,
    activeProfileId: (field('activeProfileId') ?? profiles[0]?.id ?? null) as string | null,
    autostartEnabled: (field('autostartEnabled') ?? false) as boolean,
    autostartMethod: (field('autostartMethod') ?? 'registry') as AutostartMethod,
    interProfileDelaySeconds: (field('interProfileDelaySeconds') ?? 3) as number,
    theme: field('theme') === 'rack' ? 'rack' : 'phoenix',
    installId: (field('installId') ?? '') as string,
    usageStatsEnabled: (field('usageStatsEnabled') ?? true) as boolean,
    hydrated: true,
  };
}

export function createSavedStateActions(set: SetStore, get: GetStore): SavedStateActions {
  const startWithDefaultProfile = (unreadableState: UnreadableState | null) => {
    const profile = createDefaultProfile();
    set({ profiles: [profile], activeProfileId: profile.id, hydrated: true, unreadableState });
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
        startWithDefaultProfile({ text: null, cause: errorText(error) });
        return;
      }
      if (typeof text !== 'string' || text.trim() === '') {
        startWithDefaultProfile(null);
        return;
      }
      let fields: Partial<LauncherFields>;
      try {
        fields = loadedFields(text);
      } catch (error) {
        // The start-up saves that follow replace the file, so the text is
        // kept here until the user has been offered a copy of it.
        startWithDefaultProfile({ text, cause: errorText(error) });
        return;
      }
      set(fields);
    },

    // Saves that a newer one overtakes before they are written are left out (see saveQueue).
    persist: () => saves.save(),

    replaceAllProfiles: (records) => {
      const profiles = records.map(normalizeProfile);
      set({ profiles, activeProfileId: profiles[0]?.id ?? null });
      void get().persist();
      void get().applyAutostartState();
    },

    offerUnreadableStateCopy: () => offerUnreadableStateCopy(set, get),
  };
}
