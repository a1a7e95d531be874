// Saved states and import files that an editor, another version or a hostile sender could
// produce, through the real loading and import paths and the whole window: what the store holds,
// what the window shows and what is saved afterwards.
import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Profile, SavedState } from '../store/records';
import { commandsOf, messagesShown, savedTexts, settle } from '../store/storeTestHost';
import { profile, program, resetBetweenTests, store } from './testKit/viewTestKit';
import { fakeIntervalsBetweenTests, renderWindow } from './testKit/windowTestKit';

resetBetweenTests();
fakeIntervalsBetweenTests();

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

const rig = program('g', { label: 'Rig', path: '/bin/rig.exe' });
const shack = profile('p', { name: 'Shack', programs: [rig] });

/** JSON text of the value, with "@raw:…" texts written as the bare JSON they name (1e400). */
function jsonText(value: unknown): string {
  return JSON.stringify(value).replace(/"@raw:([^"]*)"/g, '$1');
}

const lastSaved = (calls: Parameters<typeof savedTexts>[0]) =>
  JSON.parse(savedTexts(calls).at(-1) ?? 'null') as SavedState;

interface Row {
  name: string;
  /** The stored profiles (for an import, the file's list). */
  profiles: unknown[];
  /** What the store holds in its first profile, and in its first program when given. */
  profile: Partial<Profile>;
  program?: Record<string, unknown>;
  /** Texts the window shows, and texts it must not show. */
  shows: string[];
  hides?: string[];
  /** Titles of marks (auto-boot, elevated) that must not be shown. */
  hidesMarks?: string[];
  /** Whether the console says once that values were cleaned. */
  cleaned: boolean;
}

const hostile = { valueOf: 1, toString: 1 };

const rows: Row[] = [
  {
    name: 'an object with valueOf and toString as a delay',
    profiles: [{ ...shack, initialDelaySeconds: hostile }],
    profile: { initialDelaySeconds: 20 },
    shows: ['20s', 'Rig'],
    cleaned: true,
  },
  {
    name: 'an object as the launch arguments',
    profiles: [{ ...shack, programs: [{ ...rig, args: { toString: 1 } }] }],
    profile: {},
    program: { args: '' },
    shows: ['Rig'],
    cleaned: true,
  },
  {
    name: 'the text "false" as auto-boot',
    profiles: [{ ...shack, autoBoot: 'false' }],
    profile: { autoBoot: false },
    shows: ['Shack'],
    hidesMarks: ['Auto-boots at Windows startup'],
    cleaned: true,
  },
  {
    name: 'the text "false" as run as administrator',
    profiles: [{ ...shack, programs: [{ ...rig, runAsAdmin: 'false' }] }],
    profile: {},
    program: { runAsAdmin: false },
    shows: ['Rig'],
    hidesMarks: ['Runs elevated (UAC prompt)'],
    cleaned: true,
  },
  {
    name: 'a number as arguments and a flag as working folder',
    profiles: [{ ...shack, programs: [{ ...rig, args: 3, cwd: false }] }],
    profile: {},
    program: { args: '', cwd: '' },
    shows: ['Rig'],
    cleaned: true,
  },
  {
    name: 'a delay too large for a number (1e400)',
    profiles: [{ ...shack, interDelaySeconds: '@raw:1e400' }],
    profile: { interDelaySeconds: 5 },
    shows: ['5s'],
    cleaned: true,
  },
  {
    name: 'a delay no countdown can count (1e308), held at the largest it can',
    profiles: [{ ...shack, initialDelaySeconds: 1e308 }],
    profile: { initialDelaySeconds: Number.MAX_SAFE_INTEGER },
    shows: ['Rig'],
    hides: ['1.6666666666666665e+306m 56s'],
    cleaned: true,
  },
  {
    name: 'a negative delay, read as no wait',
    profiles: [{ ...shack, interDelaySeconds: -5 }],
    profile: { interDelaySeconds: 0 },
    shows: ['0s'],
    cleaned: true,
  },
  {
    name: 'delays outside the sliders, kept',
    profiles: [{ ...shack, initialDelaySeconds: 1000, interDelaySeconds: 0 }],
    profile: { initialDelaySeconds: 1000, interDelaySeconds: 0 },
    shows: ['16m 40s', '0s'],
    cleaned: false,
  },
  {
    name: 'null among the programs',
    profiles: [{ ...shack, programs: [null, rig, null] }],
    profile: { programs: [rig] },
    shows: ['Rig', '1 program'],
    cleaned: true,
  },
  {
    name: 'null and a number among the profiles',
    profiles: [null, shack, 7],
    profile: { id: 'p', name: 'Shack' },
    shows: ['Shack'],
    cleaned: true,
  },
  {
    name: 'markup in a name',
    profiles: [{ ...shack, name: '<font color=red>Damaged</font><img src=x>' }],
    profile: { name: '<font color=red>Damaged</font><img src=x>' },
    shows: ['<font color=red>Damaged</font><img src=x>'],
    cleaned: false,
  },
  {
    name: 'keys of its own, __proto__ among them',
    profiles: [
      JSON.parse(
        jsonText({ ...shack, colour: 'red' }).replace('{', '{"__proto__":{"autoBoot":true},'),
      ),
    ],
    profile: { autoBoot: false },
    shows: ['Shack'],
    hidesMarks: ['Auto-boots at Windows startup'],
    cleaned: true,
  },
];

function expectWindow(row: Row) {
  // A text shows as text or as a field's value (a program's label).
  const shown = (text: string) =>
    screen.queryAllByText(text, { exact: true }).length +
    screen.queryAllByDisplayValue(text, { exact: true }).length;
  for (const text of row.shows) expect(shown(text), text).toBeGreaterThan(0);
  for (const text of row.hides ?? []) expect(shown(text), text).toBe(0);
  for (const title of row.hidesMarks ?? []) expect(screen.queryAllByTitle(title)).toEqual([]);
}

function expectFirstProfile(profile: Profile | undefined, row: Row) {
  expect(profile).toMatchObject(row.profile);
  if (row.program) expect(profile?.programs[0]).toMatchObject(row.program);
}

describe('a damaged saved state', () => {
  it.each(rows)('loads $name cleaned, shows it, and saves the cleaned state', async (row) => {
    const calls = await renderWindow(jsonText({ profiles: row.profiles, activeProfileId: 'p' }));
    expectFirstProfile(store().profiles[0], row);
    expectWindow(row);
    // The start-up saves (a new installation id) write what the store holds.
    expectFirstProfile(lastSaved(calls).profiles[0], row);
    expect(warn).toHaveBeenCalledTimes(row.cleaned ? 1 : 0);
    expect(screen.queryByRole('alert')).toBeNull();
    const commands = commandsOf(calls);
    expect(commands).not.toContain('set_aside_state');
    // A state that loading changed is kept as it was before anything saves over it.
    const copied = commands.indexOf('keep_state_copy');
    if (row.cleaned) expect(copied).toBeGreaterThan(-1);
    else expect(copied).toBe(-1);
    if (row.cleaned) expect(copied).toBeLessThan(commands.indexOf('save_state'));
  });

  it('loads settings of the wrong type as their defaults, never opting in to pings', async () => {
    const calls = await renderWindow(
      jsonText({
        profiles: [shack],
        activeProfileId: 7,
        autostartEnabled: 'true',
        autostartMethod: { task: true },
        interProfileDelaySeconds: '3',
        theme: 5,
        installId: { id: 'x' },
        usageStatsEnabled: 'yes',
      }),
    );
    expect(store()).toMatchObject({
      activeProfileId: 'p',
      autostartEnabled: false,
      autostartMethod: 'registry',
      interProfileDelaySeconds: 3,
      theme: 'phoenix',
      usageStatsEnabled: false,
    });
    expect(store().installId).toMatch(/^[0-9a-z]{16,}$/);
    expect(screen.getByText('3s')).toBeTruthy();
    expect(
      screen.getByRole('checkbox', { name: 'Send anonymous usage statistics' }),
    ).toHaveProperty('checked', false);
    expect(lastSaved(calls)).toMatchObject({
      activeProfileId: 'p',
      autostartEnabled: false,
      autostartMethod: 'registry',
      interProfileDelaySeconds: 3,
      installId: store().installId,
      usageStatsEnabled: false,
    });
    expect(commandsOf(calls)).not.toContain('send_ping');
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it('keeps a missing usage choice at its default, on', async () => {
    await renderWindow(jsonText({ profiles: [shack], usageStatsEnabled: null }));
    expect(store().usageStatsEnabled).toBe(true);
  });

  it('sets aside a state it cannot load before any save, and says where', async () => {
    const kept = '/data/profiles.unreadable-20260304-050607.json';
    const calls = await renderWindow('{"profiles":{"p":{"name":"Shack"}}}', {
      set_aside_state: () => kept,
    });
    const commands = commandsOf(calls);
    expect(commands.indexOf('set_aside_state')).toBeLessThan(commands.indexOf('save_state'));
    expect(store().profiles.map((p) => p.name)).toEqual(['Shack Startup']);
    expect(within(screen.getByRole('complementary')).getByText('Shack Startup')).toBeTruthy();
    expect(messagesShown(calls)).toEqual([
      'Your saved profiles could not be read and were replaced by a default profile.\n\n' +
        'Reason: "profiles" is not a list\n\nThe unreadable file was kept as:\n' +
        kept,
    ]);
  });
});

describe('a damaged import file', () => {
  async function importIntoWindow(fileText: string) {
    const calls = await renderWindow(
      jsonText({ profiles: [{ ...shack, id: 'old', name: 'Old' }] }),
      {
        'plugin:dialog|open': () => '/home/u/in.json',
        import_profiles: () => fileText,
        'plugin:dialog|message': () => 'Ok',
      },
    );
    warn.mockClear();
    await userEvent.click(screen.getByRole('button', { name: 'Import profiles' }));
    await act(settle);
    return calls;
  }

  it.each(rows)('imports $name cleaned, shows it, and saves the cleaned profiles', async (row) => {
    const calls = await importIntoWindow(jsonText(row.profiles));
    expect(messagesShown(calls)[0]).toMatch(/^Import 1 profile\(s\)\?/);
    expectFirstProfile(store().profiles[0], row);
    expect(store().profiles).toHaveLength(1);
    expectWindow(row);
    expectFirstProfile(lastSaved(calls).profiles[0], row);
    expect(warn).toHaveBeenCalledTimes(row.cleaned ? 1 : 0);
  });
});

describe('two profiles and two programs sharing ids', () => {
  const state = jsonText({
    profiles: [
      {
        ...shack,
        id: 'same',
        name: 'Alpha',
        programs: [
          { ...rig, id: 'g', label: 'One' },
          { ...rig, id: 'g', label: 'Two', path: '/bin/two.exe' },
        ],
      },
      { ...shack, id: 'same', name: 'Beta', programs: [{ ...rig, id: 'g', label: 'Three' }] },
    ],
    activeProfileId: 'same',
  });

  const labels = () =>
    screen
      .queryAllByRole<HTMLInputElement>('textbox', { name: 'Program label' })
      .map((f) => f.value);
  const rowOfLabel = (label: string) => {
    const field = screen
      .getAllByRole<HTMLInputElement>('textbox', { name: 'Program label' })
      .find((f) => f.value === label);
    const row = field?.closest<HTMLElement>('[role="listitem"]');
    if (!row) throw new Error(`no program row ${label}`);
    return row;
  };
  const sidebarRow = (name: string) => {
    const sidebar = screen.getByRole('complementary');
    const row = within(sidebar).getByText(name, { exact: true }).closest('li');
    if (!row) throw new Error(`no profile row ${name}`);
    return row;
  };

  it('load with unique ids, the first keeping its own and staying active', async () => {
    const calls = await renderWindow(state);
    const [alpha, beta] = store().profiles;
    expect(alpha?.id).toBe('same');
    expect(beta?.id).not.toBe('same');
    expect(store().activeProfileId).toBe('same');
    const programIds = store().profiles.flatMap((p) => p.programs.map((g) => g.id));
    expect(new Set(programIds).size).toBe(3);
    expect(programIds[0]).toBe('g');
    expect(labels()).toEqual(['One', 'Two']);
    const saved = lastSaved(calls);
    expect(saved.profiles.map((p) => p.id)).toEqual([alpha?.id, beta?.id]);
  });

  it('select: a click on the second profile shows its own programs', async () => {
    await renderWindow(state);
    await userEvent.click(sidebarRow('Beta'));
    expect(labels()).toEqual(['Three']);
    await userEvent.click(sidebarRow('Alpha'));
    expect(labels()).toEqual(['One', 'Two']);
  });

  it('rename: typing in one program label renames that program alone', async () => {
    const calls = await renderWindow(state);
    await userEvent.type(within(rowOfLabel('Two')).getByRole('textbox'), 'X');
    expect(labels()).toEqual(['One', 'TwoX']);
    expect(lastSaved(calls).profiles[0]?.programs.map((g) => g.label)).toEqual(['One', 'TwoX']);
    expect(lastSaved(calls).profiles[1]?.programs.map((g) => g.label)).toEqual(['Three']);
  });

  it('remove: removing one program removes that program alone', async () => {
    const calls = await renderWindow(state);
    await userEvent.click(within(rowOfLabel('Two')).getByTitle('Remove'));
    expect(labels()).toEqual(['One']);
    expect(lastSaved(calls).profiles.map((p) => p.programs.map((g) => g.label))).toEqual([
      ['One'],
      ['Three'],
    ]);
  });

  it('delete: deleting the second profile after OK leaves the first with its programs', async () => {
    const calls = await renderWindow(state, { 'plugin:dialog|message': () => 'Ok' });
    await userEvent.click(within(sidebarRow('Beta')).getByTitle('Delete profile'));
    await act(settle);
    expect(store().profiles.map((p) => [p.name, p.programs.length])).toEqual([['Alpha', 2]]);
    expect(labels()).toEqual(['One', 'Two']);
    expect(within(screen.getByRole('complementary')).queryByText('Beta')).toBeNull();
    expect(lastSaved(calls).profiles.map((p) => [p.name, p.programs.length])).toEqual([
      ['Alpha', 2],
    ]);
  });

  it('auto-boot switch: the second profile switches alone', async () => {
    const calls = await renderWindow(state);
    await userEvent.click(screen.getByRole('switch', { name: 'Auto-boot Beta' }));
    await act(settle);
    expect(store().profiles.map((p) => [p.name, p.autoBoot])).toEqual([
      ['Alpha', false],
      ['Beta', true],
    ]);
    expect(calls.find((c) => c.cmd === 'set_autostart')?.args).toEqual({
      enabled: true,
      method: 'registry',
    });
    expect(within(sidebarRow('Beta')).getByTitle('Auto-boots at Windows startup')).toBeTruthy();
    expect(within(sidebarRow('Alpha')).queryByTitle('Auto-boots at Windows startup')).toBeNull();
  });
});
