// What a subject costs while it stays: memory shown and hidden to the tray, and CPU time while it
// sits hidden and idle.
import { clockTicksPerSecond, treeMemory, treeTicks } from '../lib/proc.mjs';
import { sleep, within } from '../lib/session.mjs';
import { startAndWait } from './startup.mjs';

const hiddenPage = `new Promise((resolve) => {
  if (document.visibilityState === 'hidden') return resolve(true);
  document.addEventListener('visibilitychange', () => document.visibilityState === 'hidden' && resolve(true));
})`;

/**
 * One stay: start, footprint at settleMs after the start, hide through the page's own close
 * request, footprint settleMs later, then CPU time over idleMs.
 */
export async function measureResidency(subject, display, { settleMs, idleMs }) {
  const { running, page, startMs } = await startAndWait(subject, display);
  try {
    await sleep(Math.max(0, running.startedAt + settleMs - Date.now()));
    const shown = treeMemory(running.pid);

    // Closing the window is what sends the application to the tray.
    await page.evaluate('window.close()');
    await within(page.evaluate(hiddenPage), 10000, 'hiding the window on window.close()');
    // Nothing from the benchmark stays attached while it idles.
    page.close();
    await sleep(settleMs);
    const hidden = treeMemory(running.pid);

    const before = treeTicks(running.pid);
    await sleep(idleMs);
    const after = treeTicks(running.pid);
    const idleCoreShare = (after - before) / clockTicksPerSecond() / (idleMs / 1000);
    return {
      startMs,
      shown,
      hidden,
      idleCoreShare,
    };
  } finally {
    await running.stop();
  }
}
