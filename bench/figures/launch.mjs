// Launching a small program: through the application (page, bridge, the powershell stand-in)
// against spawning the same program directly.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { repoRoot } from '../lib/subjects.mjs';

// Small, already on every system, and it stays until it is ended.
export const smallProgram = { path: '/bin/sleep', args: ['60'] };
// The first starts also fill caches; they are left out of the figures.
const warmUp = 2;
const directSpawn = path.join(repoRoot, 'build/bench/direct-spawn');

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

/**
 * Milliseconds each posix_spawn of the same program takes in a native process of its own, in a
 * session of its own as the stand-in starts it: the least a launch can cost.
 */
export function spawnDirectly(count) {
  const output = execFileSync(
    directSpawn,
    [String(warmUp + count), smallProgram.path, ...smallProgram.args],
    { encoding: 'utf8' },
  );
  return output.trim().split('\n').map(Number).slice(warmUp);
}
