import { ArrowDown, ArrowUp, File, GripVertical, Pencil, X, type LucideIcon } from 'lucide-react';
import type { DragEvent } from 'react';
import type { RunState } from '../runner/runState';
import { useLauncherStore } from '../store/launcherStore';
import type { ProgramEntry } from '../store/records';
import { LaunchOptionsEditor } from './LaunchOptionsEditor';
import { ledClassFor } from './ledClassFor';
import { ProgramBadges } from './ProgramBadges';
import type { ProgramIcon } from './programIcons';
import { launchOptionsSummary } from './programListText';

export interface RowDragHandlers {
  onDragStart: () => void;
  onDragOver: () => void;
  onDrop: () => void;
  onDragEnd: () => void;
}

interface ProgramRowProps {
  profileId: string;
  program: ProgramEntry;
  index: number;
  count: number;
  run: RunState;
  icon: ProgramIcon | undefined;
  duplicated: boolean;
  missing: boolean;
  editing: boolean;
  dragged: boolean;
  dropTarget: boolean;
  onToggleEditor: () => void;
  drag: RowDragHandlers;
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

export function ProgramRow({
  profileId,
  program,
  index,
  count,
  run,
  icon,
  duplicated,
  missing,
  editing,
  dragged,
  dropTarget,
  onToggleEditor,
  drag,
}: ProgramRowProps) {
  const renameProgram = useLauncherStore((s) => s.renameProgram);
  const moveProgram = useLauncherStore((s) => s.moveProgram);
  const removeProgram = useLauncherStore((s) => s.removeProgram);

  const lit = index === run.activeProgramIndex ? 'led-on' : '';
  const failure = Object.hasOwn(run.failed, program.id) ? (run.failed[program.id] ?? '') : null;
  const summary = editing ? null : launchOptionsSummary(program);

  const dragHandlers = {
    onDragStart: (event: DragEvent) => {
      event.dataTransfer?.setData('text/plain', program.label);
      if (event.dataTransfer) event.dataTransfer.effectAllowed = 'move';
      drag.onDragStart();
    },
    onDragOver: (event: DragEvent) => {
      event.preventDefault();
      drag.onDragOver();
    },
    onDrop: (event: DragEvent) => {
      event.preventDefault();
      drag.onDrop();
    },
    onDragEnd: drag.onDragEnd,
  };

  return (
    <li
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
        className={`led shrink-0 bg-current ${ledClassFor(index, run)} ${lit}`}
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
          <LaunchOptionsEditor profileId={profileId} program={program} onDone={onToggleEditor} />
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
          onClick={onToggleEditor}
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
    </li>
  );
}
