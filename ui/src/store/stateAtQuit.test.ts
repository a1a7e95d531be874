import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { clearMocks } from '../host';
import { useLauncherStore } from './launcherStore';
import { deferred } from '../views/testKit/viewTestKit';
import { messagesShown, recordHost, savedTexts, settle } from './storeTestHost';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

beforeEach(() => {
  useLauncherStore.setState(initial, true);
});

afterEach(() => {
  clearMocks();
});

const stored = {
  profiles: [
    {
      id: 'p1',
      name: 'Station',
      initialDelaySeconds: 20,
      interDelaySeconds: 5,
      autoBoot: false,
      programs: [],
    },
  ],
  activeProfileId: 'p1',
  autostartEnabled: false,
  autostartMethod: 'registry',
  interProfileDelaySeconds: 3,
  theme: 'phoenix',
  installId: 'id',
  usageStatsEnabled: true,
};

/** What the host gets when it asks the page for its state at Quit. */
const takeAtQuit = () => window.__HOST_IPC__?.takeStateAtQuit?.() ?? null;
/** Whether the host writes the state at Quit while the file is still there. */
const writesAtQuit = () => {
  const handed = takeAtQuit();
  return handed !== null && !handed.onDisk;
};
const nameAtQuit = () => {
  const handed = takeAtQuit();
  return handed === null ? null : (JSON.parse(handed.json) as typeof stored).profiles[0]?.name;
};

// Each row: what the session did before Quit, and whether Quit then has a state to write while the
// file is there (when it has gone, every row but a state not yet loaded writes it again).
describe('the state handed over at Quit', () => {
  it.each([
    {
      name: 'nothing changed since loading',
      file: JSON.stringify(stored),
      act: () => {},
      writes: false,
    },
    {
      name: 'nothing changed since loading a file laid out by hand',
      file: JSON.stringify(stored, null, 4),
      act: () => {},
      writes: false,
    },
    {
      name: 'a change whose save is on disk',
      file: JSON.stringify(stored),
      act: async () => {
        store().setTheme('rack');
        await settle();
      },
      writes: false,
    },
    {
      name: 'a change whose save is still on its way',
      file: JSON.stringify(stored),
      save: () => new Promise(() => {}),
      act: () => store().setTheme('rack'),
      writes: true,
    },
    {
      name: 'a change whose save failed',
      file: JSON.stringify(stored),
      save: () => Promise.reject('Could not write saved state: disk full'),
      act: async () => {
        store().setTheme('rack');
        await settle();
      },
      writes: true,
    },
    {
      // The save of the change is still on its way and lands on disk: the state the window shows
      // has to follow it.
      name: 'a change undone before Quit',
      file: JSON.stringify(stored),
      save: () => new Promise(() => {}),
      act: () => {
        store().setTheme('rack');
        store().setTheme('phoenix');
      },
      writes: true,
    },

    {
      name: 'a first start, with no file yet',
      file: '',
      act: () => {},
      writes: true,
    },
    {
      name: 'a profile name being typed',
      file: JSON.stringify(stored),
      act: () => store().draftProfileName('p1', 'Contest'),
      writes: true,
    },
    {
      name: 'a name field opened and left as it was',
      file: JSON.stringify(stored),
      act: () => store().draftProfileName('p1', 'Station'),
      writes: false,
    },
  ])('$name: writes $writes', async ({ file, save, act, writes }) => {
    recordHost({ load_state: () => file, ...(save ? { save_state: save } : {}) });
    await store().hydrate();
    await act();
    expect(writesAtQuit()).toBe(writes);
  });

  it('hands over the state the file holds, for the host to write if the file has gone', async () => {
    recordHost({ load_state: () => JSON.stringify(stored, null, 2) });
    await store().hydrate();
    const handed = takeAtQuit();
    expect(handed?.onDisk).toBe(true);
    expect(JSON.parse(handed?.json ?? 'null')).toEqual(stored);
  });

  it('keeps the name being typed, trimmed, as the end of the edit would keep it', async () => {
    recordHost({ load_state: () => JSON.stringify(stored) });
    await store().hydrate();
    store().draftProfileName('p1', '  Contest  ');
    expect(nameAtQuit()).toBe('Contest');
    store().draftProfileName('p1', '   ');
    expect(nameAtQuit()).toBe('Station');
    expect(writesAtQuit()).toBe(false);
  });

  // The file stays as it was for the next start, which finds it again and tells.
  const unloaded = [
    { name: 'a state that could not be loaded', file: 'not json', keep: 'set_aside_state' },
    {
      name: 'a state that loading changed',
      file: JSON.stringify({ ...stored, theme: 'dark' }),
      keep: 'keep_state_copy',
    },
  ];

  it.each(unloaded)(
    'hands over nothing before the user has been told about $name, and then tells nothing',
    async ({ file, keep }) => {
      const calls = recordHost({ load_state: () => file, [keep]: () => '/data/kept.json' });
      await store().hydrate();
      store().setTheme('rack');
      expect(takeAtQuit()).toBeNull();
      await store().tellAboutChangedState();
      expect(messagesShown(calls)).toEqual([]);
      expect(savedTexts(calls)).toEqual([]);
    },
  );

  it.each(unloaded)(
    'saves $name once the user has closed the box, and Quit finds it on disk',
    async ({ file, keep }) => {
      const box = deferred<string>();
      const calls = recordHost({
        load_state: () => file,
        [keep]: () => '/data/kept.json',
        'plugin:dialog|message': () => box.promise,
      });
      await store().hydrate();
      store().setTheme('rack');
      const telling = store().tellAboutChangedState();
      await settle();
      expect(messagesShown(calls)).toHaveLength(1);
      expect(savedTexts(calls)).toEqual([]);
      box.resolve('Ok');
      await telling;
      expect(JSON.parse(savedTexts(calls)[0] ?? '{}')).toMatchObject({ theme: 'rack' });
      expect(writesAtQuit()).toBe(false);
    },
  );

  // Quit may come while the state is still being read: what loading then finds is neither told
  // nor saved, and the next start meets the same file.
  it('neither tells nor saves when loading ends after Quit', async () => {
    const read = deferred<string>();
    const calls = recordHost({ load_state: () => read.promise, set_aside_state: () => '/k' });
    const hydrating = store().hydrate();
    await settle();
    expect(takeAtQuit()).toBeNull();
    read.resolve('not json');
    await hydrating;
    await store().tellAboutChangedState();
    await store().persist();
    expect(messagesShown(calls)).toEqual([]);
    expect(savedTexts(calls)).toEqual([]);
  });
});

describe('a save that met a version from outside', () => {
  it('tells the user once where the host kept it', async () => {
    const answers: unknown[] = ['/data/profiles.original-20261215-101010.json', null];
    const calls = recordHost({
      load_state: () => JSON.stringify(stored),
      save_state: () => answers.shift(),
    });
    await store().hydrate();
    store().setTheme('rack');
    await settle();
    store().setTheme('phoenix');
    await settle();
    expect(messagesShown(calls)).toEqual([
      'Your saved profiles had been changed outside Corvel Dezuro since this window loaded or ' +
        'saved them. That version is kept as:\n' +
        '/data/profiles.original-20261215-101010.json\n\n' +
        'The profiles as this window shows them were saved in its place.',
    ]);
  });
});
