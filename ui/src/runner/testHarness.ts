import { vi } from 'vitest';
import { mockHost } from '../host';
import type { RunnerProfile, RunnerProgram, RunState } from './runState';

export type Call = [string, Record<string, unknown>];

/** A state as published, with the fake clock's time since the harness was made. */
export type TimedState = RunState & { at: number };

export interface Harness {
  states: TimedState[];
  logs: string[];
  calls: Call[];
  onState: (state: RunState) => void;
  /** Short form of the published states: "status index seconds", nulls left out. */
  trace(): string[];
}

export interface HostScript {
  launch?: (args: Record<string, unknown>) => unknown;
  close?: (args: Record<string, unknown>) => unknown;
  log?: () => unknown;
}

let nextPid = 1000;

export function makeHarness(script: HostScript = {}): Harness {
  const start = Date.now();
  const harness: Harness = {
    states: [],
    logs: [],
    calls: [],
    onState: (state) => harness.states.push({ ...state, at: Date.now() - start }),
    trace: () =>
      harness.states.map((s) =>
        [s.status, s.activeProgramIndex, s.secondsRemaining].filter((v) => v !== null).join(' '),
      ),
  };
  mockHost((cmd, args) => {
    if (cmd === 'log_message') {
      harness.logs.push(String(args.message));
      return script.log ? script.log() : null;
    }
    harness.calls.push([cmd, args]);
    if (cmd === 'launch_program') return script.launch ? script.launch(args) : nextPid++;
    if (cmd === 'close_program') return script.close ? script.close(args) : null;
    throw `Command ${cmd} not found`;
  });
  return harness;
}

export function program(id: string, fields: Partial<RunnerProgram> = {}): RunnerProgram {
  return {
    id,
    label: `Program ${id}`,
    path: `C:\\apps\\${id}.exe`,
    args: '',
    cwd: '',
    runAsAdmin: false,
    ...fields,
  };
}

export function profile(
  programs: readonly RunnerProgram[],
  initialDelaySeconds = 0,
  interDelaySeconds = 0,
): RunnerProfile {
  return { id: 'station', name: 'Station', initialDelaySeconds, interDelaySeconds, programs };
}

/** Lets the fake clock run until `promise` settles (or `limitMs` has passed); gives its value. */
export async function finish<T>(promise: Promise<T>, limitMs = 120_000): Promise<T> {
  let settled = false;
  void promise.then(() => (settled = true));
  for (let elapsed = 0; !settled && elapsed < limitMs; elapsed += 50) {
    await vi.advanceTimersByTimeAsync(50);
  }
  return promise;
}
