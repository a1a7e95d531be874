import type { ProfileNameDraft } from './profileNameDraft';
import type { AutostartMethod, SavedState, Theme } from './records';

/**
 * A saved state that loading could not take as it was stored, and where the file as it was is
 * kept: one that could not be read at all and was replaced by a default profile, or one that was
 * loaded with some of its values changed or left out.
 */
export interface ChangedState {
  kind: 'unreadable' | 'cleaned';
  /** The text as loaded; null when the host could not read the file at all. */
  text: string | null;
  /** Why it could not be read, or what loading changed, in words for the user. */
  cause: string;
  /** The file in the data folder that now holds it; null when it could not be kept there. */
  keptAt: string | null;
  /** Why it could not be kept, when the host refused. */
  keepFailure: string | null;
}

/** Why the newest save did not reach the disk, and the file it was for. */
export interface SaveFailure {
  reason: string;
  /** Null until the host has named the file. */
  path: string | null;
}

export interface AddProgramsResult {
  added: number;
  skipped: number;
  duplicates: number;
}

export type MoveDirection = 'up' | 'down';

export interface LauncherFields extends SavedState {
  hydrated: boolean;
  updateLatest: string | null;
  updateAsk: boolean;
  changedState: ChangedState | null;
  saveFailure: SaveFailure | null;
  profileNameDraft: ProfileNameDraft | null;
}

export interface SavedStateActions {
  hydrate: () => Promise<void>;
  persist: () => Promise<void>;
  replaceAllProfiles: (records: unknown[]) => void;
  tellAboutChangedState: () => Promise<void>;
}

export interface ProfileActions {
  addProfile: () => void;
  renameProfile: (profileId: string, name: string) => void;
  /** Starts or goes on with typing a profile's name; nothing is saved until the edit ends. */
  draftProfileName: (profileId: string, text: string) => void;
  /** Ends the edit: keep renames the profile unless the name would be blank. */
  endProfileNameDraft: (keep: boolean) => void;
  deleteProfile: (profileId: string) => void;
  duplicateProfile: (profileId: string) => void;
  setActiveProfile: (profileId: string) => void;
  setInitialDelay: (profileId: string, seconds: number) => void;
  setInterDelay: (profileId: string, seconds: number) => void;
  setInterProfileDelay: (seconds: number) => void;
  setTheme: (theme: Theme) => void;
  setProfileAutoBoot: (profileId: string, autoBoot: boolean) => Promise<void>;
}

export interface ProgramActions {
  addProgramPaths: (profileId: string, paths: readonly string[]) => AddProgramsResult;
  removeProgram: (profileId: string, programId: string) => void;
  moveProgram: (profileId: string, programId: string, direction: MoveDirection) => void;
  reorderPrograms: (profileId: string, programIds: readonly string[]) => void;
  renameProgram: (profileId: string, programId: string, label: string) => void;
  updateProgramArgs: (profileId: string, programId: string, args: string) => void;
  updateProgramCwd: (profileId: string, programId: string, cwd: string) => void;
  setProgramAdmin: (profileId: string, programId: string, runAsAdmin: boolean) => void;
}

export interface BackgroundServices {
  applyAutostartState: () => Promise<void>;
  setAutostartMethod: (method: AutostartMethod) => Promise<void>;
  syncAutostartStatus: () => Promise<void>;
  startUpdateChecks: () => void;
  startUsageStats: () => void;
  setUsageStatsEnabled: (enabled: boolean) => void;
}

export type LauncherStore = LauncherFields &
  SavedStateActions &
  ProfileActions &
  ProgramActions &
  BackgroundServices;

export type SetStore = (
  update: Partial<LauncherStore> | ((state: LauncherStore) => Partial<LauncherStore>),
) => void;
export type GetStore = () => LauncherStore;
