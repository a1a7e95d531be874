import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearMocks } from '../host';
import { useLauncherStore } from './launcherStore';
import type { Profile } from './records';
import { commandsOf, recordHost, savedTexts, settle, type HostCall } from './storeTestHost';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

function profile(id: string, autoBoot: boolean): Profile {
  return {
    id,
    name: id,
    initialDelaySeconds: 20,
    interDelaySeconds: 5,
    autoBoot,
    programs: [],
  };
}

const callsTo = (calls: HostCall[], cmd: string) => calls.filter((c) => c.cmd === cmd);

// Written out rather than taken from the store's constants, so that a wrong period fails here
// instead of being followed by the test: the Privacy panel promises these.
const SIX_HOURS = 6 * 60 * 60 * 1000;
const TEN_MINUTES = 10 * 60 * 1000;

beforeEach(() => {
  useLauncherStore.setState(initial, true);
});

afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  clearMocks();
});

describe('applyAutostartState', () => {
  it.each([
    ['no profile with auto-boot', [false, false], 'task', false],
    ['one profile with auto-boot', [false, true], 'registry', true],
  ] as const)('with %s', async (_case, flags, method, enabled) => {
    const calls = recordHost();
    useLauncherStore.setState({
      profiles: flags.map((flag, i) => profile(`p${i}`, flag)),
      autostartMethod: method,
      autostartEnabled: !enabled,
    });
    await store().applyAutostartState();
    expect(calls[0]).toEqual({ cmd: 'set_autostart', args: { enabled, method } });
    expect(store().autostartEnabled).toBe(enabled);
    expect(JSON.parse(savedTexts(calls)[0] ?? '{}')).toMatchObject({ autostartEnabled: enabled });
  });

  it('only writes the failure to the console', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const calls = recordHost({
      set_autostart: () => Promise.reject('schtasks failed: ERROR: Access is denied.\r\n'),
    });
    useLauncherStore.setState({ profiles: [profile('p', true)] });
    await store().applyAutostartState();
    expect(error).toHaveBeenCalledWith(
      'Could not update autostart:',
      'schtasks failed: ERROR: Access is denied.\r\n',
    );
    expect(store().autostartEnabled).toBe(false);
    expect(commandsOf(calls)).toEqual(['set_autostart']);
  });
});

describe('setAutostartMethod', () => {
  it('saves the method, then updates the entry even without auto-boot profiles', async () => {
    const calls = recordHost();
    useLauncherStore.setState({ profiles: [profile('p', false)], autostartEnabled: true });
    await store().setAutostartMethod('task');
    expect(commandsOf(calls)).toEqual(['save_state', 'set_autostart', 'save_state']);
    expect(JSON.parse(savedTexts(calls)[0] ?? '{}')).toMatchObject({ autostartMethod: 'task' });
    expect(calls[1]?.args).toEqual({ enabled: false, method: 'task' });
    expect(store()).toMatchObject({ autostartMethod: 'task', autostartEnabled: false });
  });
});

describe('syncAutostartStatus', () => {
  it.each([
    [{ enabled: true, method: 'task' }, true, 'task'],
    [{ enabled: true, method: 'registry' }, true, 'registry'],
    [{ enabled: false, method: 'registry' }, false, 'registry'],
    [{ enabled: true, method: 'Task' }, true, 'registry'],
  ])('reads %j back as %s / %s and saves', async (answer, enabled, method) => {
    const calls = recordHost({ get_autostart_status: () => answer });
    useLauncherStore.setState({
      profiles: [profile('p', true)],
      autostartEnabled: !enabled,
      autostartMethod: method === 'task' ? 'registry' : 'task',
    });
    const profiles = store().profiles;
    await store().syncAutostartStatus();
    expect(store()).toMatchObject({ autostartEnabled: enabled, autostartMethod: method });
    expect(store().profiles).toBe(profiles);
    expect(commandsOf(calls)).toEqual(['get_autostart_status', 'save_state']);
  });

  it('changes nothing when the status cannot be read', async () => {
    const calls = recordHost({ get_autostart_status: () => Promise.reject('broken') });
    useLauncherStore.setState({ autostartEnabled: true, autostartMethod: 'task' });
    await store().syncAutostartStatus();
    expect(store()).toMatchObject({ autostartEnabled: true, autostartMethod: 'task' });
    expect(commandsOf(calls)).toEqual(['get_autostart_status']);
  });
});

describe('startUpdateChecks', () => {
  it('checks at once and then every six hours, following the latest answer', async () => {
    vi.useFakeTimers();
    const answers: (() => unknown)[] = [
      () => ({ available: true, current: '2.0.6', latest: '2.1.0', url: 'https://x/' }),
      () => Promise.reject('offline'),
      () => ({ available: false, current: '2.0.6', latest: '2.0.6', url: 'https://x/' }),
    ];
    const calls = recordHost({ check_update: () => answers.shift()?.() });
    store().startUpdateChecks();
    await settle();
    expect(callsTo(calls, 'check_update')).toHaveLength(1);
    expect(store().updateLatest).toBe('2.1.0');

    await vi.advanceTimersByTimeAsync(SIX_HOURS - 1);
    expect(callsTo(calls, 'check_update')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(callsTo(calls, 'check_update')).toHaveLength(2);
    expect(store().updateLatest).toBe('2.1.0');

    await vi.advanceTimersByTimeAsync(SIX_HOURS);
    expect(callsTo(calls, 'check_update')).toHaveLength(3);
    expect(store().updateLatest).toBeNull();
    expect(savedTexts(calls)).toEqual([]);
  });
});

describe('usage statistics', () => {
  it('makes and saves an installation id, pings "start" at once and "alive" every ten minutes', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('navigator', { language: 'de-AT' });
    const calls = recordHost();
    store().startUsageStats();
    await settle();
    const installId = store().installId;
    expect(installId).toMatch(/^[0-9a-z]{8,64}$/);
    expect(JSON.parse(savedTexts(calls)[0] ?? '{}')).toMatchObject({ installId });
    expect(callsTo(calls, 'send_ping').map((c) => c.args)).toEqual([
      { installId, locale: 'de-AT', state: 'start' },
    ]);

    await vi.advanceTimersByTimeAsync(TEN_MINUTES - 1);
    expect(callsTo(calls, 'send_ping')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(callsTo(calls, 'send_ping')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(TEN_MINUTES);
    expect(callsTo(calls, 'send_ping').map((c) => c.args.state)).toEqual([
      'start',
      'alive',
      'alive',
    ]);
    expect(savedTexts(calls)).toHaveLength(1);
  });

  it('keeps a saved installation id and saves nothing', async () => {
    vi.useFakeTimers();
    const calls = recordHost();
    useLauncherStore.setState({ installId: 'saved-id-0001' });
    store().startUsageStats();
    await settle();
    expect(store().installId).toBe('saved-id-0001');
    expect(commandsOf(calls)).toEqual(['send_ping']);
    expect(calls[0]?.args.installId).toBe('saved-id-0001');
  });

  it('sends the empty locale when the web view reports none', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('navigator', {});
    const calls = recordHost();
    useLauncherStore.setState({ installId: 'saved-id-0001' });
    store().startUsageStats();
    await settle();
    expect(calls[0]?.args.locale).toBe('');
  });

  it('sends nothing while switched off, and only "alive" once switched on', async () => {
    vi.useFakeTimers();
    const calls = recordHost();
    useLauncherStore.setState({ installId: 'saved-id-0001', usageStatsEnabled: false });
    store().startUsageStats();
    await vi.advanceTimersByTimeAsync(TEN_MINUTES);
    expect(callsTo(calls, 'send_ping')).toEqual([]);

    store().setUsageStatsEnabled(true);
    expect(commandsOf(calls)).toEqual(['save_state']);
    expect(JSON.parse(savedTexts(calls)[0] ?? '{}')).toMatchObject({ usageStatsEnabled: true });
    await vi.advanceTimersByTimeAsync(TEN_MINUTES);
    expect(callsTo(calls, 'send_ping').map((c) => c.args.state)).toEqual(['alive']);

    store().setUsageStatsEnabled(false);
    await vi.advanceTimersByTimeAsync(TEN_MINUTES);
    expect(callsTo(calls, 'send_ping')).toHaveLength(1);
    expect(store().installId).toBe('saved-id-0001');
  });

  it('ignores a failed ping and keeps pinging', async () => {
    vi.useFakeTimers();
    const calls = recordHost({ send_ping: () => Promise.reject('invalid args') });
    useLauncherStore.setState({ installId: 'saved-id-0001' });
    store().startUsageStats();
    await vi.advanceTimersByTimeAsync(TEN_MINUTES);
    expect(callsTo(calls, 'send_ping')).toHaveLength(2);
  });

  it('reads the installation id at each tick', async () => {
    vi.useFakeTimers();
    const calls = recordHost();
    useLauncherStore.setState({ installId: 'first-id-0001' });
    store().startUsageStats();
    useLauncherStore.setState({ installId: 'later-id-0002' });
    await vi.advanceTimersByTimeAsync(TEN_MINUTES);
    expect(callsTo(calls, 'send_ping').map((c) => c.args.installId)).toEqual([
      'first-id-0001',
      'later-id-0002',
    ]);
  });
});
