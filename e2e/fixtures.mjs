// What the tests give the application and read back from it: programs for it to launch, the state
// of the processes it started, its saved state (profiles.json) and its launch log.
//
//   const dirs = makeHome();
//   seedSavedState(dirs, { profiles: [profileRecord('p', 'Shack', [programRecord('a', 'Rig', file)])] });
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { repoRoot, waitFor } from './harness.mjs';

const heldFileProgram = path.join(repoRoot, 'build/bin/corvel_held_file');

// ---- programs to launch ---------------------------------------------------------------------

/**
 * Writes a program that only waits until it is ended; gives its path. With pidFile, each start of
 * it first adds its process id to that file, for a test that cannot read it from the launch log.
 */
export function writeWaitingProgram(file, { pidFile = null } = {}) {
  mkdirSync(path.dirname(file), { recursive: true });
  const notePid = pidFile ? `echo $$ >> '${pidFile.replaceAll("'", `'\\''`)}'\n` : '';
  writeFileSync(file, `#!/bin/sh\n${notePid}while :; do sleep 1; done\n`);
  chmodSync(file, 0o755);
  return file;
}

/** The process ids that programs written with a pidFile have noted in it, in order. */
export const pidsNotedIn = (pidFile) =>
  existsSync(pidFile) ? readFileSync(pidFile, 'utf8').split('\n').filter(Boolean).map(Number) : [];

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
 * Makes the next read of the saved state as slow as the test likes, as a slow disk would: the file
 * is made empty and a helper program holds a lease on it, so the application's open of it waits
 * until the helper lets go. `begun()` resolves once a read waits; `release(bytes)` puts the bytes
 * in the file and lets the read go on, which finds them there, as every later read does.
 */
export async function holdSavedState(dirs) {
  mkdirSync(dirs.appData, { recursive: true });
  rmSync(statePath(dirs), { force: true });
  const holder = spawn(heldFileProgram, [statePath(dirs)], { stdio: ['pipe', 'pipe', 'inherit'] });
  let said = '';
  holder.stdout.setEncoding('utf8').on('data', (text) => (said += text));
  const ended = new Promise((resolve) => holder.once('exit', (code, signal) => resolve({ code, signal })));
  const hasSaid = (word) =>
    Promise.race([
      waitFor(() => said.split('\n').includes(word), { what: `the helper holding the file to say "${word}"` }),
      ended.then((end) => assert.fail(`the helper holding the file ended (${JSON.stringify(end)}) before "${word}"`)),
    ]);
  await hasSaid('held');
  const begun = () => hasSaid('begun');
  const release = async (bytes) => {
    await begun();
    holder.stdin.end(bytes);
    assert.deepEqual(await ended, { code: 0, signal: null }, 'the helper let the file go');
  };
  return { begun, release };
}

/** Two profiles, so that the default profile a lost state leads to cannot pass for them. */
export const twoProfiles = () => ({
  ...stationState(),
  profiles: [
    profileRecord('p', 'Station', [programRecord('g0', 'Rig', '/opt/tools/rig.exe')]),
    profileRecord('q', 'Contest', [programRecord('g1', 'Logger', '/opt/tools/logger.exe')]),
  ],
});

/**
 * Makes profiles.json a link to a file holding twoProfiles() in a folder of its own (a synced
 * folder), the link's text as `linkText` spells it; gives that file.
 */
export function linkStateInto(dirs, folder, linkText = (target) => target) {
  const target = path.join(dirs.root, folder, 'profiles.json');
  mkdirSync(path.dirname(target), { recursive: true });
  mkdirSync(dirs.appData, { recursive: true });
  writeFileSync(target, JSON.stringify(twoProfiles()));
  symlinkSync(linkText(target), statePath(dirs));
  return target;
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
