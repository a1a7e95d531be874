import { errorText, invoke, provideStateAtQuit, takeEarlyCall, type StateAtQuit } from '../host';

import {
  choiceField,
  delayField,
  flagField,
  isRecord,
  normalizeProfiles,
  noteRepeatedFields,
  noteUnknownFields,
  ownField,
  reportCleaning,
  textField,
  type CleaningNotes,
} from './cleanRecords';
import { cleaningSummary } from './cleaningSummary';
import {
  createDefaultProfile,
  SAVED_STATE_KEYS,
  savedStateOf,
  savedStateText,
  type AutostartMethod,
  type Theme,
} from './records';
import type {
  ChangedState,
  GetStore,
  LauncherFields,
  SavedStateActions,
  SetStore,
} from './storeTypes';
import { createSaveQueue } from './saveQueue';
import { changedOutsideText, tellAboutChangedState } from './changedStateNotice';
import { savedStateAtQuit } from './profileNameDraft';
import { showMessage } from './showMessage';

export interface LoadedState {
  fields: Partial<LauncherFields>;
  /** What had to be replaced or dropped to load it. */
  cleaned: CleaningNotes;
}

function isMethod(value: unknown): value is AutostartMethod {
  return value === 'registry' || value === 'task';
}

function isTheme(value: unknown): value is Theme {
  return value === 'phoenix' || value === 'rack';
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
  noteRepeatedFields(text, 'the saved state', cleaned);
  noteUnknownFields(data, SAVED_STATE_KEYS, 'the saved state', cleaned);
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
      theme: choiceField(field('theme'), isTheme, 'phoenix', 'theme', cleaned),
      installId: textField(field('installId'), '', 'installId', cleaned),
      // A damaged choice must never opt the user in: only a missing one takes the default.
      usageStatsEnabled:
        storedUsage == null ? true : flagField(storedUsage, false, 'usageStatsEnabled', cleaned),
    },
    cleaned,
  };
}

export function createSavedStateActions(set: SetStore, get: GetStore): SavedStateActions {
  const newSaveQueue = () =>
    createSaveQueue(
      () => savedStateText(savedStateOf(get())),
      (json) =>
        invoke('save_state', { json }).then(saveSucceeded, (error: unknown) => {
          saveFailed(error);
          throw error;
        }),
    );
  // Quit closes it for good; loading, which begins a page's life, starts a new one.
  let saves = newSaveQueue();
  /** Quit has asked for the state: the page tells and saves nothing more. */
  let quitting = false;

  /** Where the saved state lives, once the host has named it. */
  let statePath: string | null = null;
  let askingStatePath = false;

  function saveSucceeded(answer: unknown) {
    if (get().saveFailure) set({ saveFailure: null });
    // The file held a version this window never loaded or wrote; the host kept it before saving.
    if (typeof answer === 'string') showMessage(changedOutsideText(answer));
  }

  // The page keeps the change and the next save writes the whole state again; meanwhile the
  // window says that what it shows is not on disk.
  function saveFailed(error: unknown) {
    const reason = errorText(error);
    if (get().saveFailure?.reason !== reason) set({ saveFailure: { reason, path: statePath } });
    if (statePath !== null || askingStatePath) return;
    askingStatePath = true;
    invoke<string>('get_state_path', {}).then(
      (path) => {
        statePath = path;
        const failure = get().saveFailure;
        if (failure) set({ saveFailure: { ...failure, path } });
      },
      () => {
        askingStatePath = false;
      },
    );
  }

  /**
   * The state as Quit writes it, and whether the file holds it already (the host then writes it
   * only when the file has gone since); or null when nothing may be written: the page has not
   * loaded it yet, or the file holds a state the user has not yet been told about, which stays for
   * the next start to find and tell about. Loading may still finish while the application ends; it
   * then neither tells nor saves.
   */
  const takeStateAtQuit = (): StateAtQuit | null => {
    quitting = true;
    saves.close();
    if (!get().hydrated || get().changedState) return null;
    const json = savedStateText(savedStateAtQuit(get()));
    return { json, onDisk: saves.isWritten(json) };
  };

  /** Loading is over: the page may save from now on. */
  const finishLoading = (fields: Partial<LauncherFields>, asStored = false) => {
    set({ ...fields, hydrated: true });
    // The file holds what the window shows, whatever its spacing or key order.
    if (asStored) saves.markWritten(savedStateText(savedStateOf(get())));
  };

  const startWithDefaultProfile = (fields: Partial<LauncherFields> = {}) => {
    const profile = createDefaultProfile();
    finishLoading({ ...fields, profiles: [profile], activeProfileId: profile.id });
  };

  /** Asks the host to keep the file as it was; where it now is, or why it could not be kept. */
  const keepStateFile = async (command: 'set_aside_state' | 'keep_state_copy') => {
    try {
      const answer = await invoke<unknown>(command, {});
      return { keptAt: typeof answer === 'string' ? answer : null, keepFailure: null };
    } catch (error) {
      return { keptAt: null, keepFailure: errorText(error) };
    }
  };

  /**
   * The saves that follow loading replace the file, so a state that could not be loaded is copied
   * aside first; the page counts as loaded, and so may save, only once the host has answered. The
   * user's choices in it are unknown, so usage statistics stay off until the user switches them
   * on.
   */
  const startOverFrom = async (text: string | null, cause: string) => {
    const kept = await keepStateFile('set_aside_state');
    const changedState: ChangedState = { kind: 'unreadable', text, cause, ...kept };
    startWithDefaultProfile({ changedState, usageStatsEnabled: false });
  };

  return {
    hydrate: async () => {
      saves = newSaveQueue();
      quitting = false;
      provideStateAtQuit(takeStateAtQuit);
      let text: unknown;
      try {
        text = await (takeEarlyCall<string>('load_state') ?? invoke<string>('load_state', {}));
      } catch (error) {
        await startOverFrom(null, errorText(error));
        return;
      }
      if (typeof text !== 'string' || text.trim() === '') {
        startWithDefaultProfile();
        return;
      }
      let loaded: LoadedState;
      try {
        loaded = loadedFields(text);
      } catch (error) {
        await startOverFrom(text, errorText(error));
        return;
      }
      if (loaded.cleaned.length === 0) {
        finishLoading(loaded.fields, true);
        return;
      }
      // The first save would write the cleaned state over the file: the file as it was is kept
      // beside it first.
      reportCleaning('The saved state', loaded.cleaned);
      const kept = await keepStateFile('keep_state_copy');
      const cause = cleaningSummary(loaded.cleaned, 'past');
      finishLoading({ ...loaded.fields, changedState: { kind: 'cleaned', text, cause, ...kept } });
    },

    // Saves that a newer one overtakes before they are written are left out (see saveQueue).
    // Nothing replaces a saved state that loading could not take as it was before the user has
    // heard of it (and answered the offer of a copy): a start that ends first leaves the file for
    // the next start, which tells again.
    persist: () => (get().changedState ? Promise.resolve() : saves.save()),

    replaceAllProfiles: (records) => {
      const cleaned: CleaningNotes = [];
      const profiles = normalizeProfiles(records, cleaned);
      reportCleaning('The imported profiles', cleaned);
      set({ profiles, activeProfileId: profiles[0]?.id ?? null });
      void get().persist();
      void get().applyAutostartState();
    },

    tellAboutChangedState: async () => {
      if (!get().changedState || quitting) return;
      await tellAboutChangedState(set, get);
      // The saves held while the user was not yet told go out as one.
      if (!get().changedState) await saves.save();
    },
  };
}
