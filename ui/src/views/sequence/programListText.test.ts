import { describe, expect, it } from 'vitest';
import { duplicatedPaths, idsAfterDrop, launchOptionsSummary } from './programListText';

describe('duplicatedPaths', () => {
  it('finds paths queued more than once, letter case ignored', () => {
    const paths = ['C:\\Tools\\a.exe', 'C:\\Tools\\b.exe', 'c:\\tools\\A.EXE', 'D:\\c.exe'];
    expect([...duplicatedPaths(paths.map((path) => ({ path })))]).toEqual(['c:\\tools\\a.exe']);
  });
});

describe('launchOptionsSummary', () => {
  it.each([
    { args: '', cwd: '', summary: null },
    { args: '--minimized', cwd: '', summary: 'args: --minimized' },
    { args: '', cwd: 'D:\\Logs', summary: 'cwd: D:\\Logs' },
    { args: '-v', cwd: 'D:\\Logs', summary: 'args: -v  ·  cwd: D:\\Logs' },
    { args: ' ', cwd: '', summary: 'args:  ' },
  ])('args "$args" and cwd "$cwd" read $summary', ({ args, cwd, summary }) => {
    expect(launchOptionsSummary({ args, cwd })).toBe(summary);
  });
});

describe('idsAfterDrop', () => {
  const ids = ['A', 'B', 'C', 'D'];
  it.each([
    { dragged: 'A', target: 'C', result: ['B', 'C', 'A', 'D'] },
    { dragged: 'D', target: 'B', result: ['A', 'D', 'B', 'C'] },
    { dragged: 'B', target: 'A', result: ['B', 'A', 'C', 'D'] },
    { dragged: 'A', target: 'D', result: ['B', 'C', 'D', 'A'] },
    { dragged: 'A', target: 'A', result: null },
    { dragged: 'X', target: 'B', result: null },
    { dragged: 'A', target: 'X', result: null },
  ])('$dragged dropped on $target gives $result', ({ dragged, target, result }) => {
    expect(idsAfterDrop(ids, dragged, target)).toEqual(result);
  });
});
