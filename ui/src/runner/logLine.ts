import { invoke } from '../host';

/** Appends a line to the launch log. Never waited for: a lost log line must not hold up a run. */
export function logLine(message: string): void {
  invoke<null>('log_message', { message }).catch(() => {});
}
