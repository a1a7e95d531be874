// What the tests give the application and read back from it: programs for it to launch, the state
// of the processes it started, its saved state (profiles.json) and its launch log.
//
//   const dirs = makeHome();
//   seedSavedState(dirs, { profiles: [profileRecord('p', 'Shack', [programRecord('a', 'Rig', file)])] });
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

// ---- programs to launch ---------------------------------------------------------------------

/** Writes a program that only waits until it is ended; gives its path. */
export function writeWaitingProgram(file) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, '#!/bin/sh\nwhile :; do sleep 1; done\n');
  chmodSync(file, 0o755);
  return file;
}

// ---- processes ------------------------------------------------------------------------------

/** The fields of /proc/<pid>/stat after the command name (state first, then the parent), or null. */
export function processState(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

/** True while the process runs (a zombie has ended). */
export function isAlive(pid) {
  const state = processState(pid);
  return state !== null && state[0] !== 'Z';
}

function childrenOf(pid) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((name) => processState(name)?.[1] === String(pid))
    .map(Number);
}

/** The ids of a process's running children that run the executable of this name. */
export function childrenNamed(pid, name) {
  return childrenOf(pid).filter((child) => {
    try {
      const stat = readFileSync(`/proc/${child}/stat`, 'utf8');
      return isAlive(child) && stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) === name;
    } catch {
      return false;
    }
  });
}

/** Ends a launched program and its children, whatever the test did with it. */
export function endTree(pid) {
  for (const child of childrenOf(pid)) endTree(child);
  try {
    process.kill(pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

// ---- saved state ----------------------------------------------------------------------------

export const statePath = (dirs) => path.join(dirs.appData, 'profiles.json');

/** Writes the saved state the application finds when it starts; a string is written as is. */
export function seedSavedState(dirs, state) {
  mkdirSync(dirs.appData, { recursive: true });
  writeFileSync(statePath(dirs), typeof state === 'string' ? state : JSON.stringify(state));
}

export const readSavedState = (dirs) => JSON.parse(readFileSync(statePath(dirs), 'utf8'));

export const programRecord = (id, label, programPath, fields = {}) => ({
  id,
  label,
  path: programPath,
  args: '',
  cwd: '',
  runAsAdmin: false,
  ...fields,
});

export const profileRecord = (id, name, programs, fields = {}) => ({
  id,
  name,
  initialDelaySeconds: 20,
  interDelaySeconds: 5,
  autoBoot: false,
  programs,
  ...fields,
});

/** The folder where the stand-ins of the Windows tools keep their stores (Run key, tasks). */
export const standinsDir = (dirs) => path.join(dirs.config, 'corvel-dezuro-standins');

// ---- launch log -----------------------------------------------------------------------------

/** The launch log's text; empty before the first line is written. */
export const readLaunchLog = (dirs) =>
  existsSync(dirs.launchLog) ? readFileSync(dirs.launchLog, 'utf8') : '';
