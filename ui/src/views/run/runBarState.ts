import {
  CLOSE_STATUSES,
  COUNTDOWN_STATUSES,
  LAUNCH_STATUSES,
  type RunState,
} from '../../runner/runState';
import type { Profile } from '../../store/records';

/** How the bar's text reads: an ending without failures, an ending with failures, or neither. */
export type RunBarTone = 'success' | 'failure' | 'plain';

/** What stands left of the text: an end icon, or the status light lit or dark. */
export type RunBarIndicator = 'success-icon' | 'failure-icon' | 'light-on' | 'light-off';

export interface RunBarState {
  text: string;
  tone: RunBarTone;
  indicator: RunBarIndicator;
  /** "Pause" or "Resume" and "Skip" */
  showPauseAndSkip: boolean;
  showStop: boolean;
  /** "Run sequence" and "Close all profiles" */
  showStartButtons: boolean;
  runDisabled: boolean;
}

/** The program the run is at, named from the run's own list: the list on screen may differ. */
function programName(run: RunState, verb: 'Launching' | 'Closing'): string {
  const program =
    run.activeProgramIndex === null ? undefined : run.programs[run.activeProgramIndex];
  return program ? `${verb} "${program.label}"` : `${verb}…`;
}

function runStatusText(run: RunState, failures: number): string {
  const seconds = run.secondsRemaining;
  switch (run.status) {
    case 'waiting-initial':
      return run.paused ? 'Settling — paused' : `Settling — launching in ${seconds}s`;
    case 'launching':
      return programName(run, 'Launching');
    case 'waiting-between':
      return run.paused ? 'Paused' : `Next program in ${seconds}s`;
    case 'done':
      return failures > 0 ? `Complete — ${failures} failed` : 'Sequence complete';
    case 'closing':
      return programName(run, 'Closing');
    case 'waiting-close-between':
      return run.paused ? 'Paused' : `Closing next in ${seconds}s`;
    case 'closed':
      return failures > 0 ? `Closed — ${failures} failed to close` : 'Sequence closed';
    default:
      return 'Ready';
  }
}

/** Everything the run control bar shows, derived from its inputs alone. */
export function runBarState(profile: Profile, run: RunState, chainRunning: boolean): RunBarState {
  const launching = LAUNCH_STATUSES.includes(run.status);
  const closing = CLOSE_STATUSES.includes(run.status);
  const busy = launching || closing || chainRunning;
  const countingDown = COUNTDOWN_STATUSES.includes(run.status);
  const ended = run.status === 'done' || run.status === 'closed';
  const failures = Object.keys(run.failed).length;

  const text =
    chainRunning && !launching && !closing
      ? 'Moving to next profile…'
      : runStatusText(run, failures);

  let tone: RunBarTone = 'plain';
  if (ended && failures > 0) tone = 'failure';
  else if (ended && !chainRunning) tone = 'success';

  let indicator: RunBarIndicator;
  if (ended && !chainRunning) indicator = failures > 0 ? 'failure-icon' : 'success-icon';
  else indicator = busy && !run.paused ? 'light-on' : 'light-off';

  return {
    text,
    tone,
    indicator,
    // A paused single run keeps Resume whatever step it holds at, so the user can always lift it.
    showPauseAndSkip: busy && !chainRunning && (countingDown || run.paused),
    showStop: busy,
    showStartButtons: !busy,
    runDisabled: profile.programs.length === 0,
  };
}
