import { errorText, invoke } from '../host';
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
export { sleepUnlessStopped, type StopFlag } from './sleep';

export type StateCallback = (state: RunState) => void;

const PAUSE_RECHECK_MS = 250;
const TICK_MS = 1000;

/**
 * Launches a profile's programs one after another and closes them again in reverse order.
 * One runner lives as long as the page: the process ids it keeps are the only record of what it
 * started, keyed by program id so they follow their program when the list is reordered.
 */
export class SequenceRunner {
  private cancelled = false;
  private paused = false;
  private skipRequested = false;
  private failed = new Map<string, string>();
  private lastPids = new Map<string, number>();

  cancel(): void {
    this.cancelled = true;
    this.paused = false;
  }

  togglePause(): void {
    this.paused = !this.paused;
  }

  get isPaused(): boolean {
    return this.paused;
  }

  pause(): void {
    this.paused = true;
  }

  resume(): void {
    this.paused = false;
  }

  skip(): void {
    this.skipRequested = true;
  }

  getLastPids(): Map<string, number> {
    return new Map(this.lastPids);
  }

  /** Counts `seconds` down, one tick a second and a final tick of 0; a stop or skip ends it early. */
  async wait(seconds: number, onTick: (remaining: number) => void): Promise<void> {
    let remaining = seconds;
    while (remaining > 0) {
      // Skip comes first so that it also ends a paused countdown.
      if (this.cancelled || this.skipRequested) return;
      if (this.paused) {
        await sleep(PAUSE_RECHECK_MS);
        continue;
      }
      onTick(remaining);
      await sleep(TICK_MS);
      remaining -= 1;
    }
    onTick(0);
  }

  async run(profile: RunnerProfile, onState: StateCallback): Promise<void> {
    this.startRun();
    const publish = this.publisher(onState);
    const programs = profile.programs;
    if (programs.length === 0) {
      publish('idle', null, null);
      return;
    }

    logLine(`--- starting sequence: "${profile.name}" (${programs.length} programs) ---`);
    if (profile.initialDelaySeconds > 0) {
      await this.wait(profile.initialDelaySeconds, (s) => publish('waiting-initial', null, s));
    }
    this.skipRequested = false;
    if (this.cancelled) {
      logLine('sequence stopped by user during boot delay');
      return;
    }

    for (let i = 0; i < programs.length; i++) {
      const program = programs[i];
      publish('launching', i, null);
      try {
        const pid = await invoke<number>('launch_program', launchRequest(program));
        this.lastPids.set(program.id, pid);
      } catch (error) {
        this.failed.set(program.id, errorText(error));
        publish('launching', i, null);
      }
      if (i < programs.length - 1 && profile.interDelaySeconds > 0) {
        await this.wait(profile.interDelaySeconds, (s) => publish('waiting-between', i, s));
        this.skipRequested = false;
      }
      if (this.cancelled) {
        logLine('sequence stopped by user mid-run');
        return;
      }
    }

    logLine(
      this.failed.size > 0
        ? `--- sequence complete with ${this.failed.size} failure(s) ---`
        : '--- sequence complete ---',
    );
    publish('done', programs.length - 1, null);
  }

  async runClose(profile: RunnerProfile, onState: StateCallback): Promise<void> {
    this.startRun();
    const publish = this.publisher(onState);
    const closeList = profile.programs
      .map((program, index) => ({ program, index }))
      .reverse()
      .filter(({ program }) => this.lastPids.has(program.id));
    if (closeList.length === 0) {
      publish('idle', null, null);
      return;
    }

    logLine(`--- closing sequence: "${profile.name}" (${closeList.length} program(s)) ---`);
    for (let k = 0; k < closeList.length; k++) {
      const { program, index } = closeList[k];
      publish('closing', index, null);
      try {
        await invoke<unknown>('close_program', {
          label: program.label,
          pid: this.lastPids.get(program.id),
        });
        this.lastPids.delete(program.id);
      } catch (error) {
        // The id stays kept, so a later close run tries this program again.
        this.failed.set(program.id, errorText(error));
      }
      if (k < closeList.length - 1 && profile.interDelaySeconds > 0) {
        await this.wait(profile.interDelaySeconds, (s) =>
          publish('waiting-close-between', index, s),
        );
        this.skipRequested = false;
      }
      if (this.cancelled) {
        logLine('close sequence stopped by user');
        return;
      }
    }

    logLine(
      this.failed.size > 0
        ? `--- close sequence complete with ${this.failed.size} failure(s) ---`
        : '--- close sequence complete ---',
    );
    publish('closed', null, null);
  }

  private startRun(): void {
    this.cancelled = false;
    this.paused = false;
    this.skipRequested = false;
    this.failed = new Map();
  }

  private publisher(onState: StateCallback) {
    return (
      status: RunStatus,
      activeProgramIndex: number | null,
      secondsRemaining: number | null,
    ) =>
      onState({
        status,
        activeProgramIndex,
        secondsRemaining,
        paused: this.paused,
        failed: failureRecord(this.failed),
      });
  }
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
