import { ask } from '../../host';
import { useLauncherStore } from '../../store/launcherStore';
import type { Profile } from '../../store/records';

/**
 * Deletes the profile only after the user answered OK. The deletion goes by id, so a profile
 * that is gone by the time the box closes is simply not found.
 */
export async function confirmDeleteProfile(profile: Pick<Profile, 'id' | 'name'>): Promise<void> {
  // A box that cannot be shown is no consent.
  const confirmed = await ask(`Delete profile "${profile.name}"?`).catch(() => false);
  if (confirmed) useLauncherStore.getState().deleteProfile(profile.id);
}
