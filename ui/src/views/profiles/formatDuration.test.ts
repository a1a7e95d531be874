import { expect, it } from 'vitest';
import { formatDuration } from './formatDuration';

it.each([
  [0, '0s'],
  [5, '5s'],
  [59, '59s'],
  [60, '1m 00s'],
  [65, '1m 05s'],
  [300, '5m 00s'],
  [1000, '16m 40s'],
])('%i seconds read %s', (seconds, text) => {
  expect(formatDuration(seconds)).toBe(text);
});
