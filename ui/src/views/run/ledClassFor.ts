import type { RunState } from '../../runner/runState';

/**
 * The colour class of a program row's status light: rows the run has passed are green, the row it
 * is launching is amber, and rows it has not reached (or every row, when it is at none) are grey.
 */
export function ledClassFor(position: number, run: RunState): string {
  const active = run.activeProgramIndex;
  if (active === null || position > active) return 'text-rack-600';
  if (position === active && run.status === 'launching') return 'text-amber-400';
  return 'text-phos-400';
}
