import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearMocks } from '../host';
import { useLauncherStore } from './launcherStore';
import { exportProfiles, importProfiles } from './profileTransfer';
import type { Profile } from './records';
import {
  commandsOf,
  messagesShown,
  recordHost,
  settle,
  type HostAnswers,
  type HostCall,
} from './storeTestHost';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

const shack: Profile = {
  id: 'p1',
  name: 'Shack "main"',
  initialDelaySeconds: 0,
  interDelaySeconds: 300,
  autoBoot: true,
  programs: [
    {
      id: 'g1',
      label: 'Logger',
      path: 'C:\\Ham\\Logger.exe',
      args: '-v',
      cwd: 'C:\\Ham',
      runAsAdmin: true,
    },
    { id: 'g2', label: 'Rig', path: 'D:/rig.lnk', args: '', cwd: '', runAsAdmin: false },
  ],
};
const contest: Profile = {
  id: 'p2',
  name: 'Contest — ✓',
  initialDelaySeconds: 20,
  interDelaySeconds: 5,
  autoBoot: false,
  programs: [],
};

const JSON_FILTERS = [{ name: 'JSON', extensions: ['json'] }];
const confirmText = (n: number) =>
  `Import ${n} profile(s)? This replaces your current profiles — export first if you want to keep them.`;

beforeEach(() => {
  useLauncherStore.setState(initial, true);
  useLauncherStore.setState({ profiles: [shack, contest], activeProfileId: 'p2', hydrated: true });
});

afterEach(() => {
  clearMocks();
});

function importHost(fileText: string | (() => unknown), answers: HostAnswers = {}): HostCall[] {
  return recordHost({
    'plugin:dialog|open': () => 'C:\\in.json',
    import_profiles: typeof fileText === 'string' ? () => fileText : fileText,
    'plugin:dialog|message': () => 'Ok',
    ...answers,
  });
}

describe('exportProfiles', () => {
  it('writes the profiles as they stood when the link was pressed', async () => {
    let choose: (path: string) => void = () => undefined;
    const calls = recordHost({
      'plugin:dialog|save': () => new Promise((resolve) => (choose = resolve)),
    });
    const done = exportProfiles();
    await settle();
    store().renameProfile('p1', 'Renamed meanwhile');
    choose('/home/u/out.json');
    await done;
    expect(calls[0]).toEqual({
      cmd: 'plugin:dialog|save',
      args: { options: { defaultPath: 'corvel-loader-profiles.json', filters: JSON_FILTERS } },
    });
    const exported = calls.find((c) => c.cmd === 'export_profiles');
    expect(exported?.args.path).toBe('/home/u/out.json');
    expect(JSON.parse(String(exported?.args.json))).toEqual([shack, contest]);
    expect(String(exported?.args.json)).toContain('\n  {\n    "id": "p1",');
  });

  it('stops when the dialog is cancelled', async () => {
    const calls = recordHost({ 'plugin:dialog|save': () => null });
    await exportProfiles();
    expect(commandsOf(calls)).toEqual(['plugin:dialog|save']);
  });

  it('reports a failed write', async () => {
    const calls = recordHost({
      'plugin:dialog|save': () => '/gone/out.json',
      export_profiles: () =>
        Promise.reject('Could not write "/gone/out.json": No such file or directory'),
    });
    await exportProfiles();
    await settle();
    expect(messagesShown(calls)).toEqual([
      'Could not export profiles: Could not write "/gone/out.json": No such file or directory',
    ]);
    expect(store().profiles).toEqual([shack, contest]);
  });
});

describe('importProfiles', () => {
  it('gives back the same profiles after an export', async () => {
    const exportCalls = recordHost({ 'plugin:dialog|save': () => '/tmp/p.json' });
    await exportProfiles();
    const fileText = String(exportCalls.find((c) => c.cmd === 'export_profiles')?.args.json);

    useLauncherStore.setState({ profiles: [contest], activeProfileId: 'p2' });
    const calls = importHost(fileText);
    await importProfiles();
    await settle();
    expect(calls[0]).toEqual({
      cmd: 'plugin:dialog|open',
      args: { options: { multiple: false, filters: JSON_FILTERS } },
    });
    expect(calls[1]).toEqual({ cmd: 'import_profiles', args: { path: 'C:\\in.json' } });
    expect(messagesShown(calls)).toEqual([confirmText(2)]);
    expect(store().profiles).toEqual([shack, contest]);
    expect(store().activeProfileId).toBe('p1');
    expect(calls.find((c) => c.cmd === 'set_autostart')?.args).toEqual({
      enabled: true,
      method: 'registry',
    });
  });

  it('gives the second of two profiles with the same id a fresh one', async () => {
    importHost('[{"id":"same","name":"A"},{"id":"same","name":"B"}]');
    await importProfiles();
    const [first, second] = store().profiles;
    expect([first?.id, first?.name]).toEqual(['same', 'A']);
    expect(second?.name).toBe('B');
    expect(second?.id).toMatch(/^[0-9a-z]{9,}$/);
    expect(store().activeProfileId).toBe('same');
  });

  it('leaves out entries that are no profile, and counts only the profiles', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const calls = importHost('[null,{"id":"a","programs":[null,{"id":"g","args":3}]},5]');
    await importProfiles();
    await settle();
    expect(messagesShown(calls)).toEqual([
      confirmText(1) +
        '\n\nNot everything in this file can be used: 2 profiles and 1 program will be left out; ' +
        '1 value will take its default.',
    ]);
    expect(store().profiles).toEqual([
      {
        id: 'a',
        name: '',
        initialDelaySeconds: 20,
        interDelaySeconds: 5,
        autoBoot: false,
        programs: [{ id: 'g', label: '', path: '', args: '', cwd: '', runAsAdmin: false }],
      },
    ]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0]?.[0])).toMatch(
      /^The imported profiles held values that could not be used:\nprofiles\[0\]: null dropped/,
    );
  });

  // Each row: the file, what the question adds after its first sentence.
  it.each([
    ['[{"id":"a","name":"A","programs":[]}]', ''],
    [
      '[{"id":"a","programs":{"0":{"id":"g"},"1":{"id":"h"}}}]',
      '\n\nNot everything in this file can be used: 2 programs will be left out.',
    ],
    [
      '[{"id":"a","interDelaySeconds":-5,"runAsAdmin":1},{"id":"a","x":1}]',
      '\n\nNot everything in this file can be used: 1 delay will be brought within limits; ' +
        '1 repeated id will be renewed; 2 unknown fields will be left out.',
    ],
    [
      '[{"id":"a","name":"A","programs":[{"id":"g","label":"Rig","label":""}],"programs":[]}]',
      '\n\nNot everything in this file can be used: ' +
        '2 repeated fields will be read from their last entry only.',
    ],
  ])('asks about %s saying what will be left out', async (file, added) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const calls = importHost(file, { 'plugin:dialog|message': () => 'Cancel' });
    await importProfiles();
    const profiles = JSON.parse(file) as unknown[];
    expect(messagesShown(calls)).toEqual([confirmText(profiles.length) + added]);
    expect(store().profiles).toEqual([shack, contest]);
  });

  it('removes the start-up entry when no imported profile boots', async () => {
    const calls = importHost('[{"id":"a","name":"A","autoBoot":false}]');
    await importProfiles();
    await settle();
    expect(calls.find((c) => c.cmd === 'set_autostart')?.args).toEqual({
      enabled: false,
      method: 'registry',
    });
  });

  it.each([
    ['{}'],
    ['[]'],
    ['"profiles"'],
    ['{"profiles":[{"id":"a"}],"theme":"rack"}'],
    ['[null,5,"p",[]]'],
  ])('says that %s holds no profiles', async (fileText) => {
    const calls = importHost(fileText);
    await importProfiles();
    await settle();
    expect(messagesShown(calls)).toEqual(["That file doesn't contain any profiles."]);
    expect(store().profiles).toEqual([shack, contest]);
  });

  it.each([
    [
      'a command error',
      () => Promise.reject('Could not read "C:\\in.json": Access is denied. (os error 5)'),
      'Could not import profiles: Could not read "C:\\in.json": Access is denied. (os error 5)',
    ],
    [
      'a byte-order mark',
      () => '\ufeff[{"id":"a"}]',
      expect.stringMatching(/^Could not import profiles: .*JSON/),
    ],
  ])('reports %s and keeps the profiles', async (_case, answer, text) => {
    const calls = importHost(answer);
    await importProfiles();
    await settle();
    expect(messagesShown(calls).at(-1)).toEqual(text);
    expect(store().profiles).toEqual([shack, contest]);
    expect(store().activeProfileId).toBe('p2');
    expect(commandsOf(calls)).not.toContain('save_state');
  });

  it('changes nothing on Cancel', async () => {
    const calls = importHost('[{"id":"a"}]', { 'plugin:dialog|message': () => 'Cancel' });
    await importProfiles();
    await settle();
    expect(messagesShown(calls)).toEqual([confirmText(1)]);
    expect(store().profiles).toEqual([shack, contest]);
    expect(commandsOf(calls)).toEqual([
      'plugin:dialog|open',
      'import_profiles',
      'plugin:dialog|message',
    ]);
  });

  it('stops when no file is chosen', async () => {
    const calls = recordHost({ 'plugin:dialog|open': () => null });
    await importProfiles();
    expect(commandsOf(calls)).toEqual(['plugin:dialog|open']);
  });
});
