import type { RunStatus } from '../runner/runState';

export const NOTIFICATION_TITLE = 'Corvel Dezuro';

/** The desktop notification's text for a run that reached its end; null for any other status. */
export function endNotificationBody(
  status: RunStatus,
  profileName: string,
  failures: number,
): string | null {
  if (status === 'done') {
    return failures > 0
      ? `"${profileName}" finished with ${failures} program(s) that failed.`
      : `"${profileName}" finished — all programs launched.`;
  }
  if (status === 'closed') return closedNotificationBody(profileName, failures);
  return null;
}

/** The desktop notification's text once a profile's launches are closed. */
export function closedNotificationBody(profileName: string, failures: number): string {
  return failures > 0
    ? `"${profileName}" closed with ${failures} program(s) that failed.`
    : `"${profileName}" closed — all programs closed.`;
}
