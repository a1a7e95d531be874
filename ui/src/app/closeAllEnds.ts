import type { Launch } from '../runner/launches';
import type { Profile } from '../store/records';

/** A profile as the notices name it. */
export type ProfileNamed = Pick<Profile, 'id' | 'name'>;

/**
 * What to tell of a profile whose launches one Close all has closed: the profile, with the name
 * its first close run started with, and the count of its programs that failed to close.
 */
export interface CloseEnd {
  profile: ProfileNamed;
  failures: number;
}

interface Pending {
  readonly profile: ProfileNamed;
  readonly failed: Map<string, string>;
}

/**
 * The end notifications of one Close all. A profile's launches may be closed in several close runs
 * (those its list holds, then those it no longer holds, perhaps in more than one group), so each
 * profile is told of once: when no launch of it is left that this Close all has not yet tried,
 * with the failures of all its runs.
 */
export class CloseAllEnds {
  private readonly tried = new Set<Launch>();
  private readonly pending = new Map<string, Pending>();

  /**
   * A close run of the profile went through to its end, having tried `tried`; `kept` is every
   * launch still kept. Gives what to tell now, or null while launches of the profile remain.
   */
  runClosed(
    profile: ProfileNamed,
    failed: Readonly<Record<string, string>>,
    tried: readonly Launch[],
    kept: readonly Launch[],
  ): CloseEnd | null {
    const profileId = profile.id;
    for (const launch of tried) this.tried.add(launch);
    let pending = this.pending.get(profileId);
    if (!pending) {
      pending = { profile, failed: new Map() };
      this.pending.set(profileId, pending);
    }
    for (const [programId, text] of Object.entries(failed)) pending.failed.set(programId, text);
    const left = kept.some((launch) => launch.profile.id === profileId && !this.tried.has(launch));
    if (left) return null;
    this.pending.delete(profileId);
    return endOf(pending);
  }

  /** At the end of a Close all that was not stopped: the profiles not told of yet. */
  remaining(): CloseEnd[] {
    const ends = [...this.pending.values()].map(endOf);
    this.pending.clear();
    return ends;
  }
}

function endOf(pending: Pending): CloseEnd {
  return { profile: pending.profile, failures: pending.failed.size };
}
