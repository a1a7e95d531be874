import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearMocks } from '../host';
import { useLauncherStore } from './launcherStore';
import {
  commandsOf,
  messagesShown,
  recordHost,
  savedTexts,
  settle,
  settlesNow,
} from './storeTestHost';
import { deferred } from '../views/testKit/viewTestKit';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

beforeEach(() => {
  useLauncherStore.setState(initial, true);
});

afterEach(() => {
  vi.useRealTimers();
  clearMocks();
  delete window.__EARLY_CALLS__;
});

async function hydrateFrom(text: string) {
  const calls = recordHost({ load_state: () => text });
  await store().hydrate();
  return calls;
}

const firstStartFields = {
  autostartEnabled: false,
  autostartMethod: 'registry',
  interProfileDelaySeconds: 3,
  theme: 'phoenix',
  installId: '',
  usageStatsEnabled: true,
  hydrated: true,
};

function expectOneDefaultProfile() {
  const { profiles, activeProfileId } = store();
  expect(profiles).toEqual([
    {
      id: expect.any(String),
      name: 'Shack Startup',
      initialDelaySeconds: 20,
      interDelaySeconds: 5,
      autoBoot: false,
      programs: [],
    },
  ]);
  return { profiles, activeProfileId };
}

describe('hydrate', () => {
  it('starts with one default profile when nothing was saved, and saves nothing', async () => {
    const calls = await hydrateFrom('');
    const { profiles, activeProfileId } = expectOneDefaultProfile();
    expect(activeProfileId).toBe(profiles[0]?.id);
    expect(store()).toMatchObject({ ...firstStartFields, changedState: null });
    expect(commandsOf(calls)).toEqual(['load_state']);
  });

  it.each([['{}'], ['{"profiles":[]}'], ['{"profiles":null}']])(
    'loads %s as a first start, keeping no copy',
    async (text) => {
      const calls = await hydrateFrom(text);
      const { profiles, activeProfileId } = expectOneDefaultProfile();
      expect(activeProfileId).toBe(profiles[0]?.id);
      expect(store()).toMatchObject({ ...firstStartFields, changedState: null });
      expect(commandsOf(calls)).toEqual(['load_state']);
    },
  );

  it('keeps a stored active id even when it names no profile', async () => {
    await hydrateFrom('{"profiles":[],"activeProfileId":"gone"}');
    expectOneDefaultProfile();
    expect(store().activeProfileId).toBe('gone');
  });

  it('takes every stored value of its type as it is, without clamping', async () => {
    await hydrateFrom(
      JSON.stringify({
        profiles: [
          { id: 'a', name: 'A', initialDelaySeconds: 900, interDelaySeconds: 0, autoBoot: true },
          { id: 'b', name: 'B', initialDelaySeconds: 0, programs: [] },
        ],
        activeProfileId: 'b',
        autostartEnabled: true,
        autostartMethod: 'task',
        interProfileDelaySeconds: 0,
        theme: 'rack',
        installId: 'abc123def456',
        usageStatsEnabled: false,
      }),
    );
    expect(store()).toMatchObject({
      activeProfileId: 'b',
      autostartEnabled: true,
      autostartMethod: 'task',
      interProfileDelaySeconds: 0,
      theme: 'rack',
      installId: 'abc123def456',
      usageStatsEnabled: false,
      hydrated: true,
    });
    expect(store().profiles.map((p) => [p.id, p.initialDelaySeconds, p.interDelaySeconds])).toEqual(
      [
        ['a', 900, 0],
        ['b', 0, 5],
      ],
    );
  });

  it.each([
    ['rack', 'rack'],
    ['Rack', 'phoenix'],
    ['phoenix', 'phoenix'],
    ['dark', 'phoenix'],
    [1, 'phoenix'],
    [null, 'phoenix'],
  ])('loads the theme %j as %s', async (stored, expected) => {
    useLauncherStore.setState({ theme: 'rack' });
    await hydrateFrom(JSON.stringify({ theme: stored }));
    expect(store().theme).toBe(expected);
  });

  it('drops keys of its own, so the next save no longer holds them', async () => {
    const calls = await hydrateFrom(
      '{"profiles":[{"id":"p","name":"N","colour":"red","programs":[{"id":"g","label":"L",' +
        '"path":"x.exe","icon":"data:"}]}],"activeProfileId":"p","window":{"w":3}}',
    );
    // The file as it was is kept and the user told before the first save replaces it.
    expect(await settlesNow(store().persist())).toBe(true);
    expect(savedTexts(calls)).toEqual([]);
    await store().tellAboutChangedState();
    expect(savedTexts(calls)).toEqual([
      '{"profiles":[{"id":"p","name":"N","initialDelaySeconds":20,"interDelaySeconds":5,' +
        '"autoBoot":false,"programs":[{"id":"g","label":"L","path":"x.exe","args":"","cwd":"",' +
        '"runAsAdmin":false}]}],"activeProfileId":"p","autostartEnabled":false,' +
        '"autostartMethod":"registry","interProfileDelaySeconds":3,"theme":"phoenix","installId":"",' +
        '"usageStatsEnabled":true}',
    ]);
  });

  it.each([
    ['null', 'the saved state is null'],
    ['5', 'the saved state is not an object'],
    ['"text"', 'the saved state is not an object'],
    ['[{"id":"p","name":"An export"}]', 'the saved state is not an object'],
    ['{"profiles":5}', '"profiles" is not a list'],
    ['{"profiles":{"0":{"id":"p"}}}', '"profiles" is not a list'],
    ['{"profiles":[', expect.stringMatching(/JSON/)],
  ])('sets %s aside and falls back to a default profile', async (text, cause) => {
    useLauncherStore.setState({ theme: 'rack', interProfileDelaySeconds: 7 });
    const kept = '/data/profiles.unreadable-20260304-050607.json';
    const calls = recordHost({ load_state: () => text, set_aside_state: () => kept });
    await store().hydrate();
    const { profiles, activeProfileId } = expectOneDefaultProfile();
    expect(activeProfileId).toBe(profiles[0]?.id);
    expect(store()).toMatchObject({ hydrated: true, theme: 'rack', interProfileDelaySeconds: 7 });
    expect(store().changedState).toEqual({
      kind: 'unreadable',
      text,
      cause,
      keptAt: kept,
      keepFailure: null,
    });
    expect(commandsOf(calls)).toEqual(['load_state', 'set_aside_state']);
  });

  // The choice stored in the file is unknown: a damaged file must never opt the user in.
  it.each([
    ['a text that is no JSON', () => 'not json {"usageStatsEnabled":false'],
    ['a file the host could not read', () => Promise.reject('Could not read saved state: x')],
  ])('starts with usage statistics off after setting aside %s', async (_, loadState) => {
    const calls = recordHost({ load_state: loadState, set_aside_state: () => null });
    await store().hydrate();
    expect(store()).toMatchObject({ hydrated: true, usageStatsEnabled: false });
    store().startUsageStats();
    await settle();
    expect(commandsOf(calls)).not.toContain('send_ping');
  });

  it('takes the answer the page document asked for early, without asking again', async () => {
    const calls = recordHost({ load_state: () => '{"theme":"rack"}' });
    window.__EARLY_CALLS__ = {
      load_state: Promise.resolve({ ok: true, value: '{"profiles":[],"theme":"rack"}' }),
    };
    await store().hydrate();
    expect(store()).toMatchObject({ hydrated: true, theme: 'rack' });
    expect(commandsOf(calls)).toEqual([]);
    expect(window.__EARLY_CALLS__).toEqual({});
  });

  it('sets aside a state the host could not read', async () => {
    const cause = 'Could not read saved state: stream did not contain valid UTF-8';
    const calls = recordHost({
      load_state: () => Promise.reject(cause),
      set_aside_state: () => '/data/profiles.unreadable-1.json',
    });
    await store().hydrate();
    expectOneDefaultProfile();
    expect(store().hydrated).toBe(true);
    expect(store().changedState).toEqual({
      kind: 'unreadable',
      text: null,
      cause,
      keptAt: '/data/profiles.unreadable-1.json',
      keepFailure: null,
    });
    expect(commandsOf(calls)).toEqual(['load_state', 'set_aside_state']);
  });

  it('counts as loaded only once the state is set aside, so no save can come first', async () => {
    const setAside = deferred<string>();
    const calls = recordHost({
      load_state: () => 'not json',
      set_aside_state: () => setAside.promise,
    });
    const hydrating = store().hydrate();
    await settle();
    expect(commandsOf(calls)).toEqual(['load_state', 'set_aside_state']);
    expect(store().hydrated).toBe(false);
    // The start-up saves wait for the loaded state.
    setAside.resolve('/data/kept.json');
    await hydrating;
    expect(store().hydrated).toBe(true);
  });

  it('keeps the text in memory when the host cannot set it aside', async () => {
    recordHost({
      load_state: () => 'not json',
      set_aside_state: () => Promise.reject('Could not set aside saved state: Permission denied'),
    });
    await store().hydrate();
    expectOneDefaultProfile();
    expect(store().changedState).toEqual({
      kind: 'unreadable',
      text: 'not json',
      cause: expect.stringMatching(/JSON/),
      keptAt: null,
      keepFailure: 'Could not set aside saved state: Permission denied',
    });
  });
});

describe('persist', () => {
  it('saves the default state with every key in order and no blank', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    vi.spyOn(Date, 'now').mockReturnValue(1765706400000);
    const calls = await hydrateFrom('');
    expect(await settlesNow(store().persist())).toBe(true);
    expect(savedTexts(calls)).toEqual([
      '{"profiles":[{"id":"imj5k01s0","name":"Shack Startup","initialDelaySeconds":20,' +
        '"interDelaySeconds":5,"autoBoot":false,"programs":[]}],"activeProfileId":"imj5k01s0",' +
        '"autostartEnabled":false,"autostartMethod":"registry","interProfileDelaySeconds":3,' +
        '"theme":"phoenix","installId":"","usageStatsEnabled":true}',
    ]);
  });

  it('keeps the change after a failed save and says so until a save succeeds', async () => {
    let failure: string | null =
      'Could not write saved state: No space left on device (os error 28)';
    const calls = recordHost({
      save_state: () => (failure ? Promise.reject(failure) : null),
      get_state_path: () => '/data/profiles.json',
    });
    store().setTheme('rack');
    expect(await settlesNow(store().persist())).toBe(true);
    expect(store().theme).toBe('rack');
    expect(store().saveFailure).toEqual({ reason: failure, path: '/data/profiles.json' });

    // Every failure of the same kind keeps the notice as it is; the file is asked for once.
    store().setInterProfileDelay(4);
    await settle();
    failure = 'Could not write saved state: Read-only file system (os error 30)';
    store().setInterProfileDelay(5);
    await settle();
    expect(store().saveFailure).toEqual({ reason: failure, path: '/data/profiles.json' });
    expect(commandsOf(calls).filter((cmd) => cmd === 'get_state_path')).toHaveLength(1);

    // The next change writes the whole state again; once it is on disk the notice goes.
    failure = null;
    store().setInterProfileDelay(6);
    await settle();
    expect(store().saveFailure).toBeNull();
    expect(JSON.parse(savedTexts(calls).at(-1) ?? '{}')).toMatchObject({
      theme: 'rack',
      interProfileDelaySeconds: 6,
    });
  });
});

describe('replaceAllProfiles', () => {
  it('normalises the list, activates the first profile, saves and updates the start-up entry', async () => {
    useLauncherStore.setState({
      theme: 'rack',
      interProfileDelaySeconds: 9,
      autostartMethod: 'task',
      installId: 'keepme12',
      usageStatsEnabled: false,
    });
    const calls = recordHost();
    store().replaceAllProfiles([
      { id: 'x', name: 'X', extra: true },
      { id: 'x', name: 'Twin', autoBoot: true },
    ]);
    await settle();
    expect(store().profiles.map((p) => [p.name, p.autoBoot])).toEqual([
      ['X', false],
      ['Twin', true],
    ]);
    // A repeated id names only its first profile.
    expect(store().profiles[0]?.id).toBe('x');
    expect(store().profiles[1]?.id).not.toBe('x');
    expect(store()).toMatchObject({
      activeProfileId: 'x',
      theme: 'rack',
      interProfileDelaySeconds: 9,
      autostartMethod: 'task',
      installId: 'keepme12',
      usageStatsEnabled: false,
      autostartEnabled: true,
    });
    expect(commandsOf(calls).slice(0, 2)).toEqual(['save_state', 'set_autostart']);
    expect(calls[1]?.args).toEqual({ enabled: true, method: 'task' });
  });

  it('leaves no active profile for an empty list', () => {
    recordHost();
    store().replaceAllProfiles([]);
    expect(store().profiles).toEqual([]);
    expect(store().activeProfileId).toBeNull();
  });
});

describe('tellAboutChangedState', () => {
  const replaced =
    'Your saved profiles could not be read and were replaced by a default profile.\n\n';

  it.each([
    {
      name: 'tells where the unreadable file was kept, once, and offers nothing more',
      unreadable: {
        kind: 'unreadable' as const,
        text: '{"profiles":5}',
        cause: '"profiles" is not a list',
        keptAt: '/data/profiles.unreadable-20260304-050607.json',
        keepFailure: null,
      },
      message:
        replaced +
        'Reason: "profiles" is not a list\n\n' +
        'The unreadable file was kept as:\n/data/profiles.unreadable-20260304-050607.json',
    },
    {
      name: 'only tells the user, once, when there is no text to offer',
      unreadable: {
        kind: 'unreadable' as const,
        text: null,
        cause: 'Could not resolve app data dir: unknown path',
        keptAt: null,
        keepFailure: 'Could not resolve app data dir: unknown path',
      },
      message:
        'Your saved profiles could not be read, so the window shows a default profile.\n\n' +
        'Reason: Could not resolve app data dir: unknown path\n\n' +
        'The file is left as it is: nothing is saved over it until it can be read and a copy ' +
        'of it kept.',
    },
  ])('$name', async ({ unreadable, message }) => {
    useLauncherStore.setState({ changedState: unreadable });
    const calls = recordHost();
    await store().tellAboutChangedState();
    await settle();
    // Told, the page saves what it holds back until then.
    expect(commandsOf(calls)).toEqual(['plugin:dialog|message', 'save_state']);
    expect(calls[0]?.args).toMatchObject({ buttons: 'Ok' });
    expect(messagesShown(calls)).toEqual([message]);
    expect(store().changedState).toBeNull();
    await store().tellAboutChangedState();
    expect(commandsOf(calls)).toEqual(['plugin:dialog|message', 'save_state']);
  });

  // Only when the data folder could not keep it does the text live in memory alone.
  const unreadable = {
    kind: 'unreadable' as const,
    text: '{"profiles":5,"keep":"me"}',
    cause: '"profiles" is not a list',
    keptAt: null,
    keepFailure: 'Could not set aside saved state: Permission denied',
  };

  it('offers to write the kept text where the user chooses', async () => {
    useLauncherStore.setState({ changedState: unreadable });
    const calls = recordHost({
      'plugin:dialog|message': () => 'Ok',
      'plugin:dialog|save': () => '/home/u/copy.json',
    });
    await store().tellAboutChangedState();
    expect(calls[0]?.args).toMatchObject({ buttons: 'OkCancel' });
    expect(messagesShown(calls)[0]).toBe(
      replaced +
        'Reason: "profiles" is not a list\n\n' +
        'It could not be kept: Could not set aside saved state: Permission denied\n\n' +
        'Save a copy of the unreadable file?',
    );
    expect(calls[1]?.args).toEqual({
      options: {
        defaultPath: 'profiles-unreadable.json',
        filters: [{ name: 'JSON', extensions: ['json'] }],
      },
    });
    expect(calls[2]).toEqual({
      cmd: 'export_profiles',
      args: { path: '/home/u/copy.json', json: unreadable.text },
    });
    expect(store().changedState).toBeNull();
  });

  it('writes nothing when the user declines', async () => {
    useLauncherStore.setState({ changedState: unreadable });
    const calls = recordHost({ 'plugin:dialog|message': () => 'Cancel' });
    await store().tellAboutChangedState();
    expect(commandsOf(calls)).toEqual(['plugin:dialog|message', 'save_state']);
    expect(store().changedState).toBeNull();
  });

  it('asks again after a copy that could not be written, until the user declines', async () => {
    useLauncherStore.setState({ changedState: unreadable });
    const answers = ['Ok', 'Cancel'];
    const calls = recordHost({
      'plugin:dialog|message': () => answers.shift(),
      'plugin:dialog|save': () => '/nowhere/copy.json',
      export_profiles: () => Promise.reject('Could not write "/nowhere/copy.json": No such file'),
    });
    await store().tellAboutChangedState();
    expect(messagesShown(calls)[1]).toBe(
      'Could not export profiles: Could not write "/nowhere/copy.json": No such file\n\n' +
        'Save a copy of the unreadable file?',
    );
    expect(store().changedState).toBeNull();
    expect(commandsOf(calls)).toEqual([
      'plugin:dialog|message',
      'plugin:dialog|save',
      'export_profiles',
      'plugin:dialog|message',
      'save_state',
    ]);
  });

  it('keeps the offer open when its box cannot be shown', async () => {
    useLauncherStore.setState({ changedState: unreadable });
    recordHost({ 'plugin:dialog|message': () => Promise.reject('no dialogs') });
    await store().tellAboutChangedState();
    expect(store().changedState).toEqual(unreadable);
  });

  it('does nothing when the saved state was read', async () => {
    const calls = recordHost();
    await store().tellAboutChangedState();
    expect(calls).toEqual([]);
  });

  // The file stays as it is until the user has heard of it, so a start that ends first leaves it
  // for the next start, which tells again.
  it('holds every save until the user has answered, then writes the state once', async () => {
    vi.useFakeTimers();
    const calls = recordHost({
      load_state: () => 'not json',
      set_aside_state: () => Promise.reject('Could not set aside saved state: x'),
      'plugin:dialog|message': () => 'Cancel',
    });
    await store().hydrate();
    store().startUsageStats();
    store().setTheme('rack');
    await settle();
    expect(savedTexts(calls)).toEqual([]);
    expect(store().changedState?.text).toBe('not json');
    await store().tellAboutChangedState();
    expect(savedTexts(calls).map((text) => JSON.parse(text) as unknown)).toEqual([
      expect.objectContaining({ theme: 'rack', usageStatsEnabled: false }),
    ]);
  });
});
