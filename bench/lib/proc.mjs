// What a process tree costs, read from /proc: the summed proportional set size and the CPU time
// of a process and all its descendants (the web engine's helpers included).
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

/** Fields of /proc/PID/stat after the command name, which may itself hold blanks or parens. */
export function parseStat(text) {
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  // Field n of proc(5) is fields[n - 3].
  const number = (n) => Number(fields[n - 3]);
  return {
    state: fields[0],
    ppid: number(4),
    ownTicks: number(14) + number(15),
    // Time of children that ended and were waited for moves here; counting it keeps helpers
    // that end during a measurement in the total.
    reapedTicks: number(16) + number(17),
  };
}

/**
 * From smaps_rollup, in KiB: the proportional set size, and the private (unshared) part. Shared
 * library pages count in PSS divided among every process that maps them, so PSS drops when other
 * programs built on the same libraries run; the private part does not.
 */
export function parseRollup(rollup) {
  const field = (name) => {
    const match = new RegExp(`^${name}:\\s+(\\d+) kB$`, 'm').exec(rollup);
    if (!match) throw new Error(`no ${name} line in smaps_rollup`);
    return Number(match[1]);
  };
  return { pssKib: field('Pss'), privateKib: field('Private_Clean') + field('Private_Dirty') };
}

function readOptional(file) {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return null; // the process ended meanwhile
  }
}

function allStats(procRoot) {
  const stats = new Map();
  for (const name of readdirSync(procRoot)) {
    if (!/^\d+$/.test(name)) continue;
    const text = readOptional(`${procRoot}/${name}/stat`);
    if (text) stats.set(Number(name), parseStat(text));
  }
  return stats;
}

/** The stats of rootPid and all its descendants, by process id. */
export function treeStats(rootPid, procRoot = '/proc') {
  const stats = allStats(procRoot);
  const children = new Map();
  for (const [pid, stat] of stats) {
    if (!children.has(stat.ppid)) children.set(stat.ppid, []);
    children.get(stat.ppid).push(pid);
  }
  const tree = new Map();
  const pending = stats.has(rootPid) ? [rootPid] : [];
  while (pending.length) {
    const pid = pending.pop();
    tree.set(pid, stats.get(pid));
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/** The summed PSS and private memory of the tree, in KiB, and how many processes it holds. */
export function treeMemory(rootPid, procRoot = '/proc') {
  const total = { pssKib: 0, privateKib: 0, processes: 0 };
  for (const pid of treeStats(rootPid, procRoot).keys()) {
    const rollup = readOptional(`${procRoot}/${pid}/smaps_rollup`);
    if (rollup === null) continue;
    const memory = parseRollup(rollup);
    total.pssKib += memory.pssKib;
    total.privateKib += memory.privateKib;
    total.processes += 1;
  }
  return total;
}

/** CPU ticks of the tree so far, own and reaped children's, summed. */
export function treeTicks(rootPid, procRoot = '/proc') {
  let ticks = 0;
  for (const stat of treeStats(rootPid, procRoot).values())
    ticks += stat.ownTicks + stat.reapedTicks;
  return ticks;
}

let ticksPerSecond;
export function clockTicksPerSecond() {
  ticksPerSecond ??=
    Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim()) || 100;
  return ticksPerSecond;
}
