import { ask, errorText, invoke } from '../../host';
import { showMessage } from '../../store/showMessage';
import { trimWhiteSpace } from '../../store/trimWhiteSpace';

export const EMPTY_LOG_TEXT = 'No log entries yet — run a sequence to see it here.';
export const LOG_CLEARED_TEXT = 'Log cleared.';

/** The text the log box shows: the launch log, or why there is none to show. */
export async function readLaunchLogText(): Promise<string> {
  try {
    const log = trimWhiteSpace(await invoke<string>('get_log'));
    return log === '' ? EMPTY_LOG_TEXT : log;
  } catch (error) {
    return `Could not read log: ${errorText(error)}`;
  }
}

/**
 * Clears the launch log once the user has said OK. True when it was cleared; a failure has then
 * already been shown in a message box.
 */
export async function clearLaunchLog(): Promise<boolean> {
  if (!(await ask('Clear the launch log?'))) return false;
  try {
    await invoke('clear_log');
    return true;
  } catch (error) {
    showMessage(clearLogFailureText(errorText(error)));
    return false;
  }
}

/** What a failed clear says: the host's own text already names the action, which is said once. */
export function clearLogFailureText(error: string): string {
  return error.startsWith('Could not clear log') ? error : `Could not clear log: ${error}`;
}
