/** One event as the host delivers it to a listener. */
export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

/** The global the host installs before any page script runs. */
export interface HostIpc {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  onEvent?: (handlerId: number, event: HostEvent) => void;
  /**
   * Left by the page as it starts loading its state; the host calls it when the application quits.
   * It answers null until the state is loaded, and while the file holds one the user has not yet
   * been told about.
   */
  takeStateAtQuit?: () => StateAtQuit | null;
}

/**
 * The saved-state text the page hands over at Quit, and whether the file holds it already as far
 * as the page knows: the host then writes it only when the file has gone.
 */
export interface StateAtQuit {
  json: string;
  onDisk: boolean;
}

/** How a call that the page document made settled: its answer, or its error. */
export interface EarlyOutcome {
  ok: boolean;
  value: unknown;
}

declare global {
  interface Window {
    __HOST_IPC__?: HostIpc;
    /** Calls the page document starts before the page's script has loaded, by command. */
    __EARLY_CALLS__?: Record<string, Promise<EarlyOutcome> | undefined>;
  }
}

export const MISSING_HOST_TEXT = 'The host bridge is not available';

/** The error text of a failed call: callers show it as it is, so it is always a string. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export function hostIpc(): HostIpc | undefined {
  return window.__HOST_IPC__;
}

/**
 * The answer to a call that the page document made while the script was still loading, for the
 * one caller that takes it: later callers get undefined and ask the host themselves. It settles
 * as `invoke` would.
 */
export function takeEarlyCall<T>(cmd: string): Promise<T> | undefined {
  const calls = window.__EARLY_CALLS__;
  const early = calls?.[cmd];
  if (!calls || !early) return undefined;
  delete calls[cmd];
  return early.then((outcome) => {
    if (!outcome.ok) throw errorText(outcome.value);
    return outcome.value as T;
  });
}

/**
 * Calls a host command. Resolves with its JSON answer; rejects with the error text (a string),
 * which is the exact text the page shows to the user.
 */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const ipc = hostIpc();
  if (!ipc) throw MISSING_HOST_TEXT;
  try {
    return (await ipc.invoke(cmd, args)) as T;
  } catch (error) {
    throw errorText(error);
  }
}
