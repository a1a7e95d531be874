import { mockHost } from '../../host';

export interface PendingCall {
  cmd: string;
  args: Record<string, unknown>;
  answer: (value: unknown) => void;
  fail: (text: string) => void;
}

/**
 * A fake host whose answers to the named commands wait until the test gives them; every other
 * command answers `others(cmd)` at once (null when not given).
 */
export function pendingHost(
  commands: readonly string[],
  others: (cmd: string, args: Record<string, unknown>) => unknown = () => null,
): PendingCall[] {
  const pending: PendingCall[] = [];
  mockHost((cmd, args) => {
    if (!commands.includes(cmd)) return others(cmd, args);
    return new Promise((resolve, reject) => {
      pending.push({ cmd, args, answer: resolve, fail: reject });
    });
  });
  return pending;
}

/** Lets every promise chain that is ready run to its end. */
export const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
