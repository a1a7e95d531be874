import { isSameProgram, type RunnerProgram, type RunState } from '../../runner/runState';

/**
 * Where each program of the run's own list stands in it, by program id, for the rows of the
 * shown profile. Empty when the run is another profile's, or no profile's: those rows show
 * nothing of it. A program added since the run started is not in its list either.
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
 * Where a shown program stands in the run's own list; undefined unless the run holds that very
 * program. A row whose id the run knows but whose file is another (an import that kept the ids)
 * was never launched by it, so it shows nothing of the run.
 */
export function runPositionOf(
  program: RunnerProgram,
  positions: ReadonlyMap<string, number>,
  runPrograms: readonly RunnerProgram[],
): number | undefined {
  const position = positions.get(program.id);
  if (position === undefined) return undefined;
  const ran = runPrograms[position];
  return ran !== undefined && isSameProgram(ran, program) ? position : undefined;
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
