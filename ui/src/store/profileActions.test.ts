import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { clearMocks } from '../host';
import { useLauncherStore } from './launcherStore';
import type { Profile, ProgramEntry } from './records';
import { commandsOf, recordHost, savedTexts, settle } from './storeTestHost';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

function program(id: string, path = `C:\\${id}.exe`): ProgramEntry {
  return { id, label: id, path, args: '', cwd: '', runAsAdmin: false };
}

function profile(id: string, fields: Partial<Profile> = {}): Profile {
  return {
    id,
    name: `Name ${id}`,
    initialDelaySeconds: 20,
    interDelaySeconds: 5,
    autoBoot: false,
    programs: [],
    ...fields,
  };
}

function withProfiles(
  profiles: Profile[],
  activeProfileId: string | null = profiles[0]?.id ?? null,
) {
  useLauncherStore.setState({ profiles, activeProfileId, hydrated: true });
}

beforeEach(() => {
  useLauncherStore.setState(initial, true);
});

afterEach(() => {
  clearMocks();
});

describe('addProfile', () => {
  it('appends a default profile numbered after the others and makes it active', () => {
    const calls = recordHost();
    withProfiles([profile('a'), profile('b'), profile('c')]);
    store().addProfile();
    const added = store().profiles[3];
    expect(added).toMatchObject({
      name: 'Profile 4',
      initialDelaySeconds: 20,
      interDelaySeconds: 5,
      autoBoot: false,
      programs: [],
    });
    expect(store().activeProfileId).toBe(added?.id);
    expect(commandsOf(calls)).toEqual(['save_state']);
  });

  it('does not make names unique', () => {
    recordHost();
    withProfiles([profile('a'), profile('b'), profile('c')]);
    store().addProfile();
    store().deleteProfile('a');
    store().addProfile();
    expect(store().profiles.map((p) => p.name)).toEqual([
      'Name b',
      'Name c',
      'Profile 4',
      'Profile 4',
    ]);
  });
});

describe('deleteProfile', () => {
  it.each([
    ['the active profile', 'b', 'a'],
    ['another profile', 'c', 'b'],
  ])('deleting %s', async (_case, deleted, expectedActive) => {
    const calls = recordHost();
    withProfiles([profile('a'), profile('b'), profile('c', { autoBoot: true })], 'b');
    store().deleteProfile(deleted);
    await settle();
    expect(store().profiles.map((p) => p.id)).not.toContain(deleted);
    expect(store().activeProfileId).toBe(expectedActive);
    expect(commandsOf(calls).slice(0, 2)).toEqual(['save_state', 'set_autostart']);
  });

  it('removes every profile with that id', () => {
    recordHost();
    withProfiles([profile('a'), profile('x'), profile('x')], 'a');
    store().deleteProfile('x');
    expect(store().profiles.map((p) => p.id)).toEqual(['a']);
  });

  it('leaves no active profile when the only one goes', async () => {
    const calls = recordHost();
    withProfiles([profile('a', { autoBoot: true })]);
    store().deleteProfile('a');
    await settle();
    expect(store().profiles).toEqual([]);
    expect(store().activeProfileId).toBeNull();
    expect(calls.find((c) => c.cmd === 'set_autostart')?.args).toEqual({
      enabled: false,
      method: 'registry',
    });
  });
});

describe('duplicateProfile', () => {
  it('appends an active copy without auto-boot and with fresh ids', async () => {
    const calls = recordHost();
    const source = profile('a', {
      name: 'Shack',
      initialDelaySeconds: 45,
      interDelaySeconds: 8,
      autoBoot: true,
      programs: [{ ...program('g1'), args: '-x', cwd: 'C:\\w', runAsAdmin: true }, program('g2')],
    });
    withProfiles([source, profile('b')]);
    store().duplicateProfile('a');
    await settle();
    const copy = store().profiles[2];
    expect(copy).toEqual({
      id: expect.any(String),
      name: 'Shack copy',
      initialDelaySeconds: 45,
      interDelaySeconds: 8,
      autoBoot: false,
      programs: source.programs.map((p) => ({ ...p, id: expect.any(String) })),
    });
    const ids = [copy?.id, ...(copy?.programs ?? []).map((p) => p.id)];
    expect(ids).not.toContain('a');
    expect(ids).not.toContain('g1');
    expect(ids).not.toContain('g2');
    expect(new Set(ids).size).toBe(3);
    expect(store().activeProfileId).toBe(copy?.id);
    expect(store().profiles[0]).toBe(source);
    expect(commandsOf(calls)).toEqual(['save_state']);
  });

  it('does nothing at all for an unknown id', () => {
    const calls = recordHost();
    withProfiles([profile('a')]);
    const before = store();
    store().duplicateProfile('nope');
    expect(store()).toBe(before);
    expect(calls).toEqual([]);
  });
});

describe('settings and profile fields', () => {
  it.each([
    ['renameProfile', () => store().renameProfile('b', '  Radio  '), { name: '  Radio  ' }],
    ['setInitialDelay', () => store().setInitialDelay('b', 300), { initialDelaySeconds: 300 }],
    ['setInterDelay', () => store().setInterDelay('b', 1), { interDelaySeconds: 1 }],
  ])('%s replaces only that profile and keeps its program list', (_name, act, change) => {
    const calls = recordHost();
    const a = profile('a');
    const b = profile('b', { programs: [program('g')] });
    withProfiles([a, b]);
    act();
    const [nextA, nextB] = store().profiles;
    expect(nextA).toBe(a);
    expect(nextB).toEqual({ ...b, ...change });
    expect(nextB).not.toBe(b);
    expect(nextB?.programs).toBe(b.programs);
    expect(savedTexts(calls)).toHaveLength(1);
  });

  it('keeps the list as it is for an unknown profile, and still saves', async () => {
    const calls = recordHost();
    withProfiles([profile('a')]);
    const before = store().profiles;
    store().renameProfile('nope', 'X');
    await settle();
    store().setInitialDelay('nope', 5);
    await settle();
    expect(store().profiles).toBe(before);
    expect(savedTexts(calls)).toHaveLength(2);
  });

  it.each([
    [
      'setActiveProfile',
      () => store().setActiveProfile('anything'),
      { activeProfileId: 'anything' },
    ],
    [
      'setInterProfileDelay',
      () => store().setInterProfileDelay(10),
      { interProfileDelaySeconds: 10 },
    ],
    ['setTheme', () => store().setTheme('rack'), { theme: 'rack' }],
  ])('%s sets its field and saves it', (_name, act, change) => {
    const calls = recordHost();
    withProfiles([profile('a')]);
    const profiles = store().profiles;
    act();
    expect(store()).toMatchObject(change);
    expect(store().profiles).toBe(profiles);
    const [saved] = savedTexts(calls);
    expect(JSON.parse(saved ?? '{}')).toMatchObject(change);
  });
});

describe('setProfileAutoBoot', () => {
  it('saves the flag, then brings the start-up entry in line and waits for it', async () => {
    let answer: (value: null) => void = () => undefined;
    const calls = recordHost({ set_autostart: () => new Promise((resolve) => (answer = resolve)) });
    withProfiles([profile('a'), profile('b')]);
    let finished = false;
    const done = store()
      .setProfileAutoBoot('b', true)
      .then(() => (finished = true));
    await settle();
    expect(store().profiles[1]?.autoBoot).toBe(true);
    expect(commandsOf(calls)).toEqual(['save_state', 'set_autostart']);
    expect(calls[1]?.args).toEqual({ enabled: true, method: 'registry' });
    expect(finished).toBe(false);
    answer(null);
    await done;
    expect(store().autostartEnabled).toBe(true);
    expect(JSON.parse(savedTexts(calls).at(-1) ?? '{}')).toMatchObject({ autostartEnabled: true });
  });
});
