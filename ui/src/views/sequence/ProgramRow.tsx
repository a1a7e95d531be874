import { ArrowDown, ArrowUp, File, GripVertical, Pencil, X, type LucideIcon } from 'lucide-react';
import { memo, type DragEvent } from 'react';
import { useLauncherStore } from '../../store/launcherStore';
import type { ProgramEntry } from '../../store/records';
import { LaunchOptionsEditor } from './LaunchOptionsEditor';
import { ProgramBadges } from './ProgramBadges';
import type { RowView } from './programChunks';
import { launchOptionsSummary } from './programListText';

/** What the list does for its rows; the same functions for every row and every render. */
export interface RowHandlers {
  toggleEditor: (programId: string) => void;
  dragStart: (programId: string) => void;
  dragOver: (programId: string) => void;
  drop: (programId: string) => void;
  dragEnd: () => void;
}

interface ProgramRowProps extends RowView {
  profileId: string;
  program: ProgramEntry;
  index: number;
  count: number;
  handlers: RowHandlers;
}

function RowButton({
  Icon,
  tip,
  hover,
  disabled = false,
  onClick,
}: {
  Icon: LucideIcon;
  tip: string;
  hover: string;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={tip}
      disabled={disabled}
      onClick={onClick}
      className={`rounded p-1 text-rack-600 transition-colors ${hover} disabled:opacity-20 disabled:hover:text-rack-600`}
    >
      <Icon size={13} aria-hidden />
    </button>
  );
}

// Memoised: a keystroke in one label, or an icon arriving, redraws that row alone.
export const ProgramRow = memo(function ProgramRow({
  profileId,
  program,
  index,
  count,
  ledClass,
  lit,
  failure,
  icon,
  duplicated,
  missing,
  editing,
  dragged,
  dropTarget,
  handlers,
}: ProgramRowProps) {
  const renameProgram = useLauncherStore((s) => s.renameProgram);
  const moveProgram = useLauncherStore((s) => s.moveProgram);
  const removeProgram = useLauncherStore((s) => s.removeProgram);

  const toggleEditor = () => handlers.toggleEditor(program.id);
  const summary = editing ? null : launchOptionsSummary(program);

  const dragHandlers = {
    onDragStart: (event: DragEvent) => {
      event.dataTransfer?.setData('text/plain', program.label);
      if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
      handlers.dragStart(program.id);
    },
    onDragOver: (event: DragEvent) => {
      event.preventDefault();
      handlers.dragOver(program.id);
    },
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      handlers.drop(program.id);
    },
    onDragEnd: handlers.dragEnd,
  };

  return (
    <div
      role="listitem"
      draggable
      data-testid="program-row"
      {...dragHandlers}
      className={`flex items-center gap-3 rounded border bg-rack-850 px-3 py-2.5 transition-colors ${
        dropTarget ? 'border-amber-500/60' : 'border-rack-700'
      } ${dragged ? 'opacity-40' : ''}`}
    >
      <GripVertical size={13} className="shrink-0 cursor-grab text-rack-700" aria-hidden />
      <span
        data-testid="status-light"
        aria-hidden
        className={`led shrink-0 bg-current ${ledClass} ${lit ? 'led-on' : ''}`}
      />
      <span className="w-5 shrink-0 text-xs tabular-nums text-rack-600">{index + 1}</span>
      {icon ? (
        <img src={icon} alt="" width={16} height={16} className="h-4 w-4 shrink-0" />
      ) : (
        <File size={15} className="shrink-0 text-rack-500" aria-hidden />
      )}
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1.5">
          <input
            aria-label="Program label"
            value={program.label}
            onChange={(event) => renameProgram(profileId, program.id, event.target.value)}
            className="min-w-0 flex-1 truncate bg-transparent text-sm text-rack-500 outline-none focus:text-amber-400"
          />
          <ProgramBadges
            runAsAdmin={program.runAsAdmin}
            duplicated={duplicated}
            missing={missing}
            failure={failure}
          />
        </div>
        <div className="truncate text-detail text-rack-600" title={program.path}>
          {program.path}
        </div>
        {editing && (
          <LaunchOptionsEditor profileId={profileId} program={program} onDone={toggleEditor} />
        )}
        {summary !== null && (
          <div className="mt-0.5 truncate whitespace-pre text-detail text-phos-500/80">
            {summary}
          </div>
        )}
      </div>
      <div className="flex shrink-0 items-center gap-0.5">
        <RowButton
          Icon={Pencil}
          tip="Edit launch options"
          hover="hover:text-phos-400"
          onClick={toggleEditor}
        />
        <RowButton
          Icon={ArrowUp}
          tip="Move up"
          hover="hover:text-amber-400"
          disabled={index === 0}
          onClick={() => moveProgram(profileId, program.id, 'up')}
        />
        <RowButton
          Icon={ArrowDown}
          tip="Move down"
          hover="hover:text-amber-400"
          disabled={index === count - 1}
          onClick={() => moveProgram(profileId, program.id, 'down')}
        />
        <RowButton
          Icon={X}
          tip="Remove"
          hover="hover:text-red-400"
          onClick={() => removeProgram(profileId, program.id)}
        />
      </div>
    </div>
  );
});
