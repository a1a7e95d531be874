export type AutostartMethod = 'registry' | 'task';
export type Theme = 'phoenix' | 'rack';

export interface ProgramEntry {
  id: string;
  label: string;
  path: string;
  args: string;
  /** The empty text means no working folder. */
  cwd: string;
  runAsAdmin: boolean;
}

export interface Profile {
  id: string;
  name: string;
  initialDelaySeconds: number;
  interDelaySeconds: number;
  autoBoot: boolean;
  programs: ProgramEntry[];
}

export interface SavedState {
  profiles: Profile[];
  activeProfileId: string | null;
  autostartEnabled: boolean;
  autostartMethod: AutostartMethod;
  interProfileDelaySeconds: number;
  theme: Theme;
  installId: string;
  usageStatsEnabled: boolean;
}

export const DEFAULT_PROFILE_NAME = 'Shack Startup';
export const DEFAULT_INITIAL_DELAY_SECONDS = 20;
export const DEFAULT_INTER_DELAY_SECONDS = 5;

export function makeId(): string {
  return Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
}

export function makeInstallId(): string {
  return makeId() + makeId();
}

export function createDefaultProfile(): Profile {
  return {
    id: makeId(),
    name: DEFAULT_PROFILE_NAME,
    initialDelaySeconds: DEFAULT_INITIAL_DELAY_SECONDS,
    interDelaySeconds: DEFAULT_INTER_DELAY_SECONDS,
    autoBoot: false,
    programs: [],
  };
}

// Objects are rebuilt key by key so the written text follows the record's
// key order even when a stored record brought its keys in another order.
function programForFile(program: ProgramEntry): ProgramEntry {
  return {
    id: program.id,
    label: program.label,
    path: program.path,
    args: program.args,
    cwd: program.cwd,
    runAsAdmin: program.runAsAdmin,
  };
}

function profileForFile(profile: Profile): Profile {
  return {
    id: profile.id,
    name: profile.name,
    initialDelaySeconds: profile.initialDelaySeconds,
    interDelaySeconds: profile.interDelaySeconds,
    autoBoot: profile.autoBoot,
    programs: profile.programs.map(programForFile),
  };
}

/** A program's fields, in the order the file keeps them. */
export const PROGRAM_KEYS = [
  'id',
  'label',
  'path',
  'args',
  'cwd',
  'runAsAdmin',
] as const satisfies readonly (keyof ProgramEntry)[];

/** A profile's fields, in the order the file keeps them. */
export const PROFILE_KEYS = [
  'id',
  'name',
  'initialDelaySeconds',
  'interDelaySeconds',
  'autoBoot',
  'programs',
] as const satisfies readonly (keyof Profile)[];

/** The saved state's fields, in the order the file keeps them. */
export const SAVED_STATE_KEYS = [
  'profiles',
  'activeProfileId',
  'autostartEnabled',
  'autostartMethod',
  'interProfileDelaySeconds',
  'theme',
  'installId',
  'usageStatsEnabled',
] as const satisfies readonly (keyof SavedState)[];

/** The saved-state fields of a record that holds them (the store does), in the file's order. */
export function savedStateOf(source: SavedState): SavedState {
  const state: Record<string, unknown> = {};
  for (const key of SAVED_STATE_KEYS) state[key] = source[key];
  return state as unknown as SavedState;
}

/** The compact text kept as the saved state. */
export function savedStateText(state: SavedState): string {
  return JSON.stringify({ ...savedStateOf(state), profiles: state.profiles.map(profileForFile) });
}

/** The indented text of a profile export file. */
export function profileExportText(profiles: readonly Profile[]): string {
  return JSON.stringify(profiles.map(profileForFile), null, 2);
}
