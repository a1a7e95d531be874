import { errorText, invoke } from '../host';
import { closeTargetsOf, type CloseTarget, type Launch, type LeftoverGroup } from './launches';
import { logLine } from './logLine';
import {
  failureRecord,
  type RunnerProfile,
  type RunnerProgram,
  type RunState,
  type RunStatus,
} from './runState';
import { sleep } from './sleep';

export * from './runState';
export { logLine } from './logLine';
export { sleepUnlessStopped, sleepUntil, type StopFlag } from './sleep';
export { hasLaunchesOf, leftoverGroups, type Launch, type LeftoverGroup } from './launches';

export type StateCallback = (state: RunState) => void;

const PAUSE_RECHECK_MS = 250;
const TICK_MS = 1000;

/**
 * What one run reads at its checks. Each run has its own, so a run that was stopped stays stopped
 * whatever starts after it, and its failures never mix with a later run's.
 */
class RunControl {
  cancelled = false;
  paused = false;
  skipRequested = false;
  readonly failed = new Map<string, string>();
}

/**
 * Launches a profile's programs one after another and closes them again in reverse order.
 * One runner lives as long as the page: its launch list is the only record of what it started.
 * Every launch stays on that list, in launch order, until its close succeeds, so a program
 * launched twice, or by a run that was stopped, can still be closed.
 */
export class SequenceRunner {
  /** The run started last: the one Stop, Pause and Skip act on. */
  private current = new RunControl();
  private launches: Launch[] = [];
  private commandsInFlight = 0;

  /** Stops the run started last; a run started afterwards is not touched. */
  cancel(): void {
    this.current.cancelled = true;
    this.current.paused = false;
  }

  togglePause(): void {
    this.current.paused = !this.current.paused;
  }

  get isPaused(): boolean {
    return this.current.paused;
  }

  pause(): void {
    this.current.paused = true;
  }

  resume(): void {
    this.current.paused = false;
  }

  skip(): void {
    this.current.skipRequested = true;
  }

  /** A copy of the kept launches, in launch order. */
  getLaunches(): Launch[] {
    return [...this.launches];
  }

  /** A launch or close whose answer has not come yet, perhaps of a run that was stopped. */
  get hasCommandsInFlight(): boolean {
    return this.commandsInFlight > 0;
  }

  async run(profile: RunnerProfile, onState: StateCallback): Promise<void> {
    const control = this.startRun();
    const programs = profile.programs;
    const publish = publisher(control, onState, { profileId: profile.id, programs });
    if (programs.length === 0) {
      publish('idle', null, null);
      return;
    }

    logLine(`--- starting sequence: "${profile.name}" (${programs.length} programs) ---`);
    if (profile.initialDelaySeconds > 0) {
      await this.countdown(control, profile.initialDelaySeconds, (s) =>
        publish('waiting-initial', null, s),
      );
    }
    control.skipRequested = false;
    if (control.cancelled) {
      logLine('sequence stopped by user during boot delay');
      return;
    }

    for (let i = 0; i < programs.length; i++) {
      const program = programs[i];
      publish('launching', i, null);
      try {
        const pid = await this.hostCommand<number>('launch_program', launchRequest(program));
        // Kept even when the run was stopped meanwhile: the program runs and must stay closable.
        this.launches.push({ pid, program, profile });
      } catch (error) {
        control.failed.set(program.id, errorText(error));
        publish('launching', i, null);
      }
      if (i < programs.length - 1 && profile.interDelaySeconds > 0) {
        await this.countdown(control, profile.interDelaySeconds, (s) =>
          publish('waiting-between', i, s),
        );
        control.skipRequested = false;
      }
      if (control.cancelled) {
        logLine('sequence stopped by user mid-run');
        return;
      }
    }

    logLine(
      control.failed.size > 0
        ? `--- sequence complete with ${control.failed.size} failure(s) ---`
        : '--- sequence complete ---',
    );
    publish('done', programs.length - 1, null);
  }

  /**
   * Closes the profile's kept launches: programs in reverse order, each newest launch first.
   * Gives the launches it tried to close, whether the close succeeded or not.
   */
  runClose(profile: RunnerProfile, onState: StateCallback): Promise<readonly Launch[]> {
    const targets = closeTargetsOf(profile, this.launches);
    return this.closeRun(
      profile,
      { profileId: profile.id, programs: profile.programs },
      targets,
      onState,
    );
  }

  /**
   * Closes launches that no profile holds any more, newest first, under the name and delay of the
   * profile they were launched from; no row of any profile stands for them. Gives the launches it
   * tried to close.
   */
  runCloseLeftovers(group: LeftoverGroup, onState: StateCallback): Promise<readonly Launch[]> {
    const launches = group.launches.filter((launch) => this.launches.includes(launch));
    const programs = launches.map((launch) => launch.program);
    const targets = launches.map((launch, index) => ({
      launch,
      label: launch.program.label,
      index,
    }));
    return this.closeRun(group.profile, { profileId: null, programs }, targets, onState);
  }

  /** Closes the targets; `list` is the run's own list, in which each target has its place. */
  private async closeRun(
    profile: RunnerProfile,
    list: RunList,
    targets: readonly CloseTarget[],
    onState: StateCallback,
  ): Promise<readonly Launch[]> {
    const control = this.startRun();
    const publish = publisher(control, onState, list);
    const tried: Launch[] = [];
    if (targets.length === 0) {
      publish('idle', null, null);
      return tried;
    }

    logLine(`--- closing sequence: "${profile.name}" (${targets.length} program(s)) ---`);
    for (let k = 0; k < targets.length; k++) {
      const { launch, label, index } = targets[k];
      publish('closing', index, null);
      tried.push(launch);
      try {
        await this.hostCommand<unknown>('close_program', { label, pid: launch.pid });
        this.launches = this.launches.filter((kept) => kept !== launch);
      } catch (error) {
        // The launch stays kept, so a later close run tries this program again.
        control.failed.set(launch.program.id, errorText(error));
      }
      if (k < targets.length - 1 && profile.interDelaySeconds > 0) {
        await this.countdown(control, profile.interDelaySeconds, (s) =>
          publish('waiting-close-between', index, s),
        );
        control.skipRequested = false;
      }
      if (control.cancelled) {
        logLine('close sequence stopped by user');
        return tried;
      }
    }

    logLine(
      control.failed.size > 0
        ? `--- close sequence complete with ${control.failed.size} failure(s) ---`
        : '--- close sequence complete ---',
    );
    publish('closed', null, null);
    return tried;
  }

  /**
   * Counts `seconds` down, one tick a second and a final tick of 0; a stop or skip ends it early.
   * A pause holds it until Resume, Skip or Stop, also once its last second has run out: the bar
   * says "Paused" from the moment Pause is pressed, so nothing may start after that.
   */
  private async countdown(
    control: RunControl,
    seconds: number,
    onTick: (remaining: number) => void,
  ): Promise<void> {
    let remaining = seconds;
    let shown = false;
    for (;;) {
      // Skip comes first so that it also ends a paused countdown.
      if (control.cancelled || control.skipRequested) return;
      if (control.paused) {
        // A countdown that starts paused (after a skip while paused) still shows where the run
        // holds, so the bar offers Resume rather than the launch before it.
        if (!shown) onTick(remaining);
        shown = true;
        await sleep(PAUSE_RECHECK_MS);
        continue;
      }
      if (remaining <= 0) break;
      shown = true;
      onTick(remaining);
      await sleep(TICK_MS);
      remaining -= 1;
    }
    onTick(0);
  }

  private startRun(): RunControl {
    this.current = new RunControl();
    return this.current;
  }

  private async hostCommand<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
    this.commandsInFlight += 1;
    try {
      return await invoke<T>(cmd, args);
    } finally {
      this.commandsInFlight -= 1;
    }
  }
}

/** A run's own list, and the profile whose rows stand for it (none for left-over launches). */
type RunList = Pick<RunState, 'profileId' | 'programs'>;

/** Publishes the steps of one run: each state names the run's own profile and list. */
function publisher(control: RunControl, onState: StateCallback, list: RunList) {
  return (status: RunStatus, activeProgramIndex: number | null, secondsRemaining: number | null) =>
    onState({
      status,
      activeProgramIndex,
      secondsRemaining,
      paused: control.paused,
      failed: failureRecord(control.failed),
      profileId: list.profileId,
      programs: list.programs,
    });
}

function launchRequest(program: RunnerProgram): Record<string, unknown> {
  return {
    label: program.label,
    path: program.path,
    args: program.args,
    cwd: program.cwd === '' ? null : program.cwd,
    runAsAdmin: program.runAsAdmin,
  };
}
