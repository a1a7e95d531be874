import { draftedName } from './profileNameDraft';
import { createDefaultProfile, makeId, type Profile } from './records';
import { replaceById } from './replaceById';
import type { GetStore, ProfileActions, SetStore } from './storeTypes';

export function duplicateOf(source: Profile): Profile {
  return {
    ...source,
    id: makeId(),
    name: `${source.name} copy`,
    autoBoot: false,
    programs: source.programs.map((program) => ({ ...program, id: makeId() })),
  };
}

export function createProfileActions(set: SetStore, get: GetStore): ProfileActions {
  const save = () => void get().persist();

  const changeProfile = (profileId: string, change: (profile: Profile) => Profile) => {
    set((state) => ({ profiles: replaceById(state.profiles, profileId, change) }));
    save();
  };

  return {
    addProfile: () => {
      set((state) => {
        const profile = {
          ...createDefaultProfile(),
          name: `Profile ${state.profiles.length + 1}`,
        };
        return { profiles: [...state.profiles, profile], activeProfileId: profile.id };
      });
      save();
    },

    renameProfile: (profileId, name) => changeProfile(profileId, (p) => ({ ...p, name })),

    draftProfileName: (profileId, text) => set({ profileNameDraft: { profileId, text } }),

    endProfileNameDraft: (keep) => {
      const draft = get().profileNameDraft;
      if (!draft) return;
      set({ profileNameDraft: null });
      const name = keep ? draftedName(draft) : null;
      if (name !== null) get().renameProfile(draft.profileId, name);
    },

    deleteProfile: (profileId) => {
      set((state) => {
        if (!state.profiles.some((p) => p.id === profileId)) return {};
        const profiles = state.profiles.filter((p) => p.id !== profileId);
        const activeProfileId =
          state.activeProfileId === profileId ? (profiles[0]?.id ?? null) : state.activeProfileId;
        return { profiles, activeProfileId };
      });
      save();
      void get().applyAutostartState();
    },

    duplicateProfile: (profileId) => {
      const source = get().profiles.find((p) => p.id === profileId);
      if (!source) return;
      const copy = duplicateOf(source);
      set((state) => ({ profiles: [...state.profiles, copy], activeProfileId: copy.id }));
      save();
    },

    setActiveProfile: (profileId) => {
      set({ activeProfileId: profileId });
      save();
    },

    setInitialDelay: (profileId, seconds) =>
      changeProfile(profileId, (p) => ({ ...p, initialDelaySeconds: seconds })),

    setInterDelay: (profileId, seconds) =>
      changeProfile(profileId, (p) => ({ ...p, interDelaySeconds: seconds })),

    setInterProfileDelay: (seconds) => {
      set({ interProfileDelaySeconds: seconds });
      save();
    },

    setTheme: (theme) => {
      set({ theme });
      save();
    },

    setProfileAutoBoot: async (profileId, autoBoot) => {
      changeProfile(profileId, (p) => ({ ...p, autoBoot }));
      await get().applyAutostartState();
    },
  };
}
