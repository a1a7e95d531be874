import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearMocks, emitHostEvent, mockHost } from '../host';
import { CLOSE_REQUESTED_EVENT } from '../host/window';
import { finish } from '../runner/testHarness';
import { useLauncherStore } from '../store/launcherStore';
import type { Profile, ProgramEntry } from '../store/records';
import { settle } from '../store/storeTestHost';
import { runBarState } from '../views/run/runBarState';
import { deferred } from '../views/testKit/viewTestKit';
import {
  CLOSE_WHILE_BUSY_QUESTION,
  LauncherController,
  NOTHING_TO_CLOSE,
  TRAY_RUN_EVENT,
} from './launcherController';

const initial = useLauncherStore.getState();
const store = () => useLauncherStore.getState();

interface Call {
  cmd: string;
  args: Record<string, unknown>;
  at: number;
}

type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

let calls: Call[];
let startTime: number;
let controller: LauncherController;

/** A fake host that records every call with the fake clock's time; launches answer new pids. */
function host(answers: Answers = {}): void {
  let nextPid = 100;
  calls = [];
  startTime = Date.now();
  mockHost((cmd, args) => {
    calls.push({ cmd, args, at: Date.now() - startTime });
    const answer = answers[cmd];
    if (answer) return answer(args);
    if (cmd === 'launch_program') return nextPid++;
    if (cmd === 'get_launch_args') return [];
    if (cmd === 'plugin:notification|is_permission_granted') return true;
    return null;
  });
}

const callsTo = (cmd: string) => calls.filter((c) => c.cmd === cmd);
const launched = () => callsTo('launch_program').map((c) => c.args.label);
const closed = () => callsTo('close_program').map((c) => c.args.label);
const logs = () => callsTo('log_message').map((c) => c.args.message);
const notifications = () =>
  callsTo('plugin:notification|notify').map((c) => (c.args.options as { body: string }).body);
const questions = () =>
  callsTo('plugin:dialog|message')
    .filter((c) => c.args.buttons === 'OkCancel')
    .map((c) => c.args.message);

function program(id: string): ProgramEntry {
  return { id, label: id, path: `/bin/${id}`, args: '', cwd: '', runAsAdmin: false };
}

function profile(id: string, programIds: string[], fields: Partial<Profile> = {}): Profile {
  return {
    id,
    name: id,
    initialDelaySeconds: 0,
    interDelaySeconds: 0,
    autoBoot: false,
    programs: programIds.map(program),
    ...fields,
  };
}

function seed(profiles: Profile[], fields: Partial<ReturnType<typeof store>> = {}): void {
  useLauncherStore.setState({
    profiles,
    activeProfileId: profiles[0]?.id ?? null,
    interProfileDelaySeconds: 3,
    hydrated: true,
    ...fields,
  });
}

/** A saved-state text for a start through the real loading path. */
const savedText = (profiles: Profile[], activeProfileId = profiles[0]?.id) =>
  JSON.stringify({ profiles, activeProfileId, interProfileDelaySeconds: 3 });

/** Starts the controller on a saved state that the fake host loads. */
async function startWith(profiles: Profile[], answers: Answers = {}, activeProfileId?: string) {
  host({ load_state: () => savedText(profiles, activeProfileId), ...answers });
  controller.start();
  await settle();
  expect(store().hydrated).toBe(true);
}

const view = () => controller.getView();
const status = () => view().run.status;

beforeEach(() => {
  vi.useFakeTimers();
  useLauncherStore.setState(initial, true);
  controller = new LauncherController();
});

afterEach(() => {
  controller.dispose();
  vi.clearAllTimers();
  vi.useRealTimers();
  clearMocks();
});

describe('start-up', () => {
  it.each([
    ['--autostart without auto-boot profiles', ['--autostart'], false, []],
    ['a plain start with auto-boot profiles', [], true, []],
    ['a flag that only resembles it', ['--autostart=1', '-autostart'], true, []],
    ['--autostart with auto-boot profiles', ['/app', '--autostart'], true, ['a1', 'b1']],
  ])('%s', async (_case, args, autoBoot, expected) => {
    const profiles = [profile('A', ['a1'], { autoBoot }), profile('B', ['b1'], { autoBoot })];
    host({ load_state: () => savedText(profiles), get_launch_args: () => args });
    controller.start();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(launched()).toEqual(expected);
    expect(callsTo('get_launch_args')).toHaveLength(1);
  });

  it('loads, checks for updates and listens before the saved state is in; the rest after', async () => {
    const load = deferred<string>();
    host({
      load_state: () => load.promise,
      'plugin:notification|is_permission_granted': () => false,
    });
    controller.start();
    await settle();
    const early = calls.map((c) => c.cmd);
    expect(early).toEqual(
      expect.arrayContaining([
        'load_state',
        'check_update',
        'plugin:notification|request_permission',
      ]),
    );
    expect(early).not.toContain('get_launch_args');
    expect(early).not.toContain('send_ping');

    load.resolve(savedText([profile('A', ['a1'])]));
    await settle();
    const late = calls.slice(early.length).map((c) => c.cmd);
    expect(late).toEqual(
      expect.arrayContaining(['send_ping', 'get_autostart_status', 'get_launch_args']),
    );
  });

  it('saves nothing until a state it could not load is set aside and the user told', async () => {
    const setAside = deferred<string>();
    host({ load_state: () => 'not json', set_aside_state: () => setAside.promise });
    controller.start();
    await settle();
    expect(callsTo('set_aside_state')).toHaveLength(1);
    expect(callsTo('save_state')).toEqual([]);

    setAside.resolve('/data/kept.json');
    await settle();
    expect(callsTo('save_state')).toEqual([]);
    controller.pageShown();
    await settle();
    const commands = calls.map((c) => c.cmd);
    expect(commands.indexOf('save_state')).toBeGreaterThan(
      commands.indexOf('plugin:dialog|message'),
    );
    expect(commands).toContain('save_state');
    expect(commands.indexOf('save_state')).toBeGreaterThan(commands.indexOf('set_aside_state'));
  });

  it('goes on without the launch arguments when the host cannot give them', async () => {
    host({
      load_state: () => savedText([profile('A', ['a1'], { autoBoot: true })]),
      get_launch_args: () => Promise.reject('no arguments'),
    });
    controller.start();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(launched()).toEqual([]);
    expect(status()).toBe('idle');
  });
});

describe('auto-boot chain', () => {
  it('runs A, sleeps the delay between profiles, then runs C; B is left alone', async () => {
    host();
    seed([
      profile('A', ['a1', 'a2'], { autoBoot: true }),
      profile('B', ['b1']),
      profile('C', ['c1'], { autoBoot: true }),
    ]);
    const actives: (string | null)[] = [];
    useLauncherStore.subscribe((s, p) => {
      if (s.activeProfileId !== p.activeProfileId) actives.push(s.activeProfileId);
    });

    const chain = controller.runAutoBootChain();
    expect(view().chainRunning).toBe(true);
    await finish(chain);

    expect(launched()).toEqual(['a1', 'a2', 'c1']);
    expect(actives).toEqual(['C']);
    const aDone = callsTo('launch_program')[1].at;
    const cStart = callsTo('launch_program')[2].at;
    expect(cStart - aDone).toBeGreaterThanOrEqual(3000);
    expect(cStart - aDone).toBeLessThan(3000 + 250);
    expect(notifications()).toEqual([
      '"A" finished — all programs launched.',
      '"C" finished — all programs launched.',
    ]);
    expect(view().chainRunning).toBe(false);
    expect(store().activeProfileId).toBe('C');
  });

  it('does not sleep after the last profile', async () => {
    host();
    seed([profile('A', ['a1'], { autoBoot: true })]);
    const chain = controller.runAutoBootChain();
    await settle();
    expect(view().chainRunning).toBe(false);
    await chain;
    expect(launched()).toEqual(['a1']);
  });

  it('runs only profiles whose auto-boot flag is exactly true', async () => {
    host();
    const damaged = (value: unknown) => ({ autoBoot: value as boolean });
    seed([
      profile('A', ['a1'], damaged('yes')),
      profile('B', ['b1'], damaged(1)),
      profile('C', ['c1'], { autoBoot: true }),
    ]);
    await controller.runAutoBootChain();
    expect(launched()).toEqual(['c1']);
  });

  it('makes an empty auto-boot profile active and still sleeps the delay after it', async () => {
    host();
    seed([profile('E', [], { autoBoot: true }), profile('C', ['c1'], { autoBoot: true })], {
      activeProfileId: 'C',
    });
    const chain = controller.runAutoBootChain();
    await settle();
    expect(store().activeProfileId).toBe('E');
    expect(status()).toBe('idle');
    expect(view().chainRunning).toBe(true);

    await vi.advanceTimersByTimeAsync(2_800);
    expect(launched()).toEqual([]);
    await finish(chain);
    expect(launched()).toEqual(['c1']);
    expect(notifications()).toEqual(['"C" finished — all programs launched.']);
  });

  it('ends within 200 ms when stopped between profiles; the rest do not run', async () => {
    host();
    seed([profile('A', ['a1'], { autoBoot: true }), profile('C', ['c1'], { autoBoot: true })]);
    let ended = false;
    const chain = controller.runAutoBootChain().then(() => (ended = true));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(view().chainRunning).toBe(true);

    controller.stop();
    await vi.advanceTimersByTimeAsync(200);
    expect(ended).toBe(true);
    await chain;
    expect(view().chainRunning).toBe(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(launched()).toEqual(['a1']);
  });

  it('ends after the run that Stop ended, without a notification', async () => {
    host();
    seed([
      profile('A', ['a1'], { autoBoot: true, initialDelaySeconds: 5 }),
      profile('C', ['c1'], { autoBoot: true }),
    ]);
    const chain = controller.runAutoBootChain();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(status()).toBe('waiting-initial');
    controller.stop();
    expect(status()).toBe('idle');
    await finish(chain);
    expect(launched()).toEqual([]);
    expect(logs()).toContain('sequence stopped by user during boot delay');
    expect(notifications()).toEqual([]);
    expect(view().chainRunning).toBe(false);
  });

  it('goes on with the next profile when the running one is deleted, and passes over a deleted one', async () => {
    await startWith([
      profile('A', ['a1'], { autoBoot: true, initialDelaySeconds: 5 }),
      profile('B', ['b1'], { autoBoot: true }),
      profile('C', ['c1'], { autoBoot: true }),
    ]);
    const chain = controller.runAutoBootChain();
    await vi.advanceTimersByTimeAsync(1_000);
    store().deleteProfile('B');
    store().deleteProfile('A');
    expect(status()).toBe('idle');
    expect(view().chainRunning).toBe(true);
    await finish(chain);
    expect(launched()).toEqual(['c1']);
    expect(logs()).toEqual([
      '--- starting sequence: "A" (1 programs) ---',
      'sequence stopped by user during boot delay',
      '--- starting sequence: "C" (1 programs) ---',
      '--- sequence complete ---',
    ]);
    expect(notifications()).toEqual(['"C" finished — all programs launched.']);
  });

  it('uses the delay between profiles as it is when the sleep starts', async () => {
    host();
    seed([profile('A', ['a1'], { autoBoot: true }), profile('C', ['c1'], { autoBoot: true })], {
      interProfileDelaySeconds: 10,
    });
    store().setInterProfileDelay(1);
    await finish(controller.runAutoBootChain());
    const [a, c] = callsTo('launch_program').map((call) => call.at);
    expect(c - a).toBeLessThan(1_250);
  });
});

describe('close-all chain', () => {
  it('closes only the profile that launched programs, with no sleep', async () => {
    host();
    seed([profile('A', ['a1']), profile('B', ['b1', 'b2']), profile('C', ['c1'])], {
      activeProfileId: 'B',
    });
    controller.run();
    await settle();
    expect(status()).toBe('done');

    const chain = controller.closeAllProfiles();
    await settle();
    expect(closed()).toEqual(['b2', 'b1']);
    expect(view().chainRunning).toBe(false);
    await chain;
    expect(status()).toBe('closed');
    expect(notifications()).toEqual([
      '"B" finished — all programs launched.',
      '"B" closed — all programs closed.',
    ]);
  });

  it('closes the last profile first, each in reverse, with the delay between profiles', async () => {
    host();
    seed([profile('A', ['a1', 'a2']), profile('B', ['b1']), profile('C', ['c1', 'c2'])]);
    for (const id of ['A', 'C']) {
      store().setActiveProfile(id);
      controller.run();
      await settle();
    }
    const closeChain = controller.closeAllProfiles();
    await settle();
    expect(store().activeProfileId).toBe('C');
    await finish(closeChain);
    expect(closed()).toEqual(['c2', 'c1', 'a2', 'a1']);
    expect(store().activeProfileId).toBe('A');
    const times = callsTo('close_program').map((c) => c.at);
    expect(times[2] - times[1]).toBeGreaterThanOrEqual(3000);
  });

  it('says so when nothing was launched, and changes nothing', async () => {
    host();
    seed([profile('A', ['a1']), profile('B', ['b1'])], { activeProfileId: 'B' });
    const states: boolean[] = [];
    controller.subscribe(() => states.push(view().chainRunning));
    await controller.closeAllProfiles();
    await settle();
    expect(callsTo('plugin:dialog|message').map((c) => c.args.message)).toEqual([NOTHING_TO_CLOSE]);
    expect(closed()).toEqual([]);
    expect(states).toEqual([]);
    expect(store().activeProfileId).toBe('B');
  });
});

describe('sequences around Stop, runs and Close all', () => {
  /** A fake host whose next launch or close can be held until the test lets it answer. */
  function slowHost() {
    const held: Array<() => void> = [];
    const pids: number[] = [];
    let holdLaunch = false;
    let holdClose = false;
    let nextPid = 100;
    const answers: Answers = {
      launch_program: () => {
        const pid = nextPid++;
        pids.push(pid);
        if (!holdLaunch) return pid;
        holdLaunch = false;
        const answer = deferred<number>();
        held.push(() => answer.resolve(pid));
        return answer.promise;
      },
      close_program: () => {
        if (!holdClose) return null;
        holdClose = false;
        const answer = deferred<null>();
        held.push(() => answer.resolve(null));
        return answer.promise;
      },
      'plugin:dialog|message': () => 'Ok',
    };
    return {
      answers,
      pids,
      holdNextLaunch: () => void (holdLaunch = true),
      holdNextClose: () => void (holdClose = true),
      release: async () => {
        for (const answer of held.splice(0)) answer();
        await settle();
      },
    };
  }
  type Slow = ReturnType<typeof slowHost>;

  const start = (name: string, count: number) =>
    `--- starting sequence: "${name}" (${count} programs) ---`;
  const closing = (name: string, count: number) =>
    `--- closing sequence: "${name}" (${count} program(s)) ---`;
  const COMPLETE = '--- sequence complete ---';
  const CLOSE_COMPLETE = '--- close sequence complete ---';
  const STOPPED_MID_RUN = 'sequence stopped by user mid-run';

  const A = (fields: Partial<Profile> = {}) => profile('A', ['a1', 'a2', 'a3'], fields);
  const B = () => profile('B', ['b1']);

  // The stopped run's held launch answers late; the run started after it completes.
  const RAN_AGAIN = {
    launched: ['a1', 'a1', 'a2', 'a3'],
    logs: [start('A', 3), start('A', 3), COMPLETE, STOPPED_MID_RUN],
    bar: 'done',
    closed: ['a3', 'a2', 'a1', 'a1'],
  };
  // The stopped run's one launch is closed once its held answer comes.
  const CLOSED_AFTER_STOP = {
    launched: ['a1'],
    logs: [start('A', 3), STOPPED_MID_RUN, closing('A', 1), CLOSE_COMPLETE],
    bar: 'closed',
    closed: ['a1'],
  };

  async function stopWhileLaunchWaits(slow: Slow) {
    slow.holdNextLaunch();
    controller.run();
    await settle();
    expect(status()).toBe('launching');
    controller.stop();
    expect(status()).toBe('idle');
  }

  it.each([
    {
      sequence: 'Stop while a launch waits, then Run sequence',
      act: async (slow: Slow) => {
        await stopWhileLaunchWaits(slow);
        controller.run();
        await settle();
        await slow.release();
      },
      ...RAN_AGAIN,
    },
    {
      sequence: 'Stop while a launch waits, then the tray run request',
      act: async (slow: Slow) => {
        await stopWhileLaunchWaits(slow);
        emitHostEvent(TRAY_RUN_EVENT);
        await settle();
        await slow.release();
      },
      ...RAN_AGAIN,
    },
    {
      sequence: 'OK to the close-to-tray question while a launch waits, then the tray run request',
      act: async (slow: Slow) => {
        slow.holdNextLaunch();
        controller.run();
        await settle();
        emitHostEvent(CLOSE_REQUESTED_EVENT);
        await settle();
        expect(status()).toBe('idle');
        emitHostEvent(TRAY_RUN_EVENT);
        await settle();
        await slow.release();
      },
      ...RAN_AGAIN,
    },
    {
      sequence: 'Stop during a countdown, then Run sequence 300 ms later',
      profiles: [A({ interDelaySeconds: 5 })],
      act: async () => {
        controller.run();
        await vi.advanceTimersByTimeAsync(1_500);
        controller.stop();
        await vi.advanceTimersByTimeAsync(300);
        controller.run();
      },
      ...RAN_AGAIN,
      // The stopped countdown ends at its next check, before the new run completes.
      logs: [start('A', 3), start('A', 3), STOPPED_MID_RUN, COMPLETE],
    },
    {
      sequence: 'Stop while a launch waits, then Close all profiles',
      act: async (slow: Slow) => {
        await stopWhileLaunchWaits(slow);
        const chain = controller.closeAllProfiles();
        await settle();
        expect(view().chainRunning).toBe(true);
        await vi.advanceTimersByTimeAsync(1_000);
        await slow.release();
        await finish(chain);
      },
      ...CLOSED_AFTER_STOP,
    },
    {
      sequence: 'Stop the log-on chain while a launch waits, then Close all profiles',
      profiles: [A({ autoBoot: true }), profile('C', ['c1'], { autoBoot: true })],
      act: async (slow: Slow) => {
        slow.holdNextLaunch();
        void controller.runAutoBootChain();
        await settle();
        controller.stop();
        expect(view().chainRunning).toBe(false);
        const chain = controller.closeAllProfiles();
        await settle();
        await slow.release();
        await finish(chain);
      },
      ...CLOSED_AFTER_STOP,
    },
    {
      sequence: 'Stop while a close waits, then Run sequence',
      act: async (slow: Slow) => {
        controller.run();
        await settle();
        slow.holdNextClose();
        void controller.closeAllProfiles();
        await settle();
        expect(status()).toBe('closing');
        controller.stop();
        expect(view().chainRunning).toBe(false);
        controller.run();
        await settle();
        await slow.release();
      },
      launched: ['a1', 'a2', 'a3', 'a1', 'a2', 'a3'],
      logs: [
        start('A', 3),
        COMPLETE,
        closing('A', 3),
        start('A', 3),
        COMPLETE,
        'close sequence stopped by user',
      ],
      bar: 'done',
      closed: ['a3', 'a3', 'a2', 'a2', 'a1', 'a1'],
    },
    {
      sequence: 'deleting the running profile during its settle delay',
      profiles: [A({ initialDelaySeconds: 5 }), B()],
      act: async () => {
        controller.run();
        await vi.advanceTimersByTimeAsync(1_000);
        store().deleteProfile('A');
        expect(status()).toBe('idle');
      },
      launched: [],
      logs: [start('A', 3), 'sequence stopped by user during boot delay'],
      bar: 'idle',
      closed: [],
    },
    {
      sequence: 'deleting the running profile while a launch waits',
      profiles: [A(), B()],
      act: async (slow: Slow) => {
        slow.holdNextLaunch();
        controller.run();
        await settle();
        store().deleteProfile('A');
        await slow.release();
      },
      launched: ['a1'],
      logs: [start('A', 3), STOPPED_MID_RUN],
      bar: 'idle',
      closed: ['a1'],
      closeLogs: [closing('A', 1), CLOSE_COMPLETE],
    },
    {
      sequence: 'a profile deleted after its run: its programs are closed last',
      profiles: [A(), B()],
      act: async () => {
        controller.run();
        await settle();
        store().setActiveProfile('B');
        controller.run();
        await settle();
        store().deleteProfile('A');
      },
      launched: ['a1', 'a2', 'a3', 'b1'],
      logs: [start('A', 3), COMPLETE, start('B', 1), COMPLETE],
      bar: 'done',
      closed: ['b1', 'a3', 'a2', 'a1'],
      closeLogs: [closing('B', 1), CLOSE_COMPLETE, closing('A', 3), CLOSE_COMPLETE],
    },
    {
      sequence: 'a program removed from its profile after its launch is closed last',
      act: async () => {
        controller.run();
        await settle();
        store().removeProgram('A', 'a2');
      },
      launched: ['a1', 'a2', 'a3'],
      logs: [start('A', 3), COMPLETE],
      bar: 'done',
      closed: ['a3', 'a1', 'a2'],
      closeLogs: [closing('A', 2), CLOSE_COMPLETE, closing('A', 1), CLOSE_COMPLETE],
    },
  ])(
    '$sequence',
    async ({
      profiles,
      act,
      launched: expectedLaunches,
      logs: expectedLogs,
      bar,
      closed: expectedCloses,
      closeLogs,
    }) => {
      const slow = slowHost();
      await startWith(profiles ?? [A()], slow.answers);
      await act(slow);
      await vi.advanceTimersByTimeAsync(30_000);
      expect(launched()).toEqual(expectedLaunches);
      expect(logs()).toEqual(expectedLogs);
      expect(status()).toBe(bar);
      expect(view().chainRunning).toBe(false);

      const logged = logs().length;
      await finish(controller.closeAllProfiles());
      expect(closed()).toEqual(expectedCloses);
      // Every program launched is closed, each once.
      const closedPids = callsTo('close_program').map((call) => call.args.pid as number);
      expect(closedPids.sort()).toEqual([...slow.pids].sort());
      if (closeLogs) expect(logs().slice(logged)).toEqual(closeLogs);
    },
  );
});

describe('window close request', () => {
  async function requestClose() {
    emitHostEvent(CLOSE_REQUESTED_EVENT);
    await settle();
  }

  async function startCountdown(answer: string) {
    await startWith([profile('A', ['a1'], { initialDelaySeconds: 20 })], {
      'plugin:dialog|message': () => answer,
    });
    controller.run();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(view().run.secondsRemaining).toBe(18);
  }

  it('hides the window at once while nothing runs', async () => {
    await startWith([profile('A', ['a1'])]);
    await requestClose();
    expect(questions()).toEqual([]);
    expect(callsTo('plugin:window|hide')).toHaveLength(1);
    expect(callsTo('plugin:window|close')).toHaveLength(0);
  });

  it('keeps the window and the countdown on Cancel', async () => {
    await startCountdown('Cancel');
    await requestClose();
    expect(questions()).toEqual([CLOSE_WHILE_BUSY_QUESTION]);
    expect(callsTo('plugin:window|hide')).toHaveLength(0);
    expect(callsTo('plugin:window|close')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(view().run.secondsRemaining).toBeLessThan(18);
    expect(status()).toBe('waiting-initial');
  });

  it('stops the run, resets the bar and hides on OK', async () => {
    await startCountdown('Ok');
    await requestClose();
    expect(questions()).toEqual([CLOSE_WHILE_BUSY_QUESTION]);
    expect(status()).toBe('idle');
    expect(callsTo('plugin:window|hide')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(logs()).toContain('sequence stopped by user during boot delay');
    expect(launched()).toEqual([]);
    expect(status()).toBe('idle');
  });

  it('asks during a chain even between its runs', async () => {
    await startWith(
      [profile('A', ['a1'], { autoBoot: true }), profile('C', ['c1'], { autoBoot: true })],
      { 'plugin:dialog|message': () => 'Ok' },
    );
    const chain = controller.runAutoBootChain();
    await vi.advanceTimersByTimeAsync(500);
    expect(status()).toBe('done');
    await requestClose();
    expect(questions()).toEqual([CLOSE_WHILE_BUSY_QUESTION]);
    await finish(chain);
    expect(launched()).toEqual(['a1']);
    expect(callsTo('plugin:window|hide')).toHaveLength(1);
  });
});

describe('tray run request', () => {
  it('does nothing while the saved state is loading', async () => {
    host({ load_state: () => new Promise(() => undefined) });
    controller.start();
    await settle();
    emitHostEvent(TRAY_RUN_EVENT);
    await settle();
    expect(launched()).toEqual([]);
  });

  it('runs the first profile when the active id names none', async () => {
    await startWith([profile('A', ['a1']), profile('B', ['b1'])], {}, 'gone');
    emitHostEvent(TRAY_RUN_EVENT);
    await settle();
    expect(launched()).toEqual(['a1']);
    expect(status()).toBe('done');
  });

  it.each([
    ['a run', false],
    ['a chain', true],
  ])('is ignored during %s, with a console line', async (_case, chain) => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    await startWith([
      profile('A', ['a1'], { autoBoot: true, initialDelaySeconds: 5 }),
      profile('B', ['b1'], { autoBoot: true }),
    ]);
    if (chain) void controller.runAutoBootChain();
    else controller.run();
    await vi.advanceTimersByTimeAsync(1_000);
    emitHostEvent(TRAY_RUN_EVENT);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(info).toHaveBeenCalledWith('Tray run request ignored: a sequence is already running.');
    expect(view().run.secondsRemaining).toBe(3);
    expect(launched()).toEqual([]);
  });
});

describe('a run asked for before the launch arguments are read', () => {
  async function startReadingArgs() {
    const args = deferred<unknown>();
    await startWith(
      [profile('A', ['a1', 'a2'], { autoBoot: true }), profile('B', ['b1'], { autoBoot: true })],
      { get_launch_args: () => args.promise },
    );
    expect(callsTo('get_launch_args')).toHaveLength(1);
    return args;
  }

  it.each([
    ['the tray request', () => emitHostEvent(TRAY_RUN_EVENT)],
    ['"Run sequence"', () => controller.run()],
  ])('yields to the log-on chain: %s', async (_case, ask) => {
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const args = await startReadingArgs();
    ask();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(launched()).toEqual([]);
    args.resolve(['--autostart']);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(launched()).toEqual(['a1', 'a2', 'b1']);
    expect(logs().filter((line) => line === '--- sequence complete ---')).toHaveLength(2);
  });

  it.each([
    ['a plain start', (args: ReturnType<typeof deferred<unknown>>) => args.resolve([])],
    [
      'arguments that cannot be read',
      (args: ReturnType<typeof deferred<unknown>>) => args.reject('no'),
    ],
  ])('runs once they are read, on %s', async (_case, answer) => {
    const args = await startReadingArgs();
    emitHostEvent(TRAY_RUN_EVENT);
    emitHostEvent(TRAY_RUN_EVENT);
    await settle();
    expect(launched()).toEqual([]);
    answer(args);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(launched()).toEqual(['a1', 'a2']);
    expect(status()).toBe('done');
  });
});

describe('bar actions', () => {
  it('pauses and resumes the countdown, and shows it at once', async () => {
    host();
    seed([profile('A', ['a1'], { initialDelaySeconds: 5 })]);
    controller.run();
    await vi.advanceTimersByTimeAsync(1_000);
    controller.pauseToggle();
    expect(view().run).toMatchObject({ status: 'waiting-initial', paused: true });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(launched()).toEqual([]);
    controller.pauseToggle();
    expect(view().run.paused).toBe(false);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(launched()).toEqual(['a1']);
  });

  it('holds the next launch after Pause in the last second; Stop, then Run, starts afresh', async () => {
    host();
    const station = profile('A', ['a1', 'a2'], { interDelaySeconds: 2 });
    seed([station]);
    controller.run();
    // The countdown ticks 2 at once and 1 a second later; Pause comes 0.7 s into that last second.
    await vi.advanceTimersByTimeAsync(1_700);
    expect(view().run).toMatchObject({ status: 'waiting-between', secondsRemaining: 1 });
    controller.pauseToggle();
    expect(runBarState(station, view().run, view().chainRunning).text).toBe('Paused');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(launched()).toEqual(['a1']);
    expect(runBarState(station, view().run, view().chainRunning).text).toBe('Paused');

    controller.stop();
    controller.run();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(launched()).toEqual(['a1', 'a1', 'a2']);
    expect(status()).toBe('done');
    expect(logs().filter((line) => line === 'sequence stopped by user mid-run')).toHaveLength(1);
  });

  it('shows the held countdown after Skip while paused, for as long as the pause lasts', async () => {
    host();
    const station = profile('A', ['a1', 'a2', 'a3'], { interDelaySeconds: 5 });
    seed([station]);
    controller.run();
    await vi.advanceTimersByTimeAsync(1_500);
    controller.pauseToggle();
    controller.skip();
    await vi.advanceTimersByTimeAsync(500);
    expect(launched()).toEqual(['a1', 'a2']);

    await vi.advanceTimersByTimeAsync(10_000);
    expect(launched()).toEqual(['a1', 'a2']);
    expect(view().run).toMatchObject({ status: 'waiting-between', activeProgramIndex: 1 });
    const bar = runBarState(station, view().run, view().chainRunning);
    expect([bar.text, bar.showPauseAndSkip, view().run.paused]).toEqual(['Paused', true, true]);

    controller.pauseToggle();
    await vi.advanceTimersByTimeAsync(6_000);
    expect(launched()).toEqual(['a1', 'a2', 'a3']);
  });

  it('skips the countdown', async () => {
    host();
    seed([profile('A', ['a1'], { initialDelaySeconds: 30 })]);
    controller.run();
    await vi.advanceTimersByTimeAsync(1_000);
    controller.skip();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(launched()).toEqual(['a1']);
  });

  it('keeps the bar at "Ready" when a launch answers after Stop', async () => {
    const launch = deferred<number>();
    host({ launch_program: () => launch.promise });
    seed([profile('A', ['a1', 'a2'])]);
    controller.run();
    await settle();
    expect(status()).toBe('launching');
    controller.stop();
    launch.reject('program not found');
    await vi.advanceTimersByTimeAsync(1_000);
    expect(view().run).toMatchObject({ status: 'idle', activeProgramIndex: null });
    expect(logs()).toContain('sequence stopped by user mid-run');
  });
});

describe('end notifications', () => {
  it('raises one per end with the failure count, and none for a profile without programs', async () => {
    host({
      launch_program: (args) => (args.label === 'bad' ? Promise.reject('program not found') : 7),
    });
    seed([profile('A', ['good', 'bad']), profile('Empty', [])]);
    controller.run();
    await settle();
    controller.run();
    await settle();
    expect(notifications()).toEqual([
      '"A" finished with 1 program(s) that failed.',
      '"A" finished with 1 program(s) that failed.',
    ]);

    store().setActiveProfile('Empty');
    controller.run();
    await settle();
    expect(status()).toBe('idle');
    expect(notifications()).toHaveLength(2);
  });

  // A and B each with two programs and a delay of 3 between them. A Close all follows a run of A;
  // `during` comes a second after the run or the Close all has started.
  it.each([
    {
      case: 'a run renamed while it goes',
      closeAll: false,
      during: () => {
        store().renameProfile('A', 'Renamed');
        store().setActiveProfile('B');
      },
      told: ['"Renamed" finished — all programs launched.'],
    },
    {
      case: 'a Close all renamed while it closes',
      closeAll: true,
      during: () => store().renameProfile('A', 'Renamed'),
      told: ['"Renamed" closed — all programs closed.'],
    },
    {
      case: 'a Close all of launches A no longer holds',
      closeAll: true,
      first: () => store().removeProgram('A', 'a1'),
      during: () => store().renameProfile('A', 'Renamed'),
      told: ['"Renamed" closed — all programs closed.'],
    },
    {
      case: 'a Close all of a deleted profile',
      closeAll: true,
      first: () => store().deleteProfile('A'),
      told: ['"A" closed — all programs closed.'],
    },
  ])('names the profile as it is called at the end: $case', async (row) => {
    const fields = { interDelaySeconds: 3 };
    await startWith([profile('A', ['a1', 'a2'], fields), profile('B', ['b1', 'b2'], fields)]);
    if (row.closeAll) {
      controller.run();
      await vi.advanceTimersByTimeAsync(5_000);
      expect(status()).toBe('done');
      row.first?.();
      calls.length = 0;
      void controller.closeAllProfiles();
    } else {
      controller.run();
    }
    await vi.advanceTimersByTimeAsync(1_000);
    row.during?.();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(notifications()).toEqual(row.told);
  });

  it('shrugs off a notification the host cannot show', async () => {
    host({ 'plugin:notification|notify': () => Promise.reject('no notification daemon') });
    seed([profile('A', ['a1'])]);
    controller.run();
    await settle();
    expect(status()).toBe('done');
  });
});

describe('end notifications of one Close all', () => {
  // Launched in this order: A (a1 100, a2 101), B (b1 102), C (c1 103), A again (a1 104, a2 105);
  // then a2 leaves A and C is deleted. Close all closes B, then A's list, then what no profile
  // holds, newest first: a2 105 (A), c1 103 (C), a2 101 (A).
  it.each([
    {
      case: 'each profile once, after its last launch',
      events: [
        'close b1 102',
        'tell "B" closed — all programs closed.',
        'close a1 104',
        'close a1 100',
        'close a2 105',
        'close c1 103',
        'tell "C" closed — all programs closed.',
        'close a2 101',
        'tell "A" closed — all programs closed.',
      ],
    },
    {
      case: 'with the failures of all its runs',
      failPids: [104, 101],
      events: [
        'close b1 102',
        'tell "B" closed — all programs closed.',
        'close a1 104',
        'close a1 100',
        'close a2 105',
        'close c1 103',
        'tell "C" closed — all programs closed.',
        'close a2 101',
        'tell "A" closed with 2 program(s) that failed.',
      ],
    },
    {
      case: 'none for a profile whose last launches a Stop left running',
      stopAtPid: 105,
      events: [
        'close b1 102',
        'tell "B" closed — all programs closed.',
        'close a1 104',
        'close a1 100',
        'close a2 105',
      ],
    },
  ])('$case', async ({ failPids = [], stopAtPid, events }) => {
    host({
      close_program: (args) => {
        if (args.pid === stopAtPid) controller.stop();
        return failPids.includes(args.pid as number) ? Promise.reject('access denied') : null;
      },
    });
    seed([profile('A', ['a1', 'a2']), profile('B', ['b1']), profile('C', ['c1'])]);
    for (const id of ['A', 'B', 'C', 'A']) {
      store().setActiveProfile(id);
      controller.run();
      await settle();
    }
    store().removeProgram('A', 'a2');
    store().deleteProfile('C');
    calls.length = 0;

    await finish(controller.closeAllProfiles());
    const shown = calls.flatMap((call) => {
      if (call.cmd === 'close_program') return [`close ${call.args.label} ${call.args.pid}`];
      if (call.cmd === 'plugin:notification|notify') {
        return [`tell ${(call.args.options as { body: string }).body}`];
      }
      return [];
    });
    expect(shown).toEqual(events);
  });
});
