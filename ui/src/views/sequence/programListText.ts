import type { ProgramEntry } from '../../store/records';

/** The lower-cased paths that occur more than once: the list treats paths as Windows does. */
export function duplicatedPaths(programs: readonly Pick<ProgramEntry, 'path'>[]): Set<string> {
  const seen = new Set<string>();
  const twice = new Set<string>();
  for (const { path } of programs) {
    const key = path.toLowerCase();
    if (seen.has(key)) twice.add(key);
    seen.add(key);
  }
  return twice;
}

/** The row's line under the path while its editor is closed; null when there is nothing to say. */
export function launchOptionsSummary({
  args,
  cwd,
}: Pick<ProgramEntry, 'args' | 'cwd'>): string | null {
  const parts: string[] = [];
  if (args !== '') parts.push(`args: ${args}`);
  if (cwd !== '') parts.push(`cwd: ${cwd}`);
  return parts.length > 0 ? parts.join('  ·  ') : null;
}

/**
 * The program ids after the dragged program was dropped on the target: it takes the target's
 * place. Null when nothing is to be reordered.
 */
export function idsAfterDrop(
  ids: readonly string[],
  draggedId: string,
  targetId: string,
): string[] | null {
  if (draggedId === targetId) return null;
  const draggedIndex = ids.indexOf(draggedId);
  const targetIndex = ids.indexOf(targetId);
  if (draggedIndex < 0 || targetIndex < 0) return null;
  const reordered = [...ids];
  reordered.splice(draggedIndex, 1);
  reordered.splice(targetIndex, 0, draggedId);
  return reordered;
}
