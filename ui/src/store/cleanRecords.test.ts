import { describe, expect, it, vi } from 'vitest';
import {
  MAX_DELAY_SECONDS,
  normalizeProfiles,
  reportCleaning,
  type CleaningNotes,
} from './cleanRecords';
import type { Profile } from './records';

const freshId = expect.stringMatching(/^[0-9a-z]{9,}$/);
const texts = (notes: CleaningNotes) => notes.map((note) => note.text);

function one(record: unknown): { profile: Profile | undefined; notes: CleaningNotes } {
  const notes: CleaningNotes = [];
  const [profile] = normalizeProfiles([record], notes);
  return { profile, notes };
}

const program = {
  id: 'g',
  label: 'Rig',
  path: 'C:\\rig.exe',
  args: '-v',
  cwd: 'D:\\',
  runAsAdmin: true,
};

describe('normalizeProfiles', () => {
  it('keeps a well-formed profile exactly, and notes nothing', () => {
    const record = {
      id: 'p',
      name: 'Shack',
      initialDelaySeconds: 900,
      interDelaySeconds: 0,
      autoBoot: true,
      programs: [program],
    };
    const { profile, notes } = one(record);
    expect(profile).toEqual(record);
    expect(notes).toEqual([]);
  });

  it('fills defaults where a key is absent or null, silently', () => {
    const { profile, notes } = one({
      id: 'p',
      name: 'N',
      initialDelaySeconds: null,
      programs: [{ id: 'x', label: 'L', path: 'P', cwd: null }],
    });
    expect(profile).toEqual({
      id: 'p',
      name: 'N',
      initialDelaySeconds: 20,
      interDelaySeconds: 5,
      autoBoot: false,
      programs: [{ id: 'x', label: 'L', path: 'P', args: '', cwd: '', runAsAdmin: false }],
    });
    expect(notes).toEqual([]);
    expect(one({}).profile).toEqual({
      id: freshId,
      name: '',
      initialDelaySeconds: 20,
      interDelaySeconds: 5,
      autoBoot: false,
      programs: [],
    });
  });

  const hostileObject = { valueOf: 1, toString: 1 };
  // Each row: a profile field, the stored value, what the profile holds after cleaning.
  it.each([
    ['name', 5, ''],
    ['name', ['x'], ''],
    ['name', hostileObject, ''],
    ['initialDelaySeconds', hostileObject, 20],
    ['initialDelaySeconds', '30', 20],
    ['initialDelaySeconds', Infinity, 20],
    ['initialDelaySeconds', true, 20],
    ['interDelaySeconds', [], 5],
    ['autoBoot', 'false', false],
    ['autoBoot', 'true', false],
    ['autoBoot', 1, false],
    ['autoBoot', {}, false],
    ['programs', 'none', []],
    ['programs', {}, []],
  ])('replaces a profile %s of %j by %j and notes it', (key, stored, expected) => {
    const { profile, notes } = one({ id: 'p', name: 'N', [key]: stored });
    expect(profile?.[key as keyof Profile]).toEqual(expected);
    expect(texts(notes)).toEqual([
      expect.stringMatching(new RegExp(`^profiles\\[0\\]\\.${key}: .+ replaced by `)),
    ]);
    expect(notes[0]?.kind).toBe('default-taken');
  });

  // A stored delay below zero meant no wait, which is how the countdown reads it; only what is
  // no finite number takes the default.
  it.each([
    [-5, 0],
    [-0.5, 0],
    [-0, 0],
    [1e308, MAX_DELAY_SECONDS],
    [MAX_DELAY_SECONDS + 2, MAX_DELAY_SECONDS],
  ])('holds a delay of %j at %j', (stored, expected) => {
    const { profile, notes } = one({ id: 'p', initialDelaySeconds: stored });
    expect(Object.is(profile?.initialDelaySeconds, expected)).toBe(true);
    expect(notes.map((note) => note.kind)).toEqual(
      Object.is(stored, -0) ? [] : ['brought-within-limits'],
    );
  });

  it('counts the programs of an object that stands where their list belongs', () => {
    const { profile, notes } = one({ id: 'p', programs: { 0: program, 1: program, x: 3 } });
    expect(profile?.programs).toEqual([]);
    expect(notes).toEqual([
      {
        kind: 'program-left-out',
        count: 2,
        text: expect.stringMatching(/^profiles\[0\]\.programs: /),
      },
    ]);
  });

  it('notes every field that a record does not have', () => {
    const { notes } = one({ id: 'p', colour: 'red', programs: [{ ...program, icon: 'x' }] });
    expect(notes).toEqual([
      { kind: 'unknown-field-left-out', text: 'profiles[0].colour: an unknown field dropped' },
      {
        kind: 'unknown-field-left-out',
        text: 'profiles[0].programs[0].icon: an unknown field dropped',
      },
    ]);
  });

  // Each row: a program field, the stored value, what the program holds after cleaning.
  it.each([
    ['label', 3, ''],
    ['path', false, ''],
    ['args', 3, ''],
    ['args', hostileObject, ''],
    ['cwd', false, ''],
    ['cwd', ['D:\\'], ''],
    ['runAsAdmin', 'false', false],
    ['runAsAdmin', 'yes', false],
    ['runAsAdmin', 0, false],
  ])('replaces a program %s of %j by %j and notes it', (key, stored, expected) => {
    const { profile, notes } = one({ id: 'p', programs: [{ ...program, [key]: stored }] });
    expect(profile?.programs[0]).toEqual({ ...program, [key]: expected });
    expect(texts(notes)).toEqual([
      expect.stringMatching(new RegExp(`^profiles\\[0\\]\\.programs\\[0\\]\\.${key}: `)),
    ]);
  });

  it("keeps values outside the sliders' ranges and fractions", () => {
    const { profile, notes } = one({ initialDelaySeconds: 0, interDelaySeconds: 1000.5 });
    expect(profile).toMatchObject({ initialDelaySeconds: 0, interDelaySeconds: 1000.5 });
    expect(one({ initialDelaySeconds: MAX_DELAY_SECONDS }).profile?.initialDelaySeconds).toBe(
      MAX_DELAY_SECONDS,
    );
    expect(notes).toEqual([]);
  });

  it('drops entries that are no record, keeping the order of the rest', () => {
    const notes: CleaningNotes = [];
    const profiles = normalizeProfiles(
      [null, { id: 'a', programs: [null, 7, program, 'x', [program]] }, 5, 'p', [], { id: 'b' }],
      notes,
    );
    expect(profiles.map((p) => p.id)).toEqual(['a', 'b']);
    expect(profiles[0]?.programs).toEqual([program]);
    expect(notes.filter((note) => note.kind === 'profile-left-out')).toHaveLength(4);
    expect(notes.filter((note) => note.kind === 'program-left-out')).toHaveLength(4);
    expect(texts(notes)).toEqual([
      'profiles[0]: null dropped',
      'profiles[2]: the number 5 dropped',
      'profiles[3]: a text dropped',
      'profiles[4]: a list dropped',
      'profiles[1].programs[0]: null dropped',
      'profiles[1].programs[1]: the number 7 dropped',
      'profiles[1].programs[3]: a text dropped',
      'profiles[1].programs[4]: a list dropped',
    ]);
  });

  it('gives a repeated profile or program id a fresh one; the first keeps its own', () => {
    const notes: CleaningNotes = [];
    const profiles = normalizeProfiles(
      [
        { id: 'a', programs: [{ id: 'g' }, { id: 'g' }] },
        { id: 'a', programs: [{ id: 'g' }, { id: 'h' }] },
        { id: 'b', programs: [{ id: 'a' }] },
      ],
      notes,
    );
    const ids = profiles.map((p) => p.id);
    const programIds = profiles.flatMap((p) => p.programs.map((g) => g.id));
    expect(ids[0]).toBe('a');
    expect(ids[1]).toEqual(freshId);
    expect(ids[2]).toBe('b');
    expect(new Set(ids).size).toBe(3);
    // Program ids are unique across the whole state; a profile's id does not count against them.
    expect(programIds[0]).toBe('g');
    expect(programIds.slice(1, 3)).toEqual([freshId, freshId]);
    expect(programIds.slice(3)).toEqual(['h', 'a']);
    expect(new Set(programIds).size).toBe(5);
    expect(notes.map((note) => note.kind)).toEqual(['id-renewed', 'id-renewed', 'id-renewed']);
    expect(notes[0]?.text).toMatch(/^profiles\[0\]\.programs\[1\]\.id: "g" repeats an earlier id/);
    expect(notes[1]?.text).toMatch(/^profiles\[1\]\.id: "a" repeats an earlier id/);
  });

  it('never reads inherited names as fields', () => {
    const record = JSON.parse('{"__proto__":{"name":"evil","autoBoot":true},"id":"p"}') as unknown;
    const { profile } = one(record);
    expect(profile).toMatchObject({ id: 'p', name: '', autoBoot: false });
    expect(one({ id: 'toString' }).profile?.id).toBe('toString');
  });

  it('writes exactly the record keys in their order', () => {
    const { profile } = one({
      programs: [{ extra: 1, runAsAdmin: true, path: 'b', label: 'a', id: 'q' }],
      colour: 'red',
      name: 'N',
      id: 'p',
    });
    expect(Object.keys(profile ?? {})).toEqual([
      'id',
      'name',
      'initialDelaySeconds',
      'interDelaySeconds',
      'autoBoot',
      'programs',
    ]);
    expect(Object.keys(profile?.programs[0] ?? {})).toEqual([
      'id',
      'label',
      'path',
      'args',
      'cwd',
      'runAsAdmin',
    ]);
  });
});

describe('reportCleaning', () => {
  it('says nothing when nothing was cleaned, and everything else in one message', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    reportCleaning('The saved state', []);
    expect(warn).not.toHaveBeenCalled();
    const notes: CleaningNotes = Array.from({ length: 60 }, (_, i) => ({
      kind: 'profile-left-out',
      text: `profiles[${i}]: null dropped`,
    }));
    reportCleaning('The saved state', notes);
    expect(warn).toHaveBeenCalledTimes(1);
    const text = String(warn.mock.calls[0]?.[0]);
    expect(text).toMatch(/^The saved state held values that could not be used:\nprofiles\[0\]/);
    expect(text).toContain('profiles[49]: null dropped\n… and 10 more');
    expect(text).not.toContain('profiles[50]');
  });
});
