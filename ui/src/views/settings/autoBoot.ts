import type { AutostartMethod, Profile } from '../../store/records';
import { useLauncherStore } from '../../store/launcherStore';
import { showMessage } from '../../store/showMessage';

/**
 * Only a clear yes counts: a file may hold any value in the flag, and the start-up entry is made
 * for `true` alone.
 */
export function isAutoBoot(profile: Profile): boolean {
  return profile.autoBoot === true;
}

/**
 * For each profile in list order, its place in the start-up chain counted from 1, or null when
 * it does not run at start-up. By position, not id: an imported file may repeat an id.
 */
export function autoBootNumbers(profiles: readonly Profile[]): (number | null)[] {
  let count = 0;
  return profiles.map((profile) => (isAutoBoot(profile) ? ++count : null));
}

/** A Run-key entry cannot start elevated programs without a prompt; a log-on task can. */
export function needsTaskSchedulerHint(profile: Profile, method: AutostartMethod): boolean {
  return (
    isAutoBoot(profile) && method !== 'task' && profile.programs.some((p) => p.runAsAdmin === true)
  );
}

export function emptyProfileRefusal(name: string): string {
  return `"${name}" has no programs queued yet — add at least one before enabling auto-boot.`;
}

/**
 * A press on a profile's auto-boot switch. It acts on the profile as it stands at the press, so
 * a second press while the first is still being applied switches back.
 */
export async function toggleAutoBoot(profileId: string): Promise<void> {
  const { profiles, setProfileAutoBoot } = useLauncherStore.getState();
  const profile = profiles.find((p) => p.id === profileId);
  if (!profile) return;
  const on = isAutoBoot(profile);
  if (!on && profile.programs.length === 0) {
    showMessage(emptyProfileRefusal(profile.name));
    return;
  }
  await setProfileAutoBoot(profile.id, !on);
}
