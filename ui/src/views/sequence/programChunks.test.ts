import { describe, expect, it } from 'vitest';
import { IDLE_RUN_STATE } from '../../runner/runState';
import {
  CHUNK_SIZE,
  chunkHeightEstimate,
  chunkStarts,
  rowViewOf,
  sameRows,
  type ListState,
} from './programChunks';
import { program } from '../testKit/viewTestKit';

const list: ListState = {
  run: IDLE_RUN_STATE,
  runPositions: new Map(),
  icons: new Map([['C:\\Ham\\a.exe', 'data:a']]),
  duplicates: new Set(['c:\\ham\\a.exe']),
  missing: new Map([['a', true]]),
  editingId: 'a',
  rowDrag: { draggedId: 'a', targetId: 'b' },
};

describe('chunkStarts', () => {
  it.each([
    [0, []],
    [1, [0]],
    [CHUNK_SIZE, [0]],
    [CHUNK_SIZE + 1, [0, CHUNK_SIZE]],
    [5000, Array.from({ length: 5000 / CHUNK_SIZE }, (_, i) => i * CHUNK_SIZE)],
  ])('splits %i rows at %j', (count, starts) => {
    expect(chunkStarts(count)).toEqual(starts);
  });
});

describe('rowViewOf', () => {
  it('gathers what a row shows from the list', () => {
    expect(rowViewOf(program('a'), list)).toEqual({
      ledClass: 'text-rack-600',
      lit: false,
      failure: null,
      icon: 'data:a',
      duplicated: true,
      missing: true,
      editing: true,
      dragged: true,
      dropTarget: false,
    });
    expect(rowViewOf(program('b'), list)).toMatchObject({
      icon: undefined,
      duplicated: false,
      missing: false,
      editing: false,
      dragged: false,
      dropTarget: true,
    });
  });
});

describe('sameRows', () => {
  const programs = [program('a'), program('b')];
  const views = programs.map((p) => rowViewOf(p, list));

  it('holds for the same programs shown the same way, in fresh arrays and views', () => {
    expect(
      sameRows(
        { programs, views },
        { programs: [...programs], views: programs.map((p) => rowViewOf(p, list)) },
      ),
    ).toBe(true);
  });

  it.each([
    ['a program replaced by an edit', { programs: [{ ...programs[0]! }, programs[1]!], views }],
    ['a row less', { programs: programs.slice(0, 1), views: views.slice(0, 1) }],
    ['an icon arrived', { programs, views: [views[0]!, { ...views[1]!, icon: 'data:b' }] }],
    ['a run lit a row', { programs, views: [{ ...views[0]!, lit: true }, views[1]!] }],
  ])('fails for %s', (_name, after) => {
    expect(sameRows({ programs, views }, after)).toBe(false);
  });
});

describe('chunkHeightEstimate', () => {
  it('counts each row, the line of launch options where there is one, and the gaps between', () => {
    expect(chunkHeightEstimate([])).toBe(0);
    expect(chunkHeightEstimate([program('a')])).toBe(57);
    expect(
      chunkHeightEstimate([
        program('a'),
        program('b', { args: '-x' }),
        program('c', { cwd: 'D:\\' }),
      ]),
    ).toBe(3 * 57 + 2 * 17 + 2 * 8);
  });
});
