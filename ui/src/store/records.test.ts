import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createDefaultProfile,
  makeId,
  makeInstallId,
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
