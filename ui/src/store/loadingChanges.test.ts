import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { clearMocks } from '../host';
import { deferred } from '../views/testKit/viewTestKit';
import { useLauncherStore } from './launcherStore';
import { commandsOf, recordHost, settle } from './storeTestHost';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

beforeEach(() => {
  useLauncherStore.setState(initial, true);
});

afterEach(() => {
  clearMocks();
});

const KEPT = '/data/profiles.original-20260304-050607.json';
const program = {
  id: 'g1',
  label: 'Rig',
  path: 'C:\\rig.exe',
  args: '',
  cwd: '',
  runAsAdmin: false,
};
const profile = (fields: Record<string, unknown>) => ({
  id: 'p1',
  name: 'Shack',
  initialDelaySeconds: 20,
  interDelaySeconds: 5,
  autoBoot: false,
  programs: [program],
  ...fields,
});
const state = (...profiles: unknown[]) => JSON.stringify({ profiles, activeProfileId: 'p1' });

/** What the window shows of the loaded profiles: each profile's name and its programs' labels. */
const shown = () => store().profiles.map((p) => [p.name, p.programs.map((g) => g.label)]);

// Each row: the stored text, what the window then shows, and what the user is told (null: the
// file loaded as it was stored, so no copy is kept and nothing is said).
describe('loading a stored state', () => {
  it.each([
    {
      name: 'a well-formed state',
      text: state(profile({})),
      shows: [['Shack', ['Rig']]],
      told: null,
    },
    {
      name: 'programs in an object where the list belongs',
      text: state(profile({ programs: { 0: program, 1: { ...program, id: 'g2' } } })),
      shows: [['Shack', []]],
      told: '2 programs were left out.',
    },
    {
      name: 'a profile wrapped in a list',
      text: state(profile({}), [profile({ id: 'p2', name: 'Wrapped' })]),
      shows: [['Shack', ['Rig']]],
      told: '1 profile was left out.',
    },
    {
      name: 'every profile wrapped in a list',
      text: JSON.stringify({ profiles: [[profile({})]] }),
      shows: [['Shack Startup', []]],
      told: '1 profile was left out.',
    },
    {
      name: 'arguments given as a list',
      text: state(profile({ programs: [{ ...program, args: ['-a', '--b=c'] }] })),
      shows: [['Shack', ['Rig']]],
      told: '1 value took its default.',
    },
    {
      name: 'texts where flags, numbers and names belong',
      text: state(
        profile({
          name: 2024,
          initialDelaySeconds: '30',
          programs: [{ ...program, runAsAdmin: 'true' }],
        }),
      ),
      shows: [['', ['Rig']]],
      told: '3 values took their defaults.',
    },
    {
      name: 'a negative delay',
      text: state(profile({ interDelaySeconds: -5 })),
      shows: [['Shack', ['Rig']]],
      told: '1 delay was brought within limits.',
    },
    {
      name: 'a repeated id',
      text: state(profile({}), profile({ name: 'Twin', programs: [] })),
      shows: [
        ['Shack', ['Rig']],
        ['Twin', []],
      ],
      told: '1 repeated id was renewed.',
    },
    {
      name: 'fields of its own',
      text: JSON.stringify({ profiles: [profile({ colour: 'red' })], window: { w: 3 } }),
      shows: [['Shack', ['Rig']]],
      told: '2 unknown fields were left out.',
    },
    {
      name: 'a theme it does not know',
      text: JSON.stringify({ profiles: [profile({})], theme: 'Rack' }),
      shows: [['Shack', ['Rig']]],
      told: '1 value took its default.',
    },
    // The reader keeps the last of a repeated key, which can empty a list or a name.
    {
      name: 'the profiles written again as an empty list',
      text: state(profile({})).replace(/}$/, ',"profiles":[]}'),
      shows: [['Shack Startup', []]],
      told: '1 repeated field was read from its last entry only.',
    },
    {
      name: 'the programs written again as an empty list',
      text: state(profile({})).replace('"autoBoot":false,', '"autoBoot":false,"programs":[],'),
      shows: [['Shack', ['Rig']]],
      told: '1 repeated field was read from its last entry only.',
    },
    {
      name: 'a label written twice',
      text: state(profile({})).replace('"label":"Rig"', '"label":"Rig","label":""'),
      shows: [['Shack', ['']]],
      told: '1 repeated field was read from its last entry only.',
    },
    {
      name: 'several kinds of damage at once',
      text: state(
        profile({ programs: [null, { ...program, cwd: 5 }, 'x'] }),
        null,
        profile({ id: 'p2', initialDelaySeconds: 777, autoBoot: 'yes' }),
      ).replace('777', '1e400'),
      shows: [
        ['Shack', ['Rig']],
        ['Shack', ['Rig']],
      ],
      told: '1 profile and 2 programs were left out; 3 values took their defaults; 1 repeated id was renewed.',
    },
  ])('$name', async ({ text, shows, told }) => {
    const calls = recordHost({ load_state: () => text, keep_state_copy: () => KEPT });
    await store().hydrate();
    expect(shown()).toEqual(shows);
    if (told === null) {
      expect(commandsOf(calls)).toEqual(['load_state']);
      expect(store().changedState).toBeNull();
      return;
    }
    expect(commandsOf(calls)).toEqual(['load_state', 'keep_state_copy']);
    expect(store().changedState).toEqual({
      kind: 'cleaned',
      text,
      cause: told,
      keptAt: KEPT,
      keepFailure: null,
    });
  });

  it('keeps the original before anything can save over it', async () => {
    const copied = deferred<string>();
    const calls = recordHost({
      load_state: () => state(profile({ runAsAdmin: 'true' })),
      keep_state_copy: () => copied.promise,
    });
    const hydrating = store().hydrate();
    await settle();
    expect(store().hydrated).toBe(false);
    copied.resolve(KEPT);
    await hydrating;
    expect(store().hydrated).toBe(true);
    // Nor does any save come before the user has been told.
    store().setTheme('rack');
    await settle();
    expect(commandsOf(calls)).toEqual(['load_state', 'keep_state_copy']);
    await store().tellAboutChangedState();
    expect(commandsOf(calls)).toEqual([
      'load_state',
      'keep_state_copy',
      'plugin:dialog|message',
      'save_state',
    ]);
  });

  it('offers the text as it was when the host could not keep a copy', async () => {
    const text = state(profile({ interDelaySeconds: -1 }));
    const calls = recordHost({
      load_state: () => text,
      keep_state_copy: () => Promise.reject('Could not keep a copy of saved state: disk full'),
      'plugin:dialog|message': () => 'Ok',
      'plugin:dialog|save': () => '/home/u/original.json',
    });
    await store().hydrate();
    await store().tellAboutChangedState();
    const asked = calls.find((call) => call.cmd === 'plugin:dialog|message');
    expect(asked?.args.message).toBe(
      'Some of your saved profiles could not be loaded exactly as they were stored: ' +
        '1 delay was brought within limits.\n\n' +
        'It could not be kept: Could not keep a copy of saved state: disk full\n\n' +
        'Save a copy of the file as it was?',
    );
    // The file is replaced only once the user has answered, here with a copy of it.
    expect(calls.slice(-2)).toEqual([
      { cmd: 'export_profiles', args: { path: '/home/u/original.json', json: text } },
      { cmd: 'save_state', args: { json: expect.any(String) } },
    ]);
  });

  it('tells once where the original was kept', async () => {
    const calls = recordHost({
      load_state: () => state(profile({ programs: 'none' })),
      keep_state_copy: () => KEPT,
    });
    await store().hydrate();
    await store().tellAboutChangedState();
    await store().tellAboutChangedState();
    expect(calls.filter((call) => call.cmd === 'plugin:dialog|message')).toEqual([
      {
        cmd: 'plugin:dialog|message',
        args: expect.objectContaining({
          message:
            'Some of your saved profiles could not be loaded exactly as they were stored: ' +
            '1 value took its default.\n\nThe file as it was is kept as:\n' +
            KEPT,
        }),
      },
    ]);
  });
});
