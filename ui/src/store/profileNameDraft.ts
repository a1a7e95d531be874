import type { Profile, SavedState } from './records';
import { replaceById } from './replaceById';
import { trimWhiteSpace } from './trimWhiteSpace';

/** A profile name being typed in the sidebar, not yet kept. */
export interface ProfileNameDraft {
  profileId: string;
  text: string;
}

/** The name a draft gives its profile once kept; null when it would blank the name. */
export function draftedName(draft: ProfileNameDraft): string | null {
  const name = trimWhiteSpace(draft.text);
  return name === '' ? null : name;
}

/** The profiles with the draft's name kept, as the end of the edit would keep it. */
export function withNameDraft(profiles: Profile[], draft: ProfileNameDraft | null): Profile[] {
  const name = draft ? draftedName(draft) : null;
  if (!draft || name === null) return profiles;
  return replaceById(profiles, draft.profileId, (profile) =>
    profile.name === name ? profile : { ...profile, name },
  );
}

/** What Quit keeps: the state as the window shows it, a name being typed included. */
export function savedStateAtQuit(
  state: SavedState & { profileNameDraft: ProfileNameDraft | null },
): SavedState {
  return { ...state, profiles: withNameDraft(state.profiles, state.profileNameDraft) };
}
