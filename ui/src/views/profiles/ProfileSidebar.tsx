import { Plus, Radio } from 'lucide-react';
import { currentProfile } from '../../store/currentProfile';
import { useLauncherStore } from '../../store/launcherStore';
import { confirmDeleteProfile } from './confirmDeleteProfile';
import { ProfileNameField } from './ProfileNameField';
import { ProfileRow } from './ProfileRow';

export function ProfileSidebar() {
  const profiles = useLauncherStore((s) => s.profiles);
  // The row lit is the profile the rest of the window shows.
  const shownId = useLauncherStore((s) => currentProfile(s)?.id ?? null);
  const setActiveProfile = useLauncherStore((s) => s.setActiveProfile);
  const addProfile = useLauncherStore((s) => s.addProfile);
  const duplicateProfile = useLauncherStore((s) => s.duplicateProfile);
  // The name being typed lives in the store, so that Quit keeps it as the window shows it.
  const edit = useLauncherStore((s) => s.profileNameDraft);
  const draftProfileName = useLauncherStore((s) => s.draftProfileName);
  const endProfileNameDraft = useLauncherStore((s) => s.endProfileNameDraft);

  return (
    <aside className="panel flex w-60 shrink-0 flex-col overflow-hidden">
      <header className="flex items-center gap-2 border-b border-rack-700 p-3">
        <Radio size={16} className="text-amber-500" aria-hidden />
        <h2 className="panel-title text-sm">Profiles</h2>
      </header>
      <ul className="scrollbar-thin min-h-0 flex-1 overflow-y-auto">
        {profiles.map((profile) => (
          <ProfileRow
            key={profile.id}
            profile={profile}
            active={profile.id === shownId}
            canDelete={profiles.length > 1}
            nameEditor={
              edit?.profileId === profile.id ? (
                <ProfileNameField
                  key={profile.id}
                  value={edit.text}
                  onChange={(text) => draftProfileName(profile.id, text)}
                  onCommit={() => endProfileNameDraft(true)}
                  onCancel={() => endProfileNameDraft(false)}
                />
              ) : null
            }
            onSelect={() => setActiveProfile(profile.id)}
            onStartRename={() => draftProfileName(profile.id, profile.name)}
            onDuplicate={() => duplicateProfile(profile.id)}
            onDelete={() => void confirmDeleteProfile(profile)}
          />
        ))}
      </ul>
      <button
        type="button"
        onClick={addProfile}
        className="m-2 flex items-center justify-center gap-1.5 rounded border border-dashed border-rack-600 py-2 text-xs text-rack-500 transition-colors hover:border-amber-500/50 hover:text-amber-400"
      >
        <Plus size={13} aria-hidden />
        New profile
      </button>
    </aside>
  );
}
