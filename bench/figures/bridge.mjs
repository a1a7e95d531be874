// Round trips over the bridge from the page: one after another, and many at once. For the
// application, also launches of a small program through the stand-ins.
import { sleep } from '../lib/session.mjs';
import { startAndWait } from './startup.mjs';

/** Page script: sequential round trips, then bursts of burstSize at once. */
function roundTripScript(call, { warmUp, sequential, burstSize, bursts }) {
  return `(async () => {
    const call = () => ${call};
    const burst = async (size) => {
      const started = performance.now();
      await Promise.all(Array.from({ length: size }, call));
      return performance.now() - started;
    };
    for (let i = 0; i < ${warmUp}; i++) await call();
    const times = [];
    for (let i = 0; i < ${sequential}; i++) {
      const started = performance.now();
      await call();
      times.push(performance.now() - started);
    }
    const bursts = [];
    for (let i = 0; i < ${bursts}; i++) bursts.push(await burst(${burstSize}));
    return { times, bursts };
  })()`;
}

/**
 * One session: start (a start-up sample), a quiet while, then the round trips; then `launch`, when
 * given, with the page (it times the application's launches).
 */
export async function measureBridge(subject, display, settings, { launch } = {}) {
  const { running, page, startMs } = await startAndWait(subject, display);
  try {
    // The application's own start-up calls (icons, checks, the start-up entry) finish first.
    await sleep(settings.quietMs);
    const trips = await page.evaluate(roundTripScript(subject.roundTrip, settings));
    const launches = launch ? await launch(page) : null;
    return { startMs, ...trips, launches };
  } finally {
    page.close();
    await running.stop();
  }
}
