import { describe, expect, it } from 'vitest';
import { IDLE_RUN_STATE, type RunState, type RunStatus } from '../../runner/runState';
import { ledClassFor } from './ledClassFor';

const at = (status: RunStatus, activeProgramIndex: number | null): RunState => ({
  ...IDLE_RUN_STATE,
  status,
  activeProgramIndex,
});

// Positions are those of the rows' programs in the run's own list.
describe('ledClassFor', () => {
  it.each([
    ['idle, no position', 0, at('idle', null), 'text-rack-600'],
    ['a countdown before any program', 2, at('waiting-initial', null), 'text-rack-600'],
    ['a row before the launching one', 0, at('launching', 1), 'text-phos-400'],
    ['the launching row', 1, at('launching', 1), 'text-amber-400'],
    ['a row after the launching one', 2, at('launching', 1), 'text-rack-600'],
    ['the row just launched, waiting', 1, at('waiting-between', 1), 'text-phos-400'],
    ['the last row after a run', 3, at('done', 3), 'text-phos-400'],
    ['the row being closed', 2, at('closing', 2), 'text-phos-400'],
    ['a row after the one being closed', 3, at('closing', 2), 'text-rack-600'],
    ['a program the run does not hold', undefined, at('launching', 1), 'text-rack-600'],
    ['a program the run does not hold, after a run', undefined, at('done', 3), 'text-rack-600'],
  ])('%s', (_case, position, run, expected) => {
    expect(ledClassFor(position, run)).toBe(expected);
  });
});
