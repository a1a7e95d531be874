import type { RunState } from '../../runner/runState';
import type { ProgramEntry } from '../../store/records';
import { ledClassFor, runPositionOf } from '../run/ledClassFor';
import type { MissingFlags } from './missingFiles';
import type { ProgramIcon } from './programIcons';

// A profile can hold thousands of programs. The list draws them in chunks of this many rows: a
// chunk out of view is neither laid out nor painted (see `.program-chunk`), and a chunk whose rows
// show what they showed before is not drawn again, so a keystroke in one row costs one chunk.
export const CHUNK_SIZE = 50;

/** The row being dragged within the list and the row it is over. */
export interface RowDrag {
  draggedId: string | null;
  targetId: string | null;
}

/** What the list knows about its rows beyond the programs themselves. */
export interface ListState {
  run: RunState;
  /** Where the run's programs stand in its own list, by id (see `runPositionsFor`). */
  runPositions: ReadonlyMap<string, number>;
  icons: ReadonlyMap<string, ProgramIcon>;
  duplicates: ReadonlySet<string>;
  missing: MissingFlags;
  editingId: string | null;
  rowDrag: RowDrag;
}

/** What one row shows besides its program: its light, icon, badges and marks. */
export interface RowView {
  /** Colour class of the status light, and whether it glows. */
  ledClass: string;
  lit: boolean;
  /** The failure text of the last run of its profile; null when the program did not fail. */
  failure: string | null;
  icon: ProgramIcon | undefined;
  duplicated: boolean;
  missing: boolean;
  editing: boolean;
  dragged: boolean;
  dropTarget: boolean;
}

export function rowViewOf(program: ProgramEntry, list: ListState): RowView {
  const { run } = list;
  const runPosition = runPositionOf(program, list.runPositions, run.programs);
  const inRun = runPosition !== undefined;
  return {
    ledClass: ledClassFor(runPosition, run),
    lit: inRun && runPosition === run.activeProgramIndex,
    failure: inRun && Object.hasOwn(run.failed, program.id) ? (run.failed[program.id] ?? '') : null,
    icon: list.icons.get(program.path),
    duplicated: list.duplicates.has(program.path.toLowerCase()),
    missing: list.missing.get(program.id) === true,
    editing: list.editingId === program.id,
    dragged: list.rowDrag.draggedId === program.id,
    dropTarget: list.rowDrag.targetId === program.id,
  };
}

/** The index of the first row of each chunk. */
export function chunkStarts(count: number): number[] {
  return Array.from({ length: Math.ceil(count / CHUNK_SIZE) }, (_, i) => i * CHUNK_SIZE);
}

function sameView(before: RowView, after: RowView): boolean {
  return (Object.keys(after) as Array<keyof RowView>).every((key) => before[key] === after[key]);
}

/** True when every row of a chunk shows the same program, in the same way, as before. */
export function sameRows(
  before: { programs: readonly ProgramEntry[]; views: readonly RowView[] },
  after: { programs: readonly ProgramEntry[]; views: readonly RowView[] },
): boolean {
  return (
    before.programs.length === after.programs.length &&
    before.programs.every((program, i) => program === after.programs[i]) &&
    before.views.every((view, i) => {
      const next = after.views[i];
      return next !== undefined && sameView(view, next);
    })
  );
}

// The heights of a row as the style sheet draws it, without and with its line of launch options,
// and the gap between rows: a chunk not drawn yet takes this much room, so the scroll bar is right
// from the start; once drawn, a chunk keeps the height it really had.
const ROW_HEIGHT_PX = 57;
const SUMMARY_LINE_PX = 17;
const ROW_GAP_PX = 8;

export function chunkHeightEstimate(programs: readonly ProgramEntry[]): number {
  let height = -ROW_GAP_PX;
  for (const program of programs) {
    height += ROW_HEIGHT_PX + ROW_GAP_PX;
    if (program.args !== '' || program.cwd !== '') height += SUMMARY_LINE_PX;
  }
  return Math.max(height, 0);
}
