import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { parseRollup, parseStat, treeMemory, treeStats, treeTicks } from './proc.mjs';

// proc(5) fields 3 … 17 after the name: state, ppid, then fields 5 … 13 as zeros, utime, stime,
// cutime, cstime.
const statLine = (pid, name, ppid, [utime, stime, cutime, cstime]) =>
  `${pid} (${name}) S ${ppid} ${'0 '.repeat(9)}${utime} ${stime} ${cutime} ${cstime} 20 0 1 0 100\n`;

const rollup = (pss, clean, dirty) =>
  `00400000-7ffd0000 ---p 00000000 00:00 0 [rollup]\nRss: 9999 kB\nPss: ${pss} kB\n` +
  `Pss_Anon: 1 kB\nShared_Clean: 500 kB\nPrivate_Clean: ${clean} kB\nPrivate_Dirty: ${dirty} kB\n`;

const fakeProc = mkdtempSync(path.join(tmpdir(), 'bench-proc-'));
after(() => rmSync(fakeProc, { recursive: true, force: true }));

function fakeProcess(pid, ppid, ticks, pssKib, name = 'helper') {
  mkdirSync(path.join(fakeProc, String(pid)));
  writeFileSync(path.join(fakeProc, String(pid), 'stat'), statLine(pid, name, ppid, ticks));
  if (pssKib !== null) {
    writeFileSync(
      path.join(fakeProc, String(pid), 'smaps_rollup'),
      rollup(pssKib, pssKib / 10, pssKib / 5),
    );
  }
}

// 10 is the application, 11 its zygote with a renderer 12 below it; 13 ended between reading its
// stat and its rollup; 20 is an unrelated process whose parent is init.
fakeProcess(10, 1, [100, 50, 7, 3], 1000, 'corvel dezuro');
fakeProcess(11, 10, [20, 10, 0, 0], 300, 'QtWebEngine) (zygote');
fakeProcess(12, 11, [5, 5, 0, 0], 200);
fakeProcess(13, 10, [1, 0, 0, 0], null);
fakeProcess(20, 1, [999, 999, 0, 0], 5000);
writeFileSync(path.join(fakeProc, 'meminfo'), 'not a process\n');

test('a stat line whose name holds blanks and parentheses', () => {
  const stat = parseStat(statLine(11, 'Web) (Content x', 10, [20, 10, 4, 2]));
  assert.deepEqual(stat, { state: 'S', ppid: 10, ownTicks: 30, reapedTicks: 6 });
});

test('the tree holds the process and every descendant, nothing else', () => {
  assert.deepEqual([...treeStats(10, fakeProc).keys()].sort(), [10, 11, 12, 13]);
  assert.deepEqual([...treeStats(12, fakeProc).keys()], [12]);
  assert.equal(treeStats(99, fakeProc).size, 0);
});

test('PSS and private memory are summed over the processes that are still there', () => {
  assert.deepEqual(treeMemory(10, fakeProc), { pssKib: 1500, privateKib: 150 + 300, processes: 3 });
});

test('CPU ticks count own and reaped children time of the whole tree', () => {
  assert.equal(treeTicks(10, fakeProc), 100 + 50 + 7 + 3 + 30 + 10 + 1);
});

test('a rollup without the lines that matter is an error', () => {
  assert.deepEqual(parseRollup(rollup(42, 3, 4)), { pssKib: 42, privateKib: 7 });
  assert.throws(() => parseRollup('Rss: 10 kB\nPss:   42 kB\n'), /no Private_Clean line/);
  assert.throws(() => parseRollup('Rss: 10 kB\n'), /no Pss line/);
});
