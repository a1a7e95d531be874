// What the tests give the application and read back from it: programs for it to launch, the state
// of the processes it started, its saved state (profiles.json) and its launch log.
//
//   const dirs = makeHome();
//   seedSavedState(dirs, { profiles: [profileRecord('p', 'Shack', [programRecord('a', 'Rig', file)])] });
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  closeSync,
  constants,
  existsSync,
  mkdirSync,
  openSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  writeFileSync,
  writeSync,
} from 'node:fs';
import path from 'node:path';
import { waitFor } from './harness.mjs';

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

/** Writes the saved state the application finds when it starts; a string or bytes as they are. */
export function seedSavedState(dirs, state) {
  mkdirSync(dirs.appData, { recursive: true });
  const asIs = typeof state === 'string' || Buffer.isBuffer(state);
  writeFileSync(statePath(dirs), asIs ? state : JSON.stringify(state));
}

export const readSavedState = (dirs) => JSON.parse(readFileSync(statePath(dirs), 'utf8'));

/**
 * Waits for the save that follows loading: it writes the state in full, as the window lays it
 * out, so a seeded state without its settings (as stationState gives it) shows when it has landed.
 */
export async function startUpSaveLanded(dirs) {
  await waitFor(() => 'theme' in readSavedState(dirs), { what: 'the start-up save' });
}

/** Files the host kept in the data folder under the given kind ("original", "unreadable"). */
export const keptCopies = (dirs, kind) =>
  readdirSync(dirs.appData).filter((name) => new RegExp(`^profiles\\.${kind}-\\d{8}-\\d{6}(-\\d+)?\\.json$`).test(name));

/** The one copy of the kind in the data folder, which holds exactly these bytes; its full path. */
export function theKeptCopy(dirs, kind, bytes) {
  const copies = keptCopies(dirs, kind);
  assert.equal(copies.length, 1, `one kept copy, not ${copies.join(', ') || 'none'}`);
  const copy = path.join(dirs.appData, copies[0]);
  assert.deepEqual(readFileSync(copy), Buffer.from(bytes), `${copy} holds the state as it was`);
  return copy;
}

/**
 * Puts a pipe where the saved state belongs, so that the application's next read of it waits, as
 * on a slow disk, until the test lets it go on: { begun(), release(bytes, { inPlace }) }. begun
 * waits until the read has started; release hands the read its bytes, and with inPlace puts them
 * in the pipe's place first as the ordinary file that every later read finds.
 */
export function holdSavedState(dirs) {
  mkdirSync(dirs.appData, { recursive: true });
  rmSync(statePath(dirs), { force: true });
  execFileSync('mkfifo', [statePath(dirs)]);
  let pipe = null;
  const begun = async () => {
    pipe ??= await waitFor(
      () => {
        try {
          return openSync(statePath(dirs), constants.O_WRONLY | constants.O_NONBLOCK);
        } catch {
          return null; // no reader yet
        }
      },
      { what: 'the read of the saved state to begin' },
    );
  };
  const release = async (bytes, { inPlace = false } = {}) => {
    await begun();
    if (inPlace) {
      writeFileSync(`${statePath(dirs)}.held`, bytes);
      renameSync(`${statePath(dirs)}.held`, statePath(dirs));
    }
    writeSync(pipe, bytes);
    closeSync(pipe);
  };
  return { begun, release };
}

/** A state of one profile, "Station", whose programs are made by `program(i)`, the first labelled "Rig". */
export function stationState(count = 1, program = () => ({})) {
  const programs = Array.from({ length: count }, (_, i) =>
    programRecord(`g${i}`, i === 0 ? 'Rig' : `Tool ${i}`, `/opt/tools/tool-${i}.exe`, program(i)),
  );
  return {
    profiles: [profileRecord('p', 'Station', programs)],
    activeProfileId: 'p',
    installId: 'e2e0000000000000e2e0000000000000',
    usageStatsEnabled: false,
  };
}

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

/** The process ids of the launches the log says succeeded, in order. */
export const launchedPidsIn = (dirs) =>
  [...readLaunchLog(dirs).matchAll(/ OK — pid (\d+)$/gm)].map((match) => Number(match[1]));
