import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearMocks } from '../host';
import { IDLE_RUN_STATE, SequenceRunner } from './sequenceRunner';
import { deferred } from '../views/testKit/viewTestKit';
import { finish, makeHarness, profile, program, type Harness } from './testHarness';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  clearMocks();
});

/** The runner's kept launches as [program id, pid], in launch order. */
const kept = (runner: SequenceRunner) =>
  runner.getLaunches().map((launch) => [launch.program.id, launch.pid]);

const launchedIds = (calls: [string, Record<string, unknown>][]) =>
  calls.filter(([cmd]) => cmd === 'launch_program').map(([, args]) => args.label);

describe('launch run', () => {
  it('publishes the idle run state and logs nothing for a profile without programs', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    await finish(runner.run(profile([], 5, 5), h.onState));
    await finish(runner.runClose(profile([], 5, 5), h.onState));
    const idle = { ...IDLE_RUN_STATE, profileId: 'station' };
    expect(h.states.map(({ at: _at, ...state }) => state)).toEqual([idle, idle]);
    expect(h.logs).toEqual([]);
    expect(h.calls).toEqual([]);
  });

  it('launches back to back with zero delays and sends the stored launch fields', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const programs = [
      program('a', { args: '-x "two words"', runAsAdmin: true }),
      program('b', { cwd: 'D:\\work' }),
    ];
    await finish(runner.run(profile(programs), h.onState));

    expect(h.trace()).toEqual(['launching 0', 'launching 1', 'done 1']);
    // Every state names the run's own profile and list, whatever list the page shows.
    for (const state of h.states) {
      expect(state.profileId).toBe('station');
      expect(state.programs).toBe(programs);
    }
    expect(h.calls).toEqual([
      [
        'launch_program',
        {
          label: 'Program a',
          path: 'C:\\apps\\a.exe',
          args: '-x "two words"',
          cwd: null,
          runAsAdmin: true,
        },
      ],
      [
        'launch_program',
        {
          label: 'Program b',
          path: 'C:\\apps\\b.exe',
          args: '',
          cwd: 'D:\\work',
          runAsAdmin: false,
        },
      ],
    ]);
    expect(h.logs).toEqual([
      '--- starting sequence: "Station" (2 programs) ---',
      '--- sequence complete ---',
    ]);
  });

  it('counts a 3-second settle delay down 3, 2, 1, 0 a second apart, then launches', async () => {
    const h = makeHarness();
    await finish(new SequenceRunner().run(profile([program('a')], 3), h.onState));
    expect(h.states.map((s) => [s.status, s.secondsRemaining, s.at])).toEqual([
      ['waiting-initial', 3, 0],
      ['waiting-initial', 2, 1000],
      ['waiting-initial', 1, 2000],
      ['waiting-initial', 0, 3000],
      ['launching', null, 3000],
      ['done', null, 3000],
    ]);
    expect(h.logs[0]).toBe('--- starting sequence: "Station" (1 programs) ---');
  });

  it('ends a countdown on skip without a final tick', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const done = runner.run(profile([program('a'), program('b')], 0, 5), h.onState);
    await vi.advanceTimersByTimeAsync(1500);
    runner.skip();
    await finish(done);
    expect(h.trace()).toEqual([
      'launching 0',
      'waiting-between 0 5',
      'waiting-between 0 4',
      'launching 1',
      'done 1',
    ]);
    expect(h.states[3].at).toBeLessThanOrEqual(2000);
  });

  it('spends a skip during the settle delay on that delay alone', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const done = runner.run(profile([program('a'), program('b')], 10, 3), h.onState);
    await vi.advanceTimersByTimeAsync(1500);
    runner.skip();
    await finish(done);
    expect(h.trace()).toEqual([
      'waiting-initial 10',
      'waiting-initial 9',
      'launching 0',
      'waiting-between 0 3',
      'waiting-between 0 2',
      'waiting-between 0 1',
      'waiting-between 0 0',
      'launching 1',
      'done 1',
    ]);
  });

  it('ends a paused countdown on skip, keeps the pause and shows the next countdown held', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const done = runner.run(profile([program('a'), program('b'), program('c')], 0, 5), h.onState);
    await vi.advanceTimersByTimeAsync(100);
    runner.togglePause();
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.trace()).toEqual(['launching 0', 'waiting-between 0 5']);

    runner.skip();
    await vi.advanceTimersByTimeAsync(250);
    // Once the skipped-to program is launched, the countdown after it shows itself held.
    expect(h.trace().slice(2)).toEqual(['launching 1', 'waiting-between 1 5']);
    expect(h.states.slice(2).map((state) => state.paused)).toEqual([true, true]);
    expect(runner.isPaused).toBe(true);

    await vi.advanceTimersByTimeAsync(10_000);
    expect(h.states).toHaveLength(4);

    runner.togglePause();
    await finish(done);
    expect(h.trace().slice(4)).toEqual([
      'waiting-between 1 5',
      'waiting-between 1 4',
      'waiting-between 1 3',
      'waiting-between 1 2',
      'waiting-between 1 1',
      'waiting-between 1 0',
      'launching 2',
      'done 2',
    ]);
  });

  it('records a failed launch by program id and goes on with the rest', async () => {
    const h = makeHarness({
      launch: (args) => {
        if (args.label === 'Program b') throw 'program not found';
        return args.label === 'Program a' ? 11 : 33;
      },
    });
    const runner = new SequenceRunner();
    await finish(runner.run(profile([program('a'), program('b'), program('c')]), h.onState));

    expect(h.trace()).toEqual([
      'launching 0',
      'launching 1',
      'launching 1',
      'launching 2',
      'done 2',
    ]);
    expect(h.states[1].failed).toEqual({});
    expect(h.states[2].failed).toEqual({ b: 'program not found' });
    expect(h.states[4].failed).toEqual({ b: 'program not found' });
    expect(launchedIds(h.calls)).toEqual(['Program a', 'Program b', 'Program c']);
    expect(kept(runner)).toEqual([
      ['a', 11],
      ['c', 33],
    ]);
    expect(h.logs.at(-1)).toBe('--- sequence complete with 1 failure(s) ---');
  });

  it('keeps failures of ids that name object members as ordinary entries', async () => {
    const h = makeHarness({
      launch: () => {
        throw 'access denied';
      },
    });
    await finish(
      new SequenceRunner().run(profile([program('__proto__'), program('constructor')]), h.onState),
    );
    const failed = h.states.at(-1)!.failed;
    expect(Object.keys(failed)).toEqual(['__proto__', 'constructor']);
    expect(failed['__proto__']).toBe('access denied');
    expect(h.logs.at(-1)).toBe('--- sequence complete with 2 failure(s) ---');
  });

  it('does not wait for the launch log, and ignores its failures', async () => {
    const h = makeHarness({ log: () => new Promise(() => {}) });
    await finish(new SequenceRunner().run(profile([program('a')]), h.onState));
    expect(h.trace()).toEqual(['launching 0', 'done 0']);

    const failing = makeHarness({ log: () => Promise.reject('disk full') });
    await finish(new SequenceRunner().run(profile([program('a')]), failing.onState));
    expect(failing.trace()).toEqual(['launching 0', 'done 0']);
  });
});

describe('close run', () => {
  it('closes kept programs in reverse order and forgets their ids', async () => {
    let pid = 500;
    const h = makeHarness({
      launch: (args) => {
        if (args.label === 'Program b') throw 'program not found';
        return pid++;
      },
    });
    const runner = new SequenceRunner();
    const station = profile([program('a'), program('b'), program('c')]);
    await finish(runner.run(station, h.onState));
    h.states.length = 0;
    h.calls.length = 0;
    h.logs.length = 0;

    await finish(runner.runClose(station, h.onState));
    expect(h.calls).toEqual([
      ['close_program', { label: 'Program c', pid: 501 }],
      ['close_program', { label: 'Program a', pid: 500 }],
    ]);
    expect(h.trace()).toEqual(['closing 2', 'closing 0', 'closed']);
    expect(h.states.at(-1)!.failed).toEqual({});
    expect(h.logs).toEqual([
      '--- closing sequence: "Station" (2 program(s)) ---',
      '--- close sequence complete ---',
    ]);
    expect(kept(runner)).toEqual([]);

    await finish(runner.runClose(station, h.onState));
    expect(h.trace().at(-1)).toBe('idle');
  });

  it('counts down between closes with the delay between programs', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const station = profile([program('a'), program('b')], 4, 2);
    await finish(runner.run(station, () => {}));
    await finish(runner.runClose(station, h.onState));
    expect(h.trace()).toEqual([
      'closing 1',
      'waiting-close-between 1 2',
      'waiting-close-between 1 1',
      'waiting-close-between 1 0',
      'closing 0',
      'closed',
    ]);
  });

  it('keeps the id of a failed close so a later close run tries again', async () => {
    let refuse = true;
    const h = makeHarness({
      launch: () => 77,
      close: () => {
        if (refuse) throw 'taskkill failed: access denied';
        return null;
      },
    });
    const runner = new SequenceRunner();
    const station = profile([program('a')]);
    await finish(runner.run(station, () => {}));
    // A close that failed was tried all the same.
    const tried = await finish(runner.runClose(station, h.onState));
    expect(tried.map((launch) => launch.pid)).toEqual([77]);

    expect(h.trace()).toEqual(['closing 0', 'closed']);
    expect(h.states.at(-1)!.failed).toEqual({ a: 'taskkill failed: access denied' });
    expect(h.logs.at(-1)).toBe('--- close sequence complete with 1 failure(s) ---');
    expect(kept(runner)).toEqual([['a', 77]]);

    refuse = false;
    await finish(runner.runClose(station, h.onState));
    expect(h.calls.at(-1)).toEqual(['close_program', { label: 'Program a', pid: 77 }]);
    expect(kept(runner)).toEqual([]);
  });

  it('closes every launch of a profile launched twice, each program newest first', async () => {
    let pid = 1;
    const h = makeHarness({ launch: () => pid++ });
    const runner = new SequenceRunner();
    const station = profile([program('a'), program('b')]);
    await finish(runner.run(station, () => {}));
    await finish(runner.run(station, () => {}));
    h.logs.length = 0;
    await finish(runner.runClose(station, h.onState));
    const closes = h.calls.filter(([cmd]) => cmd === 'close_program').map(([, a]) => a.pid);
    expect(closes).toEqual([4, 2, 3, 1]);
    expect(h.trace()).toEqual(['closing 1', 'closing 1', 'closing 0', 'closing 0', 'closed']);
    expect(h.logs).toEqual([
      '--- closing sequence: "Station" (4 program(s)) ---',
      '--- close sequence complete ---',
    ]);
    expect(kept(runner)).toEqual([]);
  });

  it('follows each program by id when the list was reordered after the launch', async () => {
    let pid = 10;
    const h = makeHarness({ launch: () => pid++ });
    const runner = new SequenceRunner();
    const [a, b, c] = [program('a'), program('b'), program('c')];
    await finish(runner.run(profile([a, b, c]), () => {}));
    const reordered = profile([c, a]);
    await finish(runner.runClose(reordered, h.onState));
    expect(h.calls.filter(([cmd]) => cmd === 'close_program')).toEqual([
      ['close_program', { label: 'Program a', pid: 10 }],
      ['close_program', { label: 'Program c', pid: 12 }],
    ]);
    expect(h.trace()).toEqual(['closing 1', 'closing 0', 'closed']);
    // Its positions are those of the list it closes by.
    expect(h.states.every((state) => state.programs === reordered.programs)).toBe(true);
    expect(kept(runner)).toEqual([['b', 11]]);
  });
});

describe('Pause in the last second of a countdown', () => {
  type Release = 'Resume' | 'Skip' | 'Stop';
  interface Countdown {
    start: (runner: SequenceRunner, h: Harness) => Promise<unknown>;
    command: string;
    before: string[];
    after: string[];
  }
  const [a, b] = [program('a'), program('b')];

  // Each countdown ticks 3, 2 and 1, the tick of 1 two seconds after it starts; `before` is what
  // the run has launched or closed when Pause is pressed, `after` what it has once it is lifted.
  const countdowns: Record<string, Countdown> = {
    'the settle delay': {
      start: (runner, h) => runner.run(profile([a, b], 3, 0), h.onState),
      command: 'launch_program',
      before: [],
      after: ['Program a', 'Program b'],
    },
    'the delay between programs': {
      start: (runner, h) => runner.run(profile([a, b], 0, 3), h.onState),
      command: 'launch_program',
      before: ['Program a'],
      after: ['Program a', 'Program b'],
    },
    'the delay between closes': {
      start: async (runner, h) => {
        await runner.run(profile([a, b]), () => {});
        h.calls.length = 0;
        return runner.runClose(profile([a, b], 0, 3), h.onState);
      },
      command: 'close_program',
      before: ['Program b'],
      after: ['Program b', 'Program a'],
    },
  };
  type Case = [string, number, Release];
  const kinds = Object.keys(countdowns);

  it.each<Case>([
    ...kinds.flatMap((kind) => [0, 1, 500, 999].map((ms): Case => [kind, ms, 'Resume'])),
    ...kinds.flatMap((kind): Case[] => [
      [kind, 500, 'Skip'],
      [kind, 999, 'Stop'],
    ]),
  ])('in %s, %i ms after the tick of 1: nothing starts until %s', async (kind, ms, release) => {
    const { start, command, before, after } = countdowns[kind]!;
    const h = makeHarness();
    const runner = new SequenceRunner();
    const done = start(runner, h);
    const sent = () => h.calls.filter(([cmd]) => cmd === command).map(([, args]) => args.label);
    await vi.advanceTimersByTimeAsync(2000 + ms);
    expect(h.states.at(-1)).toMatchObject({ secondsRemaining: 1, at: 2000 });

    runner.togglePause();
    const published = h.states.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sent()).toEqual(before);
    expect(h.states).toHaveLength(published);

    if (release === 'Resume') runner.togglePause();
    if (release === 'Skip') runner.skip();
    if (release === 'Stop') runner.cancel();
    await vi.advanceTimersByTimeAsync(250);
    expect(sent()).toEqual(release === 'Stop' ? before : after);
    await finish(done);
    // Skip goes straight on, without the countdown's last tick; Resume shows it.
    const ticks = h.states.slice(published).map((state) => state.secondsRemaining);
    expect(ticks.includes(0)).toBe(release === 'Resume');
    expect(runner.isPaused).toBe(release === 'Skip');
  });
});

describe('stop', () => {
  it('during the boot delay launches nothing', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const done = runner.run(profile([program('a')], 10), h.onState);
    await vi.advanceTimersByTimeAsync(2500);
    runner.cancel();
    await finish(done);
    expect(h.calls).toEqual([]);
    expect(h.logs).toEqual([
      '--- starting sequence: "Station" (1 programs) ---',
      'sequence stopped by user during boot delay',
    ]);
    expect(h.states.at(-1)!.status).toBe('waiting-initial');
  });

  it('during the last launch keeps its process id and writes no completion line', async () => {
    const answer = deferred<number>();
    const h = makeHarness({ launch: (args) => (args.label === 'Program b' ? answer.promise : 1) });
    const runner = new SequenceRunner();
    const done = runner.run(profile([program('a'), program('b')]), h.onState);
    await vi.advanceTimersByTimeAsync(0);
    runner.cancel();
    answer.resolve(2);
    await finish(done);
    expect(h.trace()).toEqual(['launching 0', 'launching 1']);
    expect(h.logs).toEqual([
      '--- starting sequence: "Station" (2 programs) ---',
      'sequence stopped by user mid-run',
    ]);
    expect(kept(runner)).toEqual([
      ['a', 1],
      ['b', 2],
    ]);
  });

  it.each([
    ['counting', false, 1000],
    ['paused', true, 250],
  ])(
    'during a countdown between programs while %s, seen at the next check',
    async (_n, pause, bound) => {
      const h = makeHarness();
      const runner = new SequenceRunner();
      const done = runner.run(profile([program('a'), program('b')], 0, 30), h.onState);
      await vi.advanceTimersByTimeAsync(3100);
      if (pause) runner.togglePause();
      await vi.advanceTimersByTimeAsync(2000);
      runner.cancel();
      expect(runner.isPaused).toBe(false);
      await vi.advanceTimersByTimeAsync(bound);
      expect(h.logs.at(-1)).toBe('sequence stopped by user mid-run');
      await done;
      expect(launchedIds(h.calls)).toEqual(['Program a']);
      expect(h.states.some((s) => s.status === 'done')).toBe(false);
    },
  );

  it('during a close run writes its stop line and leaves the rest kept', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const station = profile([program('a'), program('b')], 0, 5);
    const launch = runner.run(station, () => {});
    await finish(launch);
    const done = runner.runClose(station, h.onState);
    await vi.advanceTimersByTimeAsync(1000);
    runner.cancel();
    await finish(done);
    expect(h.logs.slice(-2)).toEqual([
      '--- closing sequence: "Station" (2 program(s)) ---',
      'close sequence stopped by user',
    ]);
    expect(kept(runner).map(([id]) => id)).toEqual(['a']);
    expect(h.states.some((s) => s.status === 'closed')).toBe(false);
  });

  it('given before a run starts has no effect on it', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    runner.cancel();
    runner.skip();
    runner.pause();
    await finish(runner.run(profile([program('a'), program('b')], 1, 1), h.onState));
    expect(h.trace()).toEqual([
      'waiting-initial 1',
      'waiting-initial 0',
      'launching 0',
      'waiting-between 0 1',
      'waiting-between 0 0',
      'launching 1',
      'done 1',
    ]);
    expect(h.logs.at(-1)).toBe('--- sequence complete ---');
  });
});

describe('a stopped run, when another run starts before it has ended', () => {
  const station = profile([program('a'), program('b'), program('c')], 0, 5);
  const sent = (h: Harness, cmd: string) =>
    h.calls.filter(([c]) => c === cmd).map(([, args]) => args.label);

  /** The first answer of the command waits for the test; every other answers at once. */
  function holdFirst() {
    const held = deferred<unknown>();
    let first = true;
    let pid = 1;
    const answer = () => {
      if (!first) return pid++;
      first = false;
      return held.promise;
    };
    return { held, answer };
  }

  it('Stop while a launch waits, then Run: the stopped run launches nothing more', async () => {
    const hold = holdFirst();
    const h = makeHarness({ launch: hold.answer });
    const runner = new SequenceRunner();
    const stopped = runner.run(station, h.onState);
    await vi.advanceTimersByTimeAsync(0);
    runner.cancel();
    const states: string[] = [];
    const next = runner.run(profile(station.programs), (s) => states.push(s.status));
    await finish(next);
    hold.held.resolve(99);
    await finish(stopped);

    expect(sent(h, 'launch_program')).toEqual(['Program a', 'Program a', 'Program b', 'Program c']);
    expect(h.logs).toEqual([
      '--- starting sequence: "Station" (3 programs) ---',
      '--- starting sequence: "Station" (3 programs) ---',
      '--- sequence complete ---',
      'sequence stopped by user mid-run',
    ]);
    expect(states.at(-1)).toBe('done');
    // The late answer is still kept, so a close reaches that program too.
    expect(kept(runner).map(([, pid]) => pid)).toEqual([1, 2, 3, 99]);
  });

  it('Stop during a countdown, then Run 300 ms later: the stopped run ends at its check', async () => {
    const h = makeHarness();
    const runner = new SequenceRunner();
    const stopped = runner.run(station, h.onState);
    await vi.advanceTimersByTimeAsync(1_500);
    runner.cancel();
    await vi.advanceTimersByTimeAsync(300);
    const next = runner.run(station, () => {});
    await finish(Promise.all([stopped, next]).then(() => undefined));

    expect(sent(h, 'launch_program')).toEqual(['Program a', 'Program a', 'Program b', 'Program c']);
    expect(h.logs.filter((line) => line.startsWith('sequence stopped'))).toEqual([
      'sequence stopped by user mid-run',
    ]);
    expect(h.logs.filter((line) => line.includes('complete'))).toHaveLength(1);
  });

  it('Stop while a close waits, then Run: the stopped close run closes nothing more', async () => {
    const hold = holdFirst();
    const h = makeHarness({ close: hold.answer });
    const runner = new SequenceRunner();
    await finish(runner.run(profile(station.programs), () => {}));
    h.calls.length = 0;
    h.logs.length = 0;
    const stopped = runner.runClose(station, h.onState);
    await vi.advanceTimersByTimeAsync(0);
    runner.cancel();
    const next = runner.run(profile(station.programs), () => {});
    await finish(next);
    hold.held.resolve(null);
    await finish(stopped);

    expect(sent(h, 'close_program')).toEqual(['Program c']);
    expect(h.logs).toEqual([
      '--- closing sequence: "Station" (3 program(s)) ---',
      '--- starting sequence: "Station" (3 programs) ---',
      '--- sequence complete ---',
      'close sequence stopped by user',
    ]);
    expect(kept(runner).map(([id]) => id)).toEqual(['a', 'b', 'a', 'b', 'c']);
  });

  it('keeps its failures out of the new run, and Pause and Skip act on the new run', async () => {
    const hold = holdFirst();
    const h = makeHarness({ launch: hold.answer });
    const runner = new SequenceRunner();
    const stopped = runner.run(station, () => {});
    await vi.advanceTimersByTimeAsync(0);
    runner.cancel();
    const next = runner.run(profile([program('x'), program('y')], 0, 30), h.onState);
    await vi.advanceTimersByTimeAsync(0);
    hold.held.reject('access denied');
    await vi.advanceTimersByTimeAsync(1_100);
    runner.togglePause();
    expect(runner.isPaused).toBe(true);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(h.trace()).toEqual(['launching 0', 'waiting-between 0 30', 'waiting-between 0 29']);
    runner.skip();
    await finish(stopped);
    runner.togglePause();
    await finish(next);

    expect(h.states.every((state) => Object.keys(state.failed).length === 0)).toBe(true);
    expect(h.trace()).toEqual([
      'launching 0',
      'waiting-between 0 30',
      'waiting-between 0 29',
      'launching 1',
      'done 1',
    ]);
  });

  it('tells whether a launch or close still waits for its answer', async () => {
    const hold = holdFirst();
    makeHarness({ launch: hold.answer });
    const runner = new SequenceRunner();
    expect(runner.hasCommandsInFlight).toBe(false);
    const going = runner.run(profile([program('a')]), () => {});
    await vi.advanceTimersByTimeAsync(0);
    runner.cancel();
    expect(runner.hasCommandsInFlight).toBe(true);
    hold.held.resolve(5);
    await finish(going);
    expect(runner.hasCommandsInFlight).toBe(false);
  });
});

describe('close run of left-over launches', () => {
  it('closes them newest first under their profile as launched, under no row', async () => {
    let pid = 10;
    const h = makeHarness({ launch: () => pid++ });
    const runner = new SequenceRunner();
    const gone = { ...profile([program('a'), program('b')], 0, 2), name: 'Gone' };
    await finish(runner.run(gone, () => {}));
    h.calls.length = 0;
    h.logs.length = 0;
    const launches = runner.getLaunches().reverse();

    await finish(runner.runCloseLeftovers({ profile: gone, launches }, h.onState));
    expect(closesSent(h.calls)).toEqual([
      ['Program b', 11],
      ['Program a', 10],
    ]);
    expect(h.trace()).toEqual([
      'closing 0',
      'waiting-close-between 0 2',
      'waiting-close-between 0 1',
      'waiting-close-between 0 0',
      'closing 1',
      'closed',
    ]);
    // The run's list is what it closes, so the bar can name each; no profile's rows stand for it.
    for (const state of h.states) {
      expect(state.profileId).toBeNull();
      expect(state.programs.map((p) => p.label)).toEqual(['Program b', 'Program a']);
    }
    expect(h.logs).toEqual([
      '--- closing sequence: "Gone" (2 program(s)) ---',
      '--- close sequence complete ---',
    ]);
    expect(kept(runner)).toEqual([]);

    // Launches closed meanwhile are not closed again.
    await finish(runner.runCloseLeftovers({ profile: gone, launches }, h.onState));
    expect(h.trace().at(-1)).toBe('idle');
    expect(h.calls).toHaveLength(2);
  });

  function closesSent(calls: [string, Record<string, unknown>][]) {
    return calls.map(([, args]) => [args.label, args.pid]);
  }
});

describe('pause flags', () => {
  it('toggle, pause and resume set the flag the published states carry', () => {
    const runner = new SequenceRunner();
    expect(runner.isPaused).toBe(false);
    runner.togglePause();
    expect(runner.isPaused).toBe(true);
    runner.togglePause();
    runner.pause();
    expect(runner.isPaused).toBe(true);
    runner.resume();
    expect(runner.isPaused).toBe(false);
  });

  it('getLaunches hands out a copy', async () => {
    makeHarness({ launch: () => 5 });
    const runner = new SequenceRunner();
    await finish(runner.run(profile([program('a')]), () => {}));
    runner.getLaunches().length = 0;
    expect(kept(runner)).toEqual([['a', 5]]);
  });
});
