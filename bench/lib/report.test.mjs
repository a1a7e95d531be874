import assert from 'node:assert/strict';
import { test } from 'node:test';
import { formatTable, summarise } from './report.mjs';

const names = { appName: 'application', referenceName: 'bare web view' };

test('a ratio target is judged on the medians', () => {
  const row = summarise({
    figure: 'cold start',
    unit: 'ms',
    app: [1200, 900, 1000],
    reference: [800, 1000, 2000],
    compare: 'ratio',
    target: { kind: 'ratio', limit: 1.1 },
  });
  assert.equal(row.appMedian, 1000);
  assert.equal(row.referenceMedian, 1000);
  assert.equal(row.comparison, 1);
  assert.equal(row.met, true);
  assert.equal(row.runs, 3);
});

test('an overhead target is the difference of the medians', () => {
  const row = summarise({
    figure: 'launch',
    unit: 'ms',
    app: [30, 31, 29],
    reference: [1, 1, 1],
    compare: 'difference',
    target: { kind: 'difference', limit: 20 },
  });
  assert.equal(row.comparison, 29);
  assert.equal(row.met, false);
});

test('an absolute target ignores the reference', () => {
  const row = summarise({
    figure: 'idle',
    unit: '% of a core',
    app: [0.05],
    reference: [0],
    compare: 'ratio',
    target: { kind: 'at most', limit: 0.1 },
  });
  assert.equal(row.comparison, null);
  assert.equal(row.met, true);
});

test('a figure without samples is reported as not measured', () => {
  const missing = summarise({
    figure: 'rows',
    unit: 'ms',
    app: [],
    reference: [5],
    compare: 'ratio',
    target: null,
  });
  const measured = summarise({
    figure: 'launch',
    unit: 'ms',
    app: [12.4],
    reference: [1.2],
    referenceName: 'direct spawn',
    compare: 'difference',
    target: { kind: 'difference', limit: 20 },
  });
  const lines = formatTable([missing, measured], names).split('\n');
  assert.equal(lines.length, 4);
  assert.match(lines[2], /^\| rows +\| not measured: no samples/);
  assert.match(
    lines[3],
    /\| 12\.4 ms +\| 1\.20 ms \(direct spawn\) \| \+11\.2 ms +\| ≤ \+20 ms met +\| 1 +\|$/,
  );
  // Every line is as wide as the header: the columns line up in a terminal.
  assert.ok(lines.every((line) => line.length === lines[0].length));
});
