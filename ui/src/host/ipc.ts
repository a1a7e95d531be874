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
}

declare global {
  interface Window {
    __HOST_IPC__?: HostIpc;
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
