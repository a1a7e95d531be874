import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { clearMocks } from '../../host';
import { initialLauncherFields, useLauncherStore } from '../../store/launcherStore';
import type { Profile, ProgramEntry } from '../../store/records';
import type { LauncherFields } from '../../store/storeTypes';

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

/** Changes only these fields, leaving the rest of the store as the test left it. */
export function patchStore(fields: Partial<LauncherFields>): void {
  useLauncherStore.setState(fields);
}

/**
 * Every view test starts from the initial store (with `fields` on top, e.g. already loaded) and
 * ends with no view and no fake host.
 */
export function resetBetweenTests(fields: Partial<LauncherFields> = {}): void {
  beforeEach(() => useLauncherStore.setState({ ...initialLauncherFields, ...fields }, false));
  afterEach(() => {
    cleanup();
    clearMocks();
  });
}

/** A promise that the test settles when it chooses, to act while a host call is in flight. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
