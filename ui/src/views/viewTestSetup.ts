import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import { clearMocks } from '../host';
import { useLauncherStore } from '../store/launcherStore';
import type { Profile, ProgramEntry } from '../store/records';
import type { LauncherFields } from '../store/storeTypes';

const initial = useLauncherStore.getState();

/** Gives every test of the file a fresh, loaded store and removes what it rendered. */
export function withFreshStore(): void {
  beforeEach(() => {
    useLauncherStore.setState(initial, true);
    useLauncherStore.setState({ hydrated: true });
  });
  afterEach(() => {
    cleanup();
    clearMocks();
  });
}

export function seedStore(fields: Partial<LauncherFields>): void {
  useLauncherStore.setState(fields);
}

export const store = () => useLauncherStore.getState();

export function program(label: string, runAsAdmin = false): ProgramEntry {
  return { id: `g-${label}`, label, path: `C:\\Apps\\${label}.exe`, args: '', cwd: '', runAsAdmin };
}

export function profile(name: string, autoBoot: boolean, programs: ProgramEntry[] = []): Profile {
  return {
    id: `p-${name}`,
    name,
    initialDelaySeconds: 20,
    interDelaySeconds: 5,
    autoBoot,
    programs,
  };
}

/** A promise that the test settles when it chooses. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
