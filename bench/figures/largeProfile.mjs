// A profile of many programs: how long until every row is shown, and how long the missing-file
// check takes that one keystroke in a row's label starts.
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { sleep, within } from '../lib/session.mjs';
import { whenReady } from '../lib/devtools.mjs';
import { savedStateWith } from '../lib/subjects.mjs';
import { startAndWait } from './startup.mjs';

const labelPrefix = 'bench-program-';

/** Programs with paths of their own, most present, one in four missing, as after a clean-up. */
function largeProfileState(folder, count) {
  const programs = [];
  let present = 0;
  for (let i = 1; i <= count; i++) {
    const name = `tool-${String(i).padStart(3, '0')}.exe`;
    const file = path.join(folder, name);
    if (i % 4) {
      writeFileSync(file, '#!/bin/sh\n');
      chmodSync(file, 0o755);
      present += 1;
    }
    programs.push({
      id: `bench-${i}`,
      label: `${labelPrefix}${String(i).padStart(3, '0')}`,
      path: file,
      args: i % 3 ? '' : '--minimized',
      cwd: '',
      runAsAdmin: false,
    });
  }
  return { state: savedStateWith(programs), present };
}

const rowsShown = (count) => ({
  what: `all ${count} rows`,
  script: `[...document.querySelectorAll('input')].filter((i) => i.value.startsWith('${labelPrefix}')).length === ${count}`,
});
// The host gives an icon for every file that is there; rows of missing files keep the generic one.
const iconsShown = (present) =>
  `document.querySelectorAll('img[src^="data:"]').length >= ${present}`;

// Counts the answers to path_exists that follow a keystroke, and resolves a frame after the last.
const installProbe = `(() => {
  const ipc = window.__HOST_IPC__;
  const invoke = ipc.invoke;
  const probe = { answers: 0, expected: 0, keyAt: 0, done: null };
  ipc.invoke = function (cmd, args) {
    const answer = invoke.call(this, cmd, args);
    if (cmd === 'path_exists') {
      const count = () => {
        probe.answers += 1;
        if (probe.done && probe.answers === probe.expected) probe.done();
      };
      answer.then(count, count);
    }
    return answer;
  };
  window.__benchProbe = probe;
})()`;

const armKeystroke = (count) => `new Promise((resolve) => {
  const probe = window.__benchProbe;
  const input = [...document.querySelectorAll('input')].find((i) => i.value.startsWith('${labelPrefix}001'));
  input.focus();
  input.setSelectionRange(input.value.length, input.value.length);
  probe.answers = 0;
  probe.expected = ${count};
  probe.finished = new Promise((finish) => {
    probe.done = () => requestAnimationFrame(() => setTimeout(() => finish(performance.now() - probe.keyAt), 0));
  });
  document.addEventListener('keydown', () => (probe.keyAt = performance.now()), { capture: true, once: true });
  resolve(true);
})`;

/** One session with a profile of `count` programs; `keystrokes` samples of the check. */
export async function measureLargeProfile(
  subject,
  display,
  { count, keystrokes, timeoutMs = 60000 },
) {
  const folder = mkdtempSync(path.join(tmpdir(), 'corvel-bench-programs-'));
  try {
    const { state, present } = largeProfileState(folder, count);
    const { running, page, startMs } = await startAndWait(subject, display, {
      ready: rowsShown(count),
      savedState: state,
      timeoutMs,
    });
    try {
      // Icons come one child process at a time; the check is timed once they are all in.
      await within(page.evaluate(whenReady(iconsShown(present))), timeoutMs, 'showing every icon');
      const iconsMs = Date.now() - running.startedAt;
      await page.evaluate(installProbe);
      const checks = [];
      for (let i = 0; i < keystrokes; i++) {
        await page.evaluate(armKeystroke(count));
        await page.typeCharacter('x');
        checks.push(await page.evaluate('window.__benchProbe.finished'));
        await sleep(300);
      }
      return { rowsMs: startMs, iconsMs, checks };
    } finally {
      page.close();
      await running.stop();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
