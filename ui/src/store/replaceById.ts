/**
 * Replaces every element with the given id by its changed copy. When nothing
 * changes (no element matches, or the change gives the element back), the very
 * same list comes back, so subscribers that compare by identity see no change.
 */
export function replaceById<T extends { id: string }>(
  list: T[],
  id: string,
  change: (item: T) => T,
): T[] {
  let changed = false;
  const next = list.map((item) => {
    if (item.id !== id) return item;
    const replaced = change(item);
    if (replaced !== item) changed = true;
    return replaced;
  });
  return changed ? next : list;
}
