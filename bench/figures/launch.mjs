// Launching a small program: through the application (page, bridge, the powershell stand-in)
// against spawning the same program straight from this process.
import { spawn } from 'node:child_process';

// Small, already on every system, and it stays until it is ended.
export const smallProgram = { path: '/bin/sleep', args: ['60'] };
// The first starts also fill caches; they are left out of the figures.
const warmUp = 2;

function endAll(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

/** Milliseconds from each launch_program call in the page to its answer. */
export async function launchThroughApplication(page, count) {
  const request = JSON.stringify({
    label: 'Bench',
    path: smallProgram.path,
    args: smallProgram.args.join(' '),
    cwd: null,
    runAsAdmin: false,
  });
  const { times, pids } = await page.evaluate(`(async () => {
    const times = [];
    const pids = [];
    for (let i = 0; i < ${warmUp + count}; i++) {
      const started = performance.now();
      pids.push(await window.__HOST_IPC__.invoke('launch_program', ${request}));
      times.push(performance.now() - started);
    }
    return { times, pids };
  })()`);
  endAll(pids);
  return times.slice(warmUp);
}

/** Milliseconds each spawn takes until the program runs (the call returns once it is executed). */
export function spawnDirectly(count) {
  const times = [];
  const pids = [];
  for (let i = 0; i < warmUp + count; i++) {
    const started = process.hrtime.bigint();
    const child = spawn(smallProgram.path, smallProgram.args, { detached: true, stdio: 'ignore' });
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
    child.unref();
    pids.push(child.pid);
  }
  endAll(pids);
  return times.slice(warmUp);
}
