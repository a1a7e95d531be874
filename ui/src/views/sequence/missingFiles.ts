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
