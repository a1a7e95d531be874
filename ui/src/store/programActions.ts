import { makeId, type Profile, type ProgramEntry } from './records';
import { replaceById } from './replaceById';
import type { AddProgramsResult, GetStore, ProgramActions, SetStore } from './storeTypes';

const SUPPORTED_EXTENSION = /\.(exe|bat|cmd|lnk)$/i;

export function isSupportedProgramPath(path: string): boolean {
  return SUPPORTED_EXTENSION.test(path);
}

/** The file name after the last slash or backslash, without its program extension. */
export function labelFromPath(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/')) + 1);
  return name.replace(SUPPORTED_EXTENSION, '');
}

function programFromPath(path: string): ProgramEntry {
  return { id: makeId(), label: labelFromPath(path), path, args: '', cwd: '', runAsAdmin: false };
}

/** Splits the given paths into new programs and the counts the list reports. */
export function programsToAdd(
  existing: readonly ProgramEntry[],
  paths: readonly string[],
): { programs: ProgramEntry[]; result: AddProgramsResult } {
  const known = new Set(existing.map((program) => program.path.toLowerCase()));
  const programs: ProgramEntry[] = [];
  let skipped = 0;
  let duplicates = 0;
  for (const path of paths) {
    if (!isSupportedProgramPath(path)) {
      skipped += 1;
      continue;
    }
    const key = path.toLowerCase();
    if (known.has(key)) {
      duplicates += 1;
      continue;
    }
    known.add(key);
    programs.push(programFromPath(path));
  }
  return { programs, result: { added: programs.length, skipped, duplicates } };
}

export function swapWithNeighbour(
  programs: ProgramEntry[],
  programId: string,
  direction: string,
): ProgramEntry[] {
  const index = programs.findIndex((program) => program.id === programId);
  const target = direction === 'up' ? index - 1 : index + 1;
  const current = programs[index];
  const neighbour = programs[target];
  if (index < 0 || current === undefined || neighbour === undefined) return programs;
  return programs.map((program, i) => {
    if (i === index) return neighbour;
    return i === target ? current : program;
  });
}

export function inGivenOrder(
  programs: ProgramEntry[],
  programIds: readonly string[],
): ProgramEntry[] {
  const ordered = programIds.flatMap((id) => {
    const program = programs.find((candidate) => candidate.id === id);
    return program ? [program] : [];
  });
  return ordered.length === programs.length ? ordered : programs;
}

export function createProgramActions(set: SetStore, get: GetStore): ProgramActions {
  const save = () => void get().persist();

  // A profile is replaced only when its program list really changed, so views
  // that watch the list by identity do not reload paths and icons for nothing.
  const changePrograms = (
    profileId: string,
    change: (programs: ProgramEntry[]) => ProgramEntry[],
  ) => {
    set((state) => ({
      profiles: replaceById(state.profiles, profileId, (profile: Profile) => {
        const programs = change(profile.programs);
        return programs === profile.programs ? profile : { ...profile, programs };
      }),
    }));
  };

  const changeProgram = (
    profileId: string,
    programId: string,
    change: (program: ProgramEntry) => ProgramEntry,
  ) => {
    changePrograms(profileId, (programs) => replaceById(programs, programId, change));
    save();
  };

  return {
    addProgramPaths: (profileId, paths) => {
      const profile = get().profiles.find((p) => p.id === profileId);
      const { programs, result } = programsToAdd(profile?.programs ?? [], paths);
      if (!profile || programs.length === 0) return { ...result, added: 0 };
      changePrograms(profileId, (current) => [...current, ...programs]);
      save();
      return result;
    },

    removeProgram: (profileId, programId) => {
      changePrograms(profileId, (programs) =>
        programs.some((p) => p.id === programId)
          ? programs.filter((p) => p.id !== programId)
          : programs,
      );
      save();
    },

    moveProgram: (profileId, programId, direction) => {
      changePrograms(profileId, (programs) => swapWithNeighbour(programs, programId, direction));
      save();
    },

    reorderPrograms: (profileId, programIds) => {
      changePrograms(profileId, (programs) => inGivenOrder(programs, programIds));
      save();
    },

    renameProgram: (profileId, programId, label) =>
      changeProgram(profileId, programId, (p) => ({ ...p, label })),

    updateProgramArgs: (profileId, programId, args) =>
      changeProgram(profileId, programId, (p) => ({ ...p, args })),

    updateProgramCwd: (profileId, programId, cwd) =>
      changeProgram(profileId, programId, (p) => ({ ...p, cwd })),

    setProgramAdmin: (profileId, programId, runAsAdmin) =>
      changeProgram(profileId, programId, (p) => ({ ...p, runAsAdmin })),
  };
}
