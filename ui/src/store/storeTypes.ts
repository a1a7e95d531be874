import type { AutostartMethod, SavedState, Theme } from './records';

/** A saved state that could not be loaded, and where its text was kept. */
export interface UnreadableState {
  /** The text as loaded; null when the host could not read the file at all. */
  text: string | null;
  cause: string;
  /** The file in the data folder that now holds it; null when it could not be kept there. */
  keptAt: string | null;
  /** Why it could not be kept, when the host refused. */
  keepFailure: string | null;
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
  unreadableState: UnreadableState | null;
}

export interface SavedStateActions {
  hydrate: () => Promise<void>;
  persist: () => Promise<void>;
  replaceAllProfiles: (records: unknown[]) => void;
  offerUnreadableStateCopy: () => Promise<void>;
}

export interface ProfileActions {
  addProfile: () => void;
  renameProfile: (profileId: string, name: string) => void;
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
