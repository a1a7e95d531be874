import { Copy, Power, Trash2 } from 'lucide-react';
import type { MouseEvent, ReactNode } from 'react';
import type { Profile } from '../../store/records';
import { programCount } from './programCount';

interface ProfileRowProps {
  profile: Profile;
  active: boolean;
  canDelete: boolean;
  /** The name line while the name is being edited: the edit field takes its place. */
  nameEditor: ReactNode | null;
  onSelect: () => void;
  onStartRename: () => void;
  onDuplicate: () => void;
  onDelete: () => void;
}

// The row's own click selects it; its buttons act alone.
const only = (action: () => void) => (event: MouseEvent) => {
  event.stopPropagation();
  action();
};

export function ProfileRow({
  profile,
  active,
  canDelete,
  nameEditor,
  onSelect,
  onStartRename,
  onDuplicate,
  onDelete,
}: ProfileRowProps) {
  const look = active
    ? 'border-amber-500/40 bg-amber-500/10 text-amber-400'
    : 'border-transparent text-rack-500 hover:bg-rack-800';
  return (
    <li
      className={`group mx-2 mb-1.5 cursor-pointer rounded border px-3 py-2 transition-colors ${look}`}
      aria-current={active ? 'true' : undefined}
      onClick={onSelect}
    >
      {nameEditor ?? (
        <div className="flex items-center gap-2">
          <span className="min-w-0 flex-1 truncate text-sm" onDoubleClick={onStartRename}>
            {profile.name}
          </span>
          <span className="hidden shrink-0 items-center gap-1 group-hover:flex">
            <button
              type="button"
              title="Duplicate profile"
              className="text-rack-600 transition-colors hover:text-phos-400"
              onClick={only(onDuplicate)}
            >
              <Copy size={12} aria-hidden />
            </button>
            {canDelete && (
              <button
                type="button"
                title="Delete profile"
                className="text-rack-600 transition-colors hover:text-red-400"
                onClick={only(onDelete)}
              >
                <Trash2 size={12} aria-hidden />
              </button>
            )}
          </span>
        </div>
      )}
      <div className="mt-0.5 flex items-center gap-2 text-detail text-rack-600">
        <span>{programCount(profile.programs.length)}</span>
        {profile.autoBoot && (
          <span
            className="flex items-center gap-1 text-phos-500"
            title="Auto-boots at Windows startup"
          >
            <Power size={9} aria-hidden />
            auto-boot
          </span>
        )}
      </div>
    </li>
  );
}
