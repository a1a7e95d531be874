import type { RunnerProgram, RunState } from '../../runner/runState';

/**
 * Where each program of the shown profile stands in the run's own list, by program id. Empty when
 * the run is another profile's, or no profile's: those rows show nothing of it. A program added
 * since the run started is not in its list either.
 */
export function runPositionsFor(
  shownProfileId: string,
  runProfileId: string | null,
  runPrograms: readonly RunnerProgram[],
): ReadonlyMap<string, number> {
  if (runProfileId !== shownProfileId) return new Map();
  return new Map(runPrograms.map((program, position) => [program.id, position]));
}

/**
 * The colour class of a program row's status light, given where its program stands in the run's
 * own list (undefined when the run does not hold it): programs the run has passed are green, the
 * one it is launching is amber, and those it has not reached (or every one, when it is at none)
 * are grey.
 */
export function ledClassFor(runPosition: number | undefined, run: RunState): string {
  const active = run.activeProgramIndex;
  if (runPosition === undefined || active === null || runPosition > active) return 'text-rack-600';
  if (runPosition === active && run.status === 'launching') return 'text-amber-400';
  return 'text-phos-400';
}
