import type { Profile, ProgramEntry } from '../store/records';

export type RunStatus =
  | 'idle'
  | 'waiting-initial'
  | 'launching'
  | 'waiting-between'
  | 'done'
  | 'closing'
  | 'waiting-close-between'
  | 'closed';

/**
 * What the runner publishes after every step, for the views to show. It names the run's own
 * profile and list, so the bar and the rows show the run as it is, whatever list is on screen.
 */
export interface RunState {
  status: RunStatus;
  /** Position in `programs` of the program concerned; null when none is. */
  activeProgramIndex: number | null;
  /** Seconds left in the running countdown; null outside countdowns. */
  secondsRemaining: number | null;
  paused: boolean;
  /** Failure text by program id for the current run; a copy, never the runner's own map. */
  failed: Readonly<Record<string, string>>;
  /**
   * The profile whose rows stand for the run's programs; null when no row does (nothing has run,
   * or the run closes launches that no profile holds any more).
   */
  profileId: string | null;
  /** The programs the run works through, as they were when it started. */
  programs: readonly RunnerProgram[];
}

export const LAUNCH_STATUSES: readonly RunStatus[] = [
  'waiting-initial',
  'launching',
  'waiting-between',
];
export const CLOSE_STATUSES: readonly RunStatus[] = ['closing', 'waiting-close-between'];
export const COUNTDOWN_STATUSES: readonly RunStatus[] = [
  'waiting-initial',
  'waiting-between',
  'waiting-close-between',
];
export const RESTING_STATUSES: readonly RunStatus[] = ['idle', 'done', 'closed'];

export const IDLE_RUN_STATE: RunState = Object.freeze({
  status: 'idle',
  activeProgramIndex: null,
  secondsRemaining: null,
  paused: false,
  failed: Object.freeze(failureRecord(new Map())),
  profileId: null,
  programs: Object.freeze([]),
});

/**
 * A plain record of failures by program id. It has no prototype, so an id such as "constructor"
 * or "__proto__" (ids of imported files are taken as they are) reads and counts like any other.
 */
export function failureRecord(failed: ReadonlyMap<string, string>): Record<string, string> {
  const record: Record<string, string> = Object.create(null);
  for (const [id, text] of failed) record[id] = text;
  return record;
}

/** A program as the store keeps it. */
export type RunnerProgram = ProgramEntry;

/**
 * Whether two entries stand for the same program. The path counts as well as the id: an id that
 * comes back from an imported file with another path names another program.
 */
export function isSameProgram(a: RunnerProgram, b: RunnerProgram): boolean {
  return a.id === b.id && a.path === b.path;
}

/** The fields of a profile that a run reads. */
export type RunnerProfile = Pick<
  Profile,
  'id' | 'name' | 'initialDelaySeconds' | 'interDelaySeconds'
> & {
  programs: readonly RunnerProgram[];
};
