/** A flag shared by reference, so whoever holds it can stop a sleep that is already running. */
export interface StopFlag {
  value: boolean;
}

const STOP_CHECK_MS = 200;

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/** Sleeps for `ms`, or less when `stop` is set meanwhile (seen within 200 ms). */
export async function sleepUnlessStopped(ms: number, stop: StopFlag): Promise<void> {
  const start = Date.now();
  while (!stop.value && Date.now() - start < ms) {
    await sleep(STOP_CHECK_MS);
  }
}

/** Waits until `done()` holds, looking every 200 ms, or until `stop` is set. */
export async function sleepUntil(done: () => boolean, stop: StopFlag): Promise<void> {
  while (!stop.value && !done()) {
    await sleep(STOP_CHECK_MS);
  }
}
