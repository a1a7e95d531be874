// Starting a subject and timing it until its page is usable.
import { connectPage, whenReady } from '../lib/devtools.mjs';
import { startProcess, within } from '../lib/session.mjs';

/**
 * Starts the subject and waits for `condition` in its page. Gives the running process, its page
 * connection and the milliseconds from the spawn to the first frame after the condition held.
 */
export async function startAndWait(
  subject,
  display,
  { condition = subject.fullPage, savedState = subject.savedState, timeoutMs = 30000 } = {},
) {
  const running = await startProcess({ executable: subject.executable, display, savedState });
  try {
    const page = await connectPage(running.port, { timeoutMs });
    const ready = await Promise.race([
      within(
        page.evaluateWhileLoading(whenReady(condition)),
        timeoutMs,
        `${subject.name}: reaching ${condition}`,
      ),
      running.exited.then((code) => {
        throw new Error(`${subject.name} ended (${code}) while starting:\n${running.output()}`);
      }),
    ]);
    return { running, page, startMs: ready.at - running.startedAt, upperBound: ready.already };
  } catch (error) {
    await running.stop();
    throw error;
  }
}
