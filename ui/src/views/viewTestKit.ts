import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { clearMocks } from '../host';
import { initialLauncherFields, useLauncherStore } from '../store/launcherStore';
import type { Profile, ProgramEntry } from '../store/records';
import type { LauncherFields } from '../store/storeTypes';

export const store = () => useLauncherStore.getState();

export function program(id: string, fields: Partial<ProgramEntry> = {}): ProgramEntry {
  return {
    id,
    label: id,
    path: `C:\\Ham\\${id}.exe`,
    args: '',
    cwd: '',
    runAsAdmin: false,
    ...fields,
  };
}

export function profile(id: string, fields: Partial<Profile> = {}): Profile {
  return {
    id,
    name: id,
    initialDelaySeconds: 20,
    interDelaySeconds: 5,
    autoBoot: false,
    programs: [],
    ...fields,
  };
}

/** A loaded store holding these profiles, the first one active unless told otherwise. */
export function seedStore(profiles: Profile[], fields: Partial<LauncherFields> = {}): void {
  useLauncherStore.setState(
    {
      ...initialLauncherFields,
      profiles,
      activeProfileId: profiles[0]?.id ?? null,
      hydrated: true,
      ...fields,
    },
    false,
  );
}

/** Every view test starts from the initial store and ends with no view and no fake host. */
export function resetBetweenTests(): void {
  beforeEach(() => useLauncherStore.setState(initialLauncherFields, false));
  afterEach(() => {
    cleanup();
    clearMocks();
  });
}
