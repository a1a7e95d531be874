import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { clearMocks } from '../host';
import { useLauncherStore } from './launcherStore';
import { labelFromPath } from './programActions';
import type { Profile, ProgramEntry } from './records';
import { recordHost, savedTexts, settle } from './storeTestHost';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

function program(id: string, path = `C:\\Ham\\${id}.exe`): ProgramEntry {
  return { id, label: id, path, args: '', cwd: '', runAsAdmin: false };
}

function profile(id: string, programs: ProgramEntry[] = []): Profile {
  return {
    id,
    name: id,
    initialDelaySeconds: 20,
    interDelaySeconds: 5,
    autoBoot: false,
    programs,
  };
}

const programIds = (profileIndex = 0) =>
  store().profiles[profileIndex]?.programs.map((p) => p.id) ?? [];

let calls: ReturnType<typeof recordHost>;

beforeEach(() => {
  useLauncherStore.setState(initial, true);
  calls = recordHost();
});

afterEach(() => {
  clearMocks();
});

describe('addProgramPaths', () => {
  it('adds supported new paths once and counts the rest', () => {
    useLauncherStore.setState({ profiles: [profile('p')] });
    const result = store().addProgramPaths('p', [
      'C:\\Ham\\Logger.exe',
      'c:\\ham\\LOGGER.EXE',
      'C:\\Ham\\notes.txt',
    ]);
    expect(result).toEqual({ added: 1, skipped: 1, duplicates: 1 });
    expect(store().profiles[0]?.programs).toEqual([
      {
        id: expect.stringMatching(/^[0-9a-z]{9,}$/),
        label: 'Logger',
        path: 'C:\\Ham\\Logger.exe',
        args: '',
        cwd: '',
        runAsAdmin: false,
      },
    ]);
    expect(savedTexts(calls)).toHaveLength(1);
  });

  it('counts paths the profile already holds, in any letter case, as duplicates', () => {
    const existing = [program('a', 'C:\\Tools\\Rig.CMD')];
    useLauncherStore.setState({ profiles: [profile('p', existing)] });
    const result = store().addProgramPaths('p', ['c:\\tools\\rig.cmd', 'D:/x/start.bat']);
    expect(result).toEqual({ added: 1, skipped: 0, duplicates: 1 });
    expect(store().profiles[0]?.programs.map((p) => p.path)).toEqual([
      'C:\\Tools\\Rig.CMD',
      'D:/x/start.bat',
    ]);
    expect(store().profiles[0]?.programs[0]).toBe(existing[0]);
  });

  it('changes and saves nothing when no path is new and supported', () => {
    const profiles = [profile('p', [program('a')])];
    useLauncherStore.setState({ profiles });
    const result = store().addProgramPaths('p', ['C:\\Ham\\a.exe', 'readme.md', 'C:\\exe']);
    expect(result).toEqual({ added: 0, skipped: 2, duplicates: 1 });
    expect(store().profiles).toBe(profiles);
    expect(calls).toEqual([]);
  });

  it('keeps the other profiles as the same records', () => {
    const other = profile('o', [program('z')]);
    useLauncherStore.setState({ profiles: [other, profile('p')] });
    store().addProgramPaths('p', ['C:\\a.lnk', 'C:\\b.BAT']);
    expect(store().profiles[0]).toBe(other);
    expect(programIds(1)).toHaveLength(2);
  });

  it.each([
    ['C:\\Ham\\Logger.EXE', 'Logger'],
    ['C:\\Setup\\setup.tar.exe', 'setup.tar'],
    ['D:/games/sub/Play.lnk', 'Play'],
    ['C:\\mixed/dir\\Run.Cmd', 'Run'],
    ['tool.bat', 'tool'],
    ['C:\\weird.exe.bat', 'weird.exe'],
  ])('labels %s as %s', (path, label) => {
    expect(labelFromPath(path)).toBe(label);
  });
});

describe('moving and reordering', () => {
  const three = () => [program('a'), program('b'), program('c')];

  it.each([
    ['first up', 'a', 'up', ['a', 'b', 'c']],
    ['last down', 'c', 'down', ['a', 'b', 'c']],
    ['middle up', 'b', 'up', ['b', 'a', 'c']],
    ['middle down', 'b', 'down', ['a', 'c', 'b']],
    ['unknown program', 'x', 'up', ['a', 'b', 'c']],
  ] as const)('moves %s and saves', (_case, id, direction, expected) => {
    useLauncherStore.setState({ profiles: [profile('p', three())] });
    const before = store().profiles[0]?.programs;
    store().moveProgram('p', id, direction);
    expect(programIds()).toEqual(expected);
    const unchanged = expected.join() === 'a,b,c';
    expect(store().profiles[0]?.programs === before).toBe(unchanged);
    expect(savedTexts(calls)).toHaveLength(1);
  });

  it('reorders to the given order', () => {
    useLauncherStore.setState({ profiles: [profile('p', three())] });
    store().reorderPrograms('p', ['c', 'a', 'b']);
    expect(programIds()).toEqual(['c', 'a', 'b']);
  });

  it.each([
    ['an id left out', ['c', 'a']],
    ['an unknown id in place of one', ['c', 'a', 'x']],
  ])('keeps the order with %s, and still saves', (_case, ids) => {
    const programs = three();
    useLauncherStore.setState({ profiles: [profile('p', programs)] });
    store().reorderPrograms('p', ids);
    expect(store().profiles[0]?.programs).toBe(programs);
    expect(savedTexts(calls)).toHaveLength(1);
  });
});

describe('program fields', () => {
  it.each([
    ['renameProgram', () => store().renameProgram('p', 'b', ' New '), { label: ' New ' }],
    ['updateProgramArgs', () => store().updateProgramArgs('p', 'b', '--fast'), { args: '--fast' }],
    ['updateProgramCwd', () => store().updateProgramCwd('p', 'b', 'D:\\w'), { cwd: 'D:\\w' }],
    ['setProgramAdmin', () => store().setProgramAdmin('p', 'b', true), { runAsAdmin: true }],
  ])('%s replaces the program list but keeps the other programs', (_name, act, change) => {
    const [a, b] = [program('a'), program('b')];
    const other = profile('o');
    useLauncherStore.setState({ profiles: [profile('p', [a, b]), other] });
    const before = store().profiles[0];
    act();
    const after = store().profiles[0];
    expect(after).not.toBe(before);
    expect(after?.programs).not.toBe(before?.programs);
    expect(after?.programs[0]).toBe(a);
    expect(after?.programs[1]).toEqual({ ...b, ...change });
    expect(store().profiles[1]).toBe(other);
    expect(savedTexts(calls)).toHaveLength(1);
  });

  it('removes a program', () => {
    useLauncherStore.setState({ profiles: [profile('p', [program('a'), program('b')])] });
    store().removeProgram('p', 'a');
    expect(programIds()).toEqual(['b']);
    expect(savedTexts(calls)).toHaveLength(1);
  });

  it('keeps every list as it is for unknown ids, and still saves', async () => {
    const profiles = [profile('p', [program('a')])];
    useLauncherStore.setState({ profiles });
    store().renameProgram('p', 'nope', 'X');
    await settle();
    store().removeProgram('p', 'nope');
    await settle();
    store().setProgramAdmin('nope', 'a', true);
    await settle();
    expect(store().profiles).toBe(profiles);
    expect(savedTexts(calls)).toHaveLength(3);
  });
});
