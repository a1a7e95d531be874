import { Clipboard, Plus } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import type { RunState } from '../../runner/runState';
import { useLauncherStore } from '../../store/launcherStore';
import type { Profile } from '../../store/records';
import { runPositionsFor } from '../run/ledClassFor';
import { addPaths, browseForPrograms, pasteFromClipboard } from './addPrograms';
import { watchFileDrops } from './fileDrops';
import { FileDropOverlay } from './FileDropOverlay';
import { ProgramChunk } from './ProgramChunk';
import { chunkStarts, CHUNK_SIZE, rowViewOf, type RowDrag } from './programChunks';
import type { RowHandlers } from './ProgramRow';
import { duplicatedPaths, idsAfterDrop } from './programListText';
import { useMissingFiles, useProgramIcons, useProgramPaths } from './useProgramChecks';

const EMPTY_TEXT =
  'No programs queued yet. Drag files in, click "Paste" after copying a shortcut in Explorer, or click "Add program" to browse.';

const NO_ROW_DRAG: RowDrag = { draggedId: null, targetId: null };

export function SequenceList({ profile, run }: { profile: Profile; run: RunState }) {
  const reorderPrograms = useLauncherStore((s) => s.reorderPrograms);
  const [editingId, setEditingId] = useState<string | null>(null);
  const [fileDragging, setFileDragging] = useState(false);
  const [rowDrag, setRowDrag] = useState<RowDrag>(NO_ROW_DRAG);
  // The files, the same list as long as no program or path changed: what is known of the files
  // (icons, queued twice) holds as long as it does; whether they are still there is asked again
  // after other edits too, once they pause.
  const files = useProgramPaths(profile.programs);
  const missing = useMissingFiles(files, profile.programs);
  const icons = useProgramIcons(files);
  const duplicates = useMemo(() => duplicatedPaths(files), [files]);

  // Dropped files go to the profile shown at the moment of the drop, while the window-wide
  // subscription is made only once.
  const shownProfileId = useRef(profile.id);
  useEffect(() => {
    shownProfileId.current = profile.id;
  }, [profile.id]);
  useEffect(
    () =>
      watchFileDrops({
        onDragging: setFileDragging,
        onDrop: (paths) => addPaths(shownProfileId.current, paths),
      }),
    [],
  );

  // The row handlers never change, so that a row redraws only when what it shows changes; they
  // read the list and the drag as they stand when the event comes.
  const latest = useRef({ profile, draggedId: rowDrag.draggedId });
  useEffect(() => {
    latest.current = { profile, draggedId: rowDrag.draggedId };
  });
  const handlers = useMemo<RowHandlers>(
    () => ({
      toggleEditor: (id) => setEditingId((open) => (open === id ? null : id)),
      dragStart: (id) => setRowDrag({ draggedId: id, targetId: null }),
      dragOver: (id) =>
        setRowDrag((current) =>
          current.draggedId === id || current.targetId === id
            ? current
            : { ...current, targetId: id },
        ),
      drop: (targetId) => {
        const { profile: shown, draggedId } = latest.current;
        setRowDrag(NO_ROW_DRAG);
        if (draggedId === null) return;
        const ids = idsAfterDrop(
          shown.programs.map((program) => program.id),
          draggedId,
          targetId,
        );
        if (ids) reorderPrograms(shown.id, ids);
      },
      dragEnd: () => setRowDrag(NO_ROW_DRAG),
    }),
    [reorderPrograms],
  );

  // Made once per run, not per keystroke: the run's list stays the same while the shown one is edited.
  const runPositions = useMemo(
    () => runPositionsFor(profile.id, run.profileId, run.programs),
    [profile.id, run.profileId, run.programs],
  );
  const programs = profile.programs;
  const list = { run, runPositions, icons, duplicates, missing, editingId, rowDrag };
  const views = programs.map((program) => rowViewOf(program, list));
  return (
    <section className="panel relative flex min-h-[200px] flex-1 flex-col overflow-hidden">
      <header className="flex items-center justify-between gap-2 border-b border-rack-700 px-4 py-3">
        <h2 className="panel-title text-sm">Launch sequence</h2>
        <div className="flex items-center gap-1.5">
          <button
            type="button"
            title="Paste a shortcut or .exe copied in File Explorer (Ctrl+C)"
            onClick={() => void pasteFromClipboard(profile.id)}
            className="btn-outline-phos px-2.5 py-1 normal-case"
          >
            <Clipboard size={13} aria-hidden />
            Paste
          </button>
          <button
            type="button"
            onClick={() => void browseForPrograms(profile.id)}
            className="btn-outline-amber px-2.5 py-1 normal-case"
          >
            <Plus size={13} aria-hidden />
            Add program
          </button>
        </div>
      </header>
      <div className="scrollbar-thin min-h-0 flex-1 overflow-y-auto p-3">
        {programs.length === 0 ? (
          <p className="py-16 text-center text-sm text-rack-600">{EMPTY_TEXT}</p>
        ) : (
          // The rows' fields sit in a form of their own, which is never sent: after a keystroke
          // the web view's form filling looks over the fields of the form the field belongs to, or
          // over every field of the page without a form, which with thousands of rows took longer
          // than the keystroke itself.
          <form className="contents" onSubmit={(event) => event.preventDefault()}>
            <div role="list" className="flex flex-col gap-2">
              {chunkStarts(programs.length).map((start) => (
                <ProgramChunk
                  key={start}
                  profileId={profile.id}
                  programs={programs.slice(start, start + CHUNK_SIZE)}
                  views={views.slice(start, start + CHUNK_SIZE)}
                  start={start}
                  count={programs.length}
                  handlers={handlers}
                />
              ))}
            </div>
          </form>
        )}
      </div>
      {fileDragging && <FileDropOverlay />}
    </section>
  );
}
