import assert from 'node:assert/strict';
import { test } from 'node:test';
import { median, percentile, ratio } from './stats.mjs';

test('median of odd and even counts, whatever the order', () => {
  assert.equal(median([5, 1, 3]), 3);
  assert.equal(median([4, 1, 3, 2]), 2.5);
  assert.equal(median([7]), 7);
});

test('nearest-rank percentiles of 1,000 round trips', () => {
  const samples = Array.from({ length: 1000 }, (_, i) => 1000 - i); // 1000 … 1, reversed
  assert.equal(percentile(samples, 50), 500);
  assert.equal(percentile(samples, 99), 990);
  assert.equal(percentile(samples, 100), 1000);
  assert.equal(percentile([3, 1, 2], 99), 3);
  assert.equal(percentile([3, 1, 2], 0), 1);
});

test('no samples is an error, not a figure', () => {
  assert.throws(() => median([]), /no samples/);
  assert.throws(() => percentile([], 50), /no samples/);
});

test('a ratio against a zero reference is no ratio', () => {
  assert.equal(ratio(3, 2), 1.5);
  assert.equal(ratio(0.02, 0), null);
});
