// A profile of many programs: how long until every row and every icon is shown, and how long one
// keystroke in a row's label takes to the end of the work it starts.
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { sleep, within } from '../lib/session.mjs';
import { savedStateWith } from '../lib/subjects.mjs';
import { startAndWait } from './startup.mjs';

const labelPrefix = 'bench-program-';

/** Programs with paths of their own, most present, one in four missing, as after a clean-up. */
function largeProfileState(folder, count) {
  const programs = [];
  let present = 0;
  const digits = String(count).length;
  for (let i = 1; i <= count; i++) {
    const number = String(i).padStart(digits, '0');
    const file = path.join(folder, `tool-${number}.exe`);
    if (i % 4) {
      writeFileSync(file, '#!/bin/sh\n');
      chmodSync(file, 0o755);
      present += 1;
    }
    programs.push({
      id: `bench-${i}`,
      label: `${labelPrefix}${number}`,
      path: file,
      args: i % 3 ? '' : '--minimized',
      cwd: '',
      runAsAdmin: false,
    });
  }
  const firstLabel = `${labelPrefix}${'1'.padStart(digits, '0')}`;
  return { state: savedStateWith(programs), present, firstLabel };
}

const rowsShown = (count) => ({
  what: `all ${count} rows`,
  script: `document.querySelectorAll('[data-testid="program-row"]').length === ${count}`,
});
// The host gives an icon for every file that is there; rows of missing files keep the generic one.
// Looked for every 50 ms, not at every change: with thousands of rows, counting at each of the
// many changes while icons come in would keep the page itself busy.
const iconsShown = (present) => `new Promise((resolve) => {
  const timer = setInterval(() => {
    if (document.querySelectorAll('img[src^="data:"]').length < ${present}) return;
    clearInterval(timer);
    requestAnimationFrame(() => setTimeout(() => resolve(Date.now()), 0));
  }, 50);
})`;

// Counts the host calls made from a keystroke on, and resolves a frame after the last of them has
// answered and no further call has started: whatever the keystroke sets going (the save, a
// missing-file check) is part of its work.
const installProbe = `(() => {
  const ipc = window.__HOST_IPC__;
  const invoke = ipc.invoke;
  const probe = { armed: false, started: 0, outstanding: 0, keyAt: 0, finish: null };
  probe.tryFinish = () => {
    const startedBefore = probe.started;
    requestAnimationFrame(() => setTimeout(() => {
      if (!probe.finish || probe.outstanding > 0 || probe.started !== startedBefore) return;
      const finish = probe.finish;
      probe.finish = null;
      probe.armed = false;
      finish(performance.now() - probe.keyAt);
    }, 0));
  };
  ipc.invoke = function (cmd, args) {
    const answer = invoke.call(this, cmd, args);
    if (probe.armed) {
      probe.started += 1;
      probe.outstanding += 1;
      const done = () => {
        probe.outstanding -= 1;
        if (probe.outstanding === 0) probe.tryFinish();
      };
      answer.then(done, done);
    }
    return answer;
  };
  window.__benchProbe = probe;
})()`;

const armKeystroke = (label) => `new Promise((resolve) => {
  const probe = window.__benchProbe;
  const input = [...document.querySelectorAll('input')].find((i) => i.value.startsWith('${label}'));
  input.focus();
  input.setSelectionRange(input.value.length, input.value.length);
  probe.started = 0;
  probe.outstanding = 0;
  probe.finished = new Promise((finish) => (probe.finish = finish));
  document.addEventListener('keydown', () => {
    probe.keyAt = performance.now();
    probe.armed = true;
    probe.tryFinish();
  }, { capture: true, once: true });
  resolve(true);
})`;

/** One session with a profile of `count` programs; `keystrokes` samples of a keystroke's work. */
export async function measureLargeProfile(
  subject,
  display,
  { count, keystrokes, timeoutMs = 60000 },
) {
  const folder = mkdtempSync(path.join(tmpdir(), 'corvel-bench-programs-'));
  try {
    const { state, present, firstLabel } = largeProfileState(folder, count);
    const { running, page, startMs } = await startAndWait(subject, display, {
      ready: rowsShown(count),
      savedState: state,
      timeoutMs,
    });
    try {
      // Icons come one child process at a time; the keystrokes are timed once they are all in.
      const iconsAt = await within(
        page.evaluate(iconsShown(present)),
        timeoutMs,
        'showing every icon',
      );
      const iconsMs = iconsAt - running.startedAt;
      await page.evaluate(installProbe);
      const keys = [];
      for (let i = 0; i < keystrokes; i++) {
        await page.evaluate(armKeystroke(firstLabel));
        await page.typeCharacter('x');
        keys.push(
          await within(
            page.evaluate('window.__benchProbe.finished'),
            timeoutMs,
            'finishing the work of a keystroke',
          ),
        );
        await sleep(300);
      }
      return { rowsMs: startMs, iconsMs, keys };
    } finally {
      page.close();
      await running.stop();
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
