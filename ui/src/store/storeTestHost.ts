import { mockHost } from '../host';

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

export type HostAnswers = Record<string, (args: Record<string, unknown>) => unknown>;

/** A fake host that records every call; commands without an answer give null. */
export function recordHost(answers: HostAnswers = {}): HostCall[] {
  const calls: HostCall[] = [];
  mockHost((cmd, args) => {
    calls.push({ cmd, args });
    const answer = answers[cmd];
    return answer ? answer(args) : null;
  });
  return calls;
}

/** Lets every pending promise chain run to its end (fake timers do not hold microtasks). */
export async function settle(): Promise<void> {
  for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
}

/**
 * Whether a promise has settled once every pending chain has run. A save that never settles then
 * fails its test at once, where awaiting it would hold the test until its time-out.
 */
export async function settlesNow(promise: Promise<unknown>): Promise<boolean> {
  let settled = false;
  const mark = () => {
    settled = true;
  };
  void promise.then(mark, mark);
  await settle();
  return settled;
}

export function commandsOf(calls: readonly HostCall[]): string[] {
  return calls.map((call) => call.cmd);
}

export function savedTexts(calls: readonly HostCall[]): string[] {
  return calls.filter((call) => call.cmd === 'save_state').map((call) => String(call.args.json));
}

export function messagesShown(calls: readonly HostCall[]): string[] {
  return calls
    .filter((call) => call.cmd === 'plugin:dialog|message')
    .map((call) => String(call.args.message));
}
