import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearMocks } from '../../host';
import {
  CHECK_AFTER_EDITS_MS,
  checkMissingFiles,
  MissingFileWatch,
  sameFlags,
  sameProgramPaths,
  type MissingFlags,
} from './missingFiles';
import { flush, pendingHost, type PendingCall } from '../testKit/pendingHost';

const programs = [
  { id: 'there', path: 'C:\\Ham\\there.exe' },
  { id: 'gone', path: 'C:\\Ham\\gone.exe' },
  { id: 'unknown', path: 'C:\\Ham\\unknown.exe' },
];

let calls: PendingCall[];
let results: Array<Record<string, boolean>>;
const done = (flags: MissingFlags) => results.push(Object.fromEntries(flags));

beforeEach(() => {
  calls = pendingHost(['path_exists']);
  results = [];
});
afterEach(() => clearMocks());

it('asks about every program at once and reports when all answers are in', async () => {
  checkMissingFiles(programs, done);
  await flush();
  expect(calls.map((call) => call.args)).toEqual(programs.map(({ path }) => ({ path })));

  calls[0]?.answer(true);
  calls[1]?.answer(false);
  await flush();
  expect(results).toEqual([]);

  // A check that fails counts the file as there.
  calls[2]?.fail('Could not ask');
  await flush();
  expect(results).toEqual([{ there: false, gone: true, unknown: false }]);
});

it('drops the result of a check that was stopped before it completed', async () => {
  const older = checkMissingFiles(programs.slice(0, 1), done);
  await flush();
  older.stop();
  checkMissingFiles(programs.slice(1, 2), done);
  await flush();

  calls[1]?.answer(false);
  calls[0]?.answer(false);
  await flush();
  expect(results).toEqual([{ gone: true }]);
});

it('reports an empty list as no flags', async () => {
  checkMissingFiles([], done);
  await flush();
  expect(calls).toEqual([]);
  expect(results).toEqual([{}]);
});

describe('sameProgramPaths', () => {
  const list = [
    { id: 'a', path: 'C:\\a.exe', label: 'A', args: '' },
    { id: 'b', path: 'C:\\b.exe', label: 'B', args: '' },
  ];
  it.each([
    ['the same list', list, true],
    ['other labels and arguments', list.map((p) => ({ ...p, label: 'X', args: '-v' })), true],
    ['a path changed', [list[0], { ...list[1], path: 'C:\\c.exe' }], false],
    ['a path changed only in letter case', [list[0], { ...list[1], path: 'c:\\B.EXE' }], false],
    ['another program at the same path', [list[0], { ...list[1], id: 'c' }], false],
    ['the order changed', [list[1], list[0]], false],
    ['a program more', [...list, { id: 'c', path: 'C:\\c.exe' }], false],
    ['a program less', list.slice(0, 1), false],
  ])('%s: %s', (_name, after, same) => {
    expect(sameProgramPaths(list, after as typeof list)).toBe(same);
  });
});

describe('MissingFileWatch', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const asked = () => calls.map((call) => call.args.path);
  const one = programs.slice(0, 1);
  const two = programs.slice(0, 2);

  it('checks other files at once, and edits that keep the paths once they pause', async () => {
    const watch = new MissingFileWatch(done);
    watch.filesChanged(one);
    await vi.advanceTimersByTimeAsync(0);
    expect(asked()).toEqual(['C:\\Ham\\there.exe']);

    // A keystroke after each other: no check while they come, one once they pause.
    for (let key = 0; key < 5; key++) {
      watch.edited(one);
      await vi.advanceTimersByTimeAsync(CHECK_AFTER_EDITS_MS - 1);
    }
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked()).toEqual(['C:\\Ham\\there.exe', 'C:\\Ham\\there.exe']);

    // The file went meanwhile: the check after the pause tells.
    calls[1]?.answer(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(results).toEqual([{ there: true }]);
    watch.stop();
  });

  it('drops a waiting check when the files change or the list goes', async () => {
    const watch = new MissingFileWatch(done);
    watch.edited(one);
    watch.filesChanged(two);
    await vi.advanceTimersByTimeAsync(CHECK_AFTER_EDITS_MS * 3);
    expect(calls).toHaveLength(2);

    watch.edited(two);
    watch.stop();
    await vi.advanceTimersByTimeAsync(CHECK_AFTER_EDITS_MS * 3);
    expect(calls).toHaveLength(2);
    calls[0]?.answer(false);
    calls[1]?.answer(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(results).toEqual([]);
  });
});

describe('sameFlags', () => {
  it.each([
    [{ a: true, b: false }, { a: true, b: false }, true],
    [{ a: true, b: false }, { a: false, b: false }, false],
    [{ a: true }, { a: true, b: false }, false],
    [{ a: false }, { b: false }, false],
  ])('%j and %j: %s', (before, after, same) => {
    expect(sameFlags(new Map(Object.entries(before)), new Map(Object.entries(after)))).toBe(same);
  });
});
