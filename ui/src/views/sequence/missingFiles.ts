import { invoke } from '../../host';
import type { ProgramEntry } from '../../store/records';
import type { BackgroundRun } from './backgroundRun';

/** Missing-file flags by program id; true when the program's file is not there. */
export type MissingFlags = ReadonlyMap<string, boolean>;

type ProgramPath = Pick<ProgramEntry, 'id' | 'path'>;

/**
 * True when both lists hold the same programs with the same paths in the same order: an edit of a
 * label, arguments, working folder or the administrator tick changes neither, so the files to
 * check are still the same and the flags of the last check still fit every row.
 */
export function sameProgramPaths(
  before: readonly ProgramPath[],
  after: readonly ProgramPath[],
): boolean {
  if (before === after) return true;
  if (before.length !== after.length) return false;
  return before.every(
    (program, i) => program.id === after[i]?.id && program.path === after[i]?.path,
  );
}

// A check that cannot be made is no reason to alarm the user: the file is taken to be there.
async function isMissing(path: string): Promise<boolean> {
  try {
    return (await invoke<unknown>('path_exists', { path })) === false;
  } catch {
    return false;
  }
}

/**
 * Asks the host about every program's file at once and hands `done` the complete flags when all
 * answers are in, unless the check was stopped (superseded by a newer one, or the view went) first.
 */
export function checkMissingFiles(
  programs: readonly ProgramPath[],
  done: (flags: MissingFlags) => void,
): BackgroundRun {
  let stopped = false;
  void Promise.all(programs.map((program) => isMissing(program.path))).then((missing) => {
    if (stopped) return;
    done(new Map(programs.map((program, i) => [program.id, missing[i] ?? false])));
  });
  return {
    stop: () => {
      stopped = true;
    },
  };
}

/** True when both hold the same flag for the same programs: nothing the rows show would change. */
export function sameFlags(before: MissingFlags, after: MissingFlags): boolean {
  if (before.size !== after.size) return false;
  for (const [id, missing] of after) if (before.get(id) !== missing) return false;
  return true;
}

/** How long edits that keep every path must pause before the files are checked again. */
export const CHECK_AFTER_EDITS_MS = 1000;

/**
 * Keeps the missing-file flags of the shown list up to date. A list with other programs or paths
 * is checked at once. An edit that keeps every path (a keystroke in a label, arguments or folder)
 * is checked too, since a file may have gone meanwhile, but only once the edits pause: asking the
 * host about thousands of files must not become part of every keystroke's work.
 */
export class MissingFileWatch {
  private run: BackgroundRun | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly done: (flags: MissingFlags) => void) {}

  /** The list holds other programs or paths: checked now. */
  filesChanged(programs: readonly ProgramPath[]): void {
    this.cancelWait();
    this.check(programs);
  }

  /** The list changed but every path is as it was: checked once no further edit comes for a while. */
  edited(programs: readonly ProgramPath[]): void {
    this.cancelWait();
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.check(programs);
    }, CHECK_AFTER_EDITS_MS);
  }

  /** The list is no longer shown: no check waits, and none under way reports. */
  stop(): void {
    this.cancelWait();
    this.run?.stop();
    this.run = null;
  }

  private check(programs: readonly ProgramPath[]): void {
    this.run?.stop();
    this.run = checkMissingFiles(programs, this.done);
  }

  private cancelWait(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }
}
