import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createDefaultProfile,
  makeId,
  makeInstallId,
  normalizeProfile,
  profileExportText,
  savedStateOf,
  savedStateText,
  type Profile,
  type SavedState,
} from './records';

afterEach(() => {
  vi.useRealTimers();
});

describe('ids', () => {
  it('joins up to eight random base-36 digits with the time in base 36', () => {
    vi.useFakeTimers();
    vi.setSystemTime(1765706400000);
    vi.spyOn(Math, 'random').mockReturnValueOnce(0.123456789).mockReturnValueOnce(0.5);
    expect(makeId()).toBe('4fzzzxjymj5k01s0');
    expect(makeId()).toBe('imj5k01s0');
  });

  it('makes installation ids that the host accepts for pings', () => {
    for (let i = 0; i < 50; i += 1) {
      const id = makeInstallId();
      expect(id).toMatch(/^[0-9a-z]{8,64}$/);
    }
    expect(makeInstallId()).not.toBe(makeInstallId());
  });
});

describe('createDefaultProfile', () => {
  it('gives a fresh profile with the default settings', () => {
    const profile = createDefaultProfile();
    expect(profile).toEqual({
      id: expect.stringMatching(/^[0-9a-z]+$/),
      name: 'Shack Startup',
      initialDelaySeconds: 20,
      interDelaySeconds: 5,
      autoBoot: false,
      programs: [],
    });
    expect(Object.keys(profile)).toEqual([
      'id',
      'name',
      'initialDelaySeconds',
      'interDelaySeconds',
      'autoBoot',
      'programs',
    ]);
    expect(createDefaultProfile().id).not.toBe(profile.id);
  });
});

describe('normalizeProfile', () => {
  it('fills defaults only where a key is absent or null', () => {
    const profile = normalizeProfile({
      id: 'p1',
      name: 'Shack',
      initialDelaySeconds: null,
      programs: [{ id: 'x1', label: 'Radio', path: 'C:\\radio.exe', cwd: null }],
    });
    expect(profile).toEqual({
      id: 'p1',
      name: 'Shack',
      initialDelaySeconds: 20,
      interDelaySeconds: 5,
      autoBoot: false,
      programs: [
        { id: 'x1', label: 'Radio', path: 'C:\\radio.exe', args: '', cwd: '', runAsAdmin: false },
      ],
    });
  });

  it('keeps falsy, out-of-range and odd values as they are', () => {
    const profile = normalizeProfile({
      id: 'p1',
      name: '',
      initialDelaySeconds: 0,
      interDelaySeconds: '7',
      autoBoot: 0,
      programs: [
        { id: 'x', label: '', path: '', args: 0, cwd: false, runAsAdmin: 'yes' },
        { id: 'y', label: 'L', path: 'P', runAsAdmin: false },
      ],
    });
    expect(profile.name).toBe('');
    expect(profile.initialDelaySeconds).toBe(0);
    expect(profile.interDelaySeconds).toBe('7');
    expect(profile.autoBoot).toBe(0);
    expect(profile.programs[0]).toEqual({
      id: 'x',
      label: '',
      path: '',
      args: 0,
      cwd: false,
      runAsAdmin: 'yes',
    });
    expect(normalizeProfile({ initialDelaySeconds: 900 }).initialDelaySeconds).toBe(900);
  });

  it('drops keys of its own and writes the keys in record order', () => {
    const profile = normalizeProfile({
      programs: [{ extra: 1, runAsAdmin: true, path: 'b', label: 'a', id: 'q' }],
      colour: 'red',
      autoBoot: true,
      name: 'N',
      id: 'p',
    });
    expect(Object.keys(profile)).toEqual([
      'id',
      'name',
      'initialDelaySeconds',
      'interDelaySeconds',
      'autoBoot',
      'programs',
    ]);
    expect(Object.keys(profile.programs[0] ?? {})).toEqual([
      'id',
      'label',
      'path',
      'args',
      'cwd',
      'runAsAdmin',
    ]);
  });

  // Views need texts for ids, names, labels and paths and a list of programs.
  const freshId = expect.stringMatching(/^[0-9a-z]{9,}$/);
  it.each([
    ['missing id and name', {}, { id: freshId, name: '' }],
    ['id and name of the wrong kind', { id: 7, name: ['x'] }, { id: freshId, name: '' }],
    ['programs not a list', { id: 'p', programs: 'none' }, { id: 'p', programs: [] }],
    ['a number as the record', 5, { id: freshId, name: '', programs: [] }],
  ])('completes %s', (_case, record, expected) => {
    expect(normalizeProfile(record)).toMatchObject(expected);
  });

  it('completes programs without id, label or path', () => {
    const [program] = normalizeProfile({ programs: [{ label: 3, path: null }] }).programs;
    expect(program).toEqual({
      id: freshId,
      label: '',
      path: '',
      args: '',
      cwd: '',
      runAsAdmin: false,
    });
  });

  it('fails on a profile or program that is null', () => {
    expect(() => normalizeProfile(null)).toThrow('a profile in the list is null');
    expect(() => normalizeProfile({ programs: [null] })).toThrow('a program in the list is null');
  });
});

const program = {
  id: 'g1',
  label: 'Logger',
  path: 'C:\\Ham\\log.exe',
  args: '-v',
  cwd: '',
  runAsAdmin: true,
};
const profile: Profile = {
  id: 'p1',
  name: 'Shack Startup',
  initialDelaySeconds: 20,
  interDelaySeconds: 5,
  autoBoot: false,
  programs: [program],
};

describe('savedStateText', () => {
  const state: SavedState = {
    profiles: [profile],
    activeProfileId: 'p1',
    autostartEnabled: false,
    autostartMethod: 'registry',
    interProfileDelaySeconds: 3,
    theme: 'phoenix',
    installId: '',
    usageStatsEnabled: true,
  };

  it('writes compact JSON with every key in record order', () => {
    expect(savedStateText(state)).toBe(
      '{"profiles":[{"id":"p1","name":"Shack Startup","initialDelaySeconds":20,"interDelaySeconds":5,' +
        '"autoBoot":false,"programs":[{"id":"g1","label":"Logger","path":"C:\\\\Ham\\\\log.exe",' +
        '"args":"-v","cwd":"","runAsAdmin":true}]}],"activeProfileId":"p1","autostartEnabled":false,' +
        '"autostartMethod":"registry","interProfileDelaySeconds":3,"theme":"phoenix","installId":"",' +
        '"usageStatsEnabled":true}',
    );
  });

  it('keeps the key order even when a record came with another', () => {
    const shuffled = {
      usageStatsEnabled: false,
      profiles: [{ ...profile, programs: [], name: 'B' }].map((p) => ({
        programs: p.programs,
        autoBoot: p.autoBoot,
        id: p.id,
        name: p.name,
        interDelaySeconds: p.interDelaySeconds,
        initialDelaySeconds: p.initialDelaySeconds,
      })),
      theme: 'rack',
      activeProfileId: null,
      installId: 'i',
      interProfileDelaySeconds: 1.5,
      autostartMethod: 'task',
      autostartEnabled: true,
    } as SavedState;
    expect(savedStateText(shuffled)).toBe(
      '{"profiles":[{"id":"p1","name":"B","initialDelaySeconds":20,"interDelaySeconds":5,' +
        '"autoBoot":false,"programs":[]}],"activeProfileId":null,"autostartEnabled":true,' +
        '"autostartMethod":"task","interProfileDelaySeconds":1.5,"theme":"rack","installId":"i",' +
        '"usageStatsEnabled":false}',
    );
  });

  it('takes every saved field of a larger record and nothing else', () => {
    // A field added to SavedState must be added to `state` above to compile, and then to
    // SAVED_STATE_KEYS for this to pass: otherwise it would never be saved.
    const store = { ...state, hydrated: true, updateAsk: false };
    expect(Object.keys(savedStateOf(store))).toEqual(Object.keys(state));
  });

  it('escapes only what JSON requires, and lone surrogates', () => {
    const named = {
      ...state,
      profiles: [{ ...profile, name: 'Ä "q" \\ \t — 📻 \ud800', programs: [] }],
    };
    expect(savedStateText(named)).toContain('"name":"Ä \\"q\\" \\\\ \\t — 📻 \\ud800"');
  });
});

describe('profileExportText', () => {
  it('indents by two spaces and writes an empty program list as []', () => {
    const empty = { ...profile, id: 'p2', name: 'Empty', programs: [] };
    expect(profileExportText([profile, empty])).toBe(
      [
        '[',
        '  {',
        '    "id": "p1",',
        '    "name": "Shack Startup",',
        '    "initialDelaySeconds": 20,',
        '    "interDelaySeconds": 5,',
        '    "autoBoot": false,',
        '    "programs": [',
        '      {',
        '        "id": "g1",',
        '        "label": "Logger",',
        '        "path": "C:\\\\Ham\\\\log.exe",',
        '        "args": "-v",',
        '        "cwd": "",',
        '        "runAsAdmin": true',
        '      }',
        '    ]',
        '  },',
        '  {',
        '    "id": "p2",',
        '    "name": "Empty",',
        '    "initialDelaySeconds": 20,',
        '    "interDelaySeconds": 5,',
        '    "autoBoot": false,',
        '    "programs": []',
        '  }',
        ']',
      ].join('\n'),
    );
  });
});
