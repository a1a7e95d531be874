import type { Profile } from './records';
import type { LauncherFields } from './storeTypes';

/** The profile the page shows and runs: the active one, else the first; none only without profiles. */
export function currentProfile(
  state: Pick<LauncherFields, 'profiles' | 'activeProfileId'>,
): Profile | null {
  return state.profiles.find((p) => p.id === state.activeProfileId) ?? state.profiles[0] ?? null;
}
