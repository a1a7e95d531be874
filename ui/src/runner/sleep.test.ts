import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sleepUnlessStopped, type StopFlag } from './sleep';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function track(promise: Promise<void>) {
  const state = { ended: false };
  void promise.then(() => (state.ended = true));
  return state;
}

describe('sleepUnlessStopped', () => {
  it('sleeps the whole time when not stopped', async () => {
    const sleep = track(sleepUnlessStopped(1000, { value: false }));
    await vi.advanceTimersByTimeAsync(999);
    expect(sleep.ended).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(sleep.ended).toBe(true);
  });

  it.each([0, 50, 199])(
    'ends within 200 ms of its flag being set %i ms after a check',
    async (offset) => {
      const stop: StopFlag = { value: false };
      const sleep = track(sleepUnlessStopped(60_000, stop));
      await vi.advanceTimersByTimeAsync(1000 + offset);
      expect(sleep.ended).toBe(false);
      stop.value = true;
      await vi.advanceTimersByTimeAsync(200);
      expect(sleep.ended).toBe(true);
    },
  );

  it.each([
    ['a sleep of 0 ms', 0, false],
    ['a flag already set', 5000, true],
  ])('ends at the first check for %s', async (_name, ms, stopped) => {
    const sleep = track(sleepUnlessStopped(ms, { value: stopped }));
    await vi.advanceTimersByTimeAsync(0);
    expect(sleep.ended).toBe(true);
  });
});
