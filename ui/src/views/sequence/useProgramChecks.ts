import { useEffect, useState } from 'react';
import type { ProgramEntry } from '../../store/records';
import { MissingFileWatch, sameFlags, sameProgramPaths, type MissingFlags } from './missingFiles';
import { loadProgramIcons, type ProgramIcon } from './programIcons';

// The store replaces a profile's program list only when the list changed. The checks below look
// at the files, so they are given the list from `useProgramPaths`, which changes only when a
// program or a path changed (another profile, a program added, removed or moved); a keystroke in
// a label, arguments or working folder keeps the files as they were and starts no icon run,
// however many programs the profile holds. The missing-file check also follows such edits, but
// only once they pause.

/** The given list, or the earlier one as long as it names the same programs at the same paths. */
export function useProgramPaths(programs: readonly ProgramEntry[]): readonly ProgramEntry[] {
  const [files, setFiles] = useState(programs);
  const same = sameProgramPaths(files, programs);
  if (!same) setFiles(programs);
  return same ? files : programs;
}

/**
 * The latest completed missing-file check of the list; earlier flags stay until it completes.
 * `files` is the list from `useProgramPaths`, `programs` the list as it is now.
 */
export function useMissingFiles(
  files: readonly ProgramEntry[],
  programs: readonly ProgramEntry[],
): MissingFlags {
  const [flags, setFlags] = useState<MissingFlags>(() => new Map());
  // Flags that say what the rows already show change nothing, so the list is not drawn again.
  const [watch] = useState(
    () =>
      new MissingFileWatch((next) => setFlags((shown) => (sameFlags(shown, next) ? shown : next))),
  );
  useEffect(() => () => watch.stop(), [watch]);
  useEffect(() => watch.filesChanged(files), [watch, files]);
  useEffect(() => {
    if (programs !== files) watch.edited(programs);
  }, [watch, programs, files]);
  return flags;
}

// Icons arriving within this time are shown together: with thousands of programs, one redraw of
// the list for each icon would keep the page busy while the icons come in.
const ICON_BATCH_MS = 16;

/** The icons of the files shown so far, by path; they arrive one by one. */
export function useProgramIcons(files: readonly ProgramEntry[]): ReadonlyMap<string, ProgramIcon> {
  const [icons, setIcons] = useState<ReadonlyMap<string, ProgramIcon>>(() => new Map());
  useEffect(() => {
    let arrived = new Map<string, ProgramIcon>();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const showArrived = () => {
      timer = undefined;
      const batch = arrived;
      arrived = new Map();
      setIcons((shown) => new Map([...shown, ...batch]));
    };
    const run = loadProgramIcons(
      files.map((program) => program.path),
      (icons) => {
        for (const [path, icon] of icons) arrived.set(path, icon);
        timer ??= setTimeout(showArrived, ICON_BATCH_MS);
      },
    );
    return () => {
      run.stop();
      // What arrived before the stop is still shown, as it would have been at once.
      if (timer !== undefined) {
        clearTimeout(timer);
        showArrived();
      }
    };
  }, [files]);
  return icons;
}
