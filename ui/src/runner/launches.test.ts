import { describe, expect, it } from 'vitest';
import { closeTargetsOf, hasLaunchesOf, leftoverGroups, type Launch } from './launches';
import type { RunnerProfile } from './runState';
import { program } from './testHarness';

const station = (programIds: string[], id = 'station', name = 'Station'): RunnerProfile => ({
  id,
  name,
  initialDelaySeconds: 0,
  interDelaySeconds: 0,
  programs: programIds.map((programId) => program(programId)),
});

/** A launch list written as "profile/program:pid", oldest first. */
function launches(profiles: RunnerProfile[], ...entries: string[]): Launch[] {
  return entries.map((entry) => {
    const [where, pid] = entry.split(':');
    const [profileId, programId] = where.split('/');
    const profile = profiles.find((p) => p.id === profileId)!;
    return { pid: Number(pid), profile, program: program(programId) };
  });
}

describe('closeTargetsOf', () => {
  const a = station(['a', 'b', 'c']);
  const other = station(['x'], 'other');

  it.each([
    ['one launch each, reverse list order', ['station/a:1', 'station/c:2'], ['c:2@2', 'a:1@0']],
    [
      'launched twice: each program newest first',
      ['station/a:1', 'station/b:2', 'station/a:3', 'station/b:4'],
      ['b:4@1', 'b:2@1', 'a:3@0', 'a:1@0'],
    ],
    ['another profile with the same program id', ['other/a:1', 'station/a:2'], ['a:2@0']],
    ['a program no longer in the list', ['station/z:1'], []],
  ])('%s', (_case, entries, expected) => {
    const list = launches([a, other], ...entries);
    expect(
      closeTargetsOf(a, list).map((t) => `${t.launch.program.id}:${t.launch.pid}@${t.index}`),
    ).toEqual(expected);
  });

  it('closes by the label the program has now', () => {
    const renamed = { ...a, programs: [{ ...a.programs[0], label: 'Renamed' }] };
    expect(closeTargetsOf(renamed, launches([a], 'station/a:1'))[0].label).toBe('Renamed');
  });

  it('passes over a launch whose program id now names another path', () => {
    const replaced = { ...a, programs: [{ ...a.programs[0], path: 'C:\\other\\a.exe' }] };
    const list = launches([a], 'station/a:1');
    expect(closeTargetsOf(replaced, list)).toEqual([]);
    expect(hasLaunchesOf(replaced, list)).toBe(false);
    expect(hasLaunchesOf(a, list)).toBe(true);
  });
});

describe('leftoverGroups', () => {
  const kept = station(['a'], 'kept', 'Kept');
  const gone = station(['g'], 'gone', 'Gone');
  const shrunk = station(['s', 'removed'], 'shrunk', 'Shrunk');
  const shrunkNow = { ...shrunk, programs: [shrunk.programs[0]] };

  it.each([
    ['nothing left over', ['kept/a:1'], []],
    ['a deleted profile', ['kept/a:1', 'gone/g:2', 'gone/g:3'], ['Gone 3,2']],
    ['a program removed from its profile', ['shrunk/s:1', 'shrunk/removed:2'], ['Shrunk 2']],
    [
      'interleaved profiles stay in reverse launch order',
      ['gone/g:1', 'shrunk/removed:2', 'gone/g:3'],
      ['Gone 3', 'Shrunk 2', 'Gone 1'],
    ],
  ])('%s', (_case, entries, expected) => {
    const list = launches([kept, gone, shrunk], ...entries);
    const groups = leftoverGroups(list, [kept, shrunkNow]);
    expect(
      groups.map((g) => `${g.profile.name} ${g.launches.map((l) => l.pid).join(',')}`),
    ).toEqual(expected);
  });
});
