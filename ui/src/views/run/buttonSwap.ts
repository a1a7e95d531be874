/**
 * The bar shows one of two sets of buttons at its right: the run's ("Pause"/"Resume", "Skip",
 * "Stop") while busy, the start buttons ("Run sequence", "Close all profiles") otherwise. Both are
 * right-aligned, so each switch puts new buttons where the old ones were, under a pointer that was
 * aimed at the old ones.
 */
export type BarButtonSet = 'run' | 'start';

/**
 * How long the buttons of a set that has just replaced the other ignore a click or a key: about a
 * desktop's double-click time, so a double-click's second click, or a click already on its way,
 * never reaches the button that took its target's place.
 */
export const SWAP_GUARD_MS = 500;

/** The set on the page, and the moment it replaced the other; null while it never has. */
export interface ShownButtons {
  readonly set: BarButtonSet;
  readonly swappedAt: number | null;
}

/** The buttons shown when the bar first appears: nothing stood in their place before. */
export const firstShown = (set: BarButtonSet): ShownButtons => ({ set, swappedAt: null });

/** What is shown once `set` is on the page at `now`: unchanged while the set stays the same. */
export function noteShown(shown: ShownButtons, set: BarButtonSet, now: number): ShownButtons {
  return set === shown.set ? shown : { set, swappedAt: now };
}

/** Whether a button of the shown set acts on a click or a key arriving at `now`. */
export function actsAt(shown: ShownButtons, now: number): boolean {
  if (shown.swappedAt === null) return true;
  const elapsed = now - shown.swappedAt;
  // A clock that went backwards tells nothing about where the pointer was aimed.
  return elapsed < 0 || elapsed >= SWAP_GUARD_MS;
}
