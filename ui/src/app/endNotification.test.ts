import { expect, it } from 'vitest';
import type { RunStatus } from '../runner/runState';
import { endNotificationBody } from './endNotification';

it.each<[RunStatus, number, string | null]>([
  ['done', 0, '"Shack" finished — all programs launched.'],
  ['done', 2, '"Shack" finished with 2 program(s) that failed.'],
  ['closed', 0, '"Shack" closed — all programs closed.'],
  ['closed', 1, '"Shack" closed with 1 program(s) that failed.'],
  ['idle', 0, null],
  ['launching', 1, null],
  ['waiting-close-between', 0, null],
])('a run at %s with %i failure(s)', (status, failures, body) => {
  expect(endNotificationBody(status, 'Shack', failures)).toBe(body);
});
