import { useEffect, useState } from 'react';
import type { ProgramEntry } from '../store/records';
import { checkMissingFiles, type MissingFlags } from './missingFiles';
import { loadProgramIcons, type ProgramIcon } from './programIcons';

// The store replaces a profile's program list only when the list changed, so the list's identity
// is what starts a new check: a new profile, an added, moved or removed program, every keystroke.

/** The latest completed missing-file check of the list; earlier flags stay until it completes. */
export function useMissingFiles(programs: readonly ProgramEntry[]): MissingFlags {
  const [flags, setFlags] = useState<MissingFlags>(() => new Map());
  useEffect(() => {
    const run = checkMissingFiles(programs, setFlags);
    return () => run.stop();
  }, [programs]);
  return flags;
}

/** The icons shown so far, by path; they arrive one by one. */
export function useProgramIcons(
  programs: readonly ProgramEntry[],
): ReadonlyMap<string, ProgramIcon> {
  const [icons, setIcons] = useState<ReadonlyMap<string, ProgramIcon>>(() => new Map());
  useEffect(() => {
    const run = loadProgramIcons(
      programs.map((program) => program.path),
      (arrived) => setIcons((shown) => new Map([...shown, ...arrived])),
    );
    return () => run.stop();
  }, [programs]);
  return icons;
}
