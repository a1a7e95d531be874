// Starting a subject and timing it until its page is usable.
import { connectPage, whenReady } from '../lib/devtools.mjs';
import { startProcess, within } from '../lib/session.mjs';

/**
 * Starts the subject and waits until its page shows what `ready` names ({ what, script }, the
 * script a page expression). Gives the running process, its page connection and the
 * milliseconds from the spawn to the first frame after that.
 */
export async function startAndWait(
  subject,
  display,
  { ready = subject.fullPage, savedState = subject.savedState, timeoutMs = 30000 } = {},
) {
  const running = await startProcess({ executable: subject.executable, display, savedState });
  try {
    const page = await connectPage(running.port, { timeoutMs });
    const reached = await Promise.race([
      within(
        page.evaluateWhileLoading(whenReady(ready.script)),
        timeoutMs,
        `showing ${ready.what}`,
      ),
      running.exited.then((code) => {
        throw new Error(`it ended (${code}) while starting:\n${running.output()}`);
      }),
    ]);
    if (reached.already) {
      // Seldom: the page got there before the first look, so the time is only an upper bound.
      process.stderr.write(`bench: ${subject.name} showed ${ready.what} before the first look\n`);
    }
    return { running, page, startMs: reached.at - running.startedAt };
  } catch (error) {
    await running.stop();
    throw error;
  }
}
