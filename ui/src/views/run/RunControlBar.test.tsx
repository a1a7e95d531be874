import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { CircleAlert, CircleCheck, type LucideIcon } from 'lucide-react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { IDLE_RUN_STATE, type RunState, type RunStatus } from '../../runner/runState';
import type { Profile } from '../../store/records';
import {
  drawsIcon,
  glows,
  paintedColour,
  tokenColour,
  withPageStyleSheet,
} from '../testKit/lookTestKit';
import { RunControlBar } from './RunControlBar';

afterEach(cleanup);
withPageStyleSheet();

const station: Profile = {
  id: 'p',
  name: 'Station',
  initialDelaySeconds: 20,
  interDelaySeconds: 5,
  autoBoot: false,
  programs: ['Radio', 'Logger', 'Mixer', 'Stream'].map((label) => ({
    id: label.toLowerCase(),
    label,
    path: `/bin/${label}`,
    args: '',
    cwd: '',
    runAsAdmin: false,
  })),
};

/** Programs by label, each its own id. */
const programsOf = (...labels: string[]) =>
  labels.map((label) => ({ ...station.programs[0]!, id: label.toLowerCase(), label }));

/** A state of a run over `station`'s list unless `list` gives the run another. */
function runState(
  status: RunStatus,
  index: number | null = null,
  seconds: number | null = null,
  extra: {
    paused?: boolean;
    failures?: number;
    list?: Pick<RunState, 'profileId' | 'programs'>;
  } = {},
): RunState {
  const failed: Record<string, string> = {};
  for (let i = 0; i < (extra.failures ?? 0); i++) failed[`f${i}`] = 'program not found';
  return {
    status,
    activeProgramIndex: index,
    secondsRemaining: seconds,
    paused: extra.paused ?? false,
    failed,
    ...(extra.list ?? { profileId: station.id, programs: station.programs }),
  };
}

// Another profile's run, while `station` is shown: its list is longer than the one on screen.
const OTHER_RUN = {
  profileId: 'other',
  programs: programsOf('One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven'),
};
// Launches no profile holds any more, closed under no profile's rows.
const LEFTOVER_RUN = { profileId: null, programs: programsOf('Gone') };

function renderBar(run: RunState, chainRunning = false, profile = station) {
  const actions = {
    onRun: vi.fn(),
    onStop: vi.fn(),
    onPauseToggle: vi.fn(),
    onSkip: vi.fn(),
    onMasterClose: vi.fn(),
  };
  render(<RunControlBar profile={profile} run={run} chainRunning={chainRunning} {...actions} />);
  return actions;
}

const buttonNames = () => screen.queryAllByRole('button').map((b) => b.textContent);

/**
 * What stands left of the status text: an end icon in its colour, or the status light filled with
 * its colour, glowing or not.
 */
type Indicator = 'check' | 'exclamation' | 'lit light' | 'dark light';

const INDICATORS: Record<Indicator, { icon: LucideIcon | null; colour: string; glow: boolean }> = {
  check: { icon: CircleCheck, colour: 'phos-400', glow: false },
  exclamation: { icon: CircleAlert, colour: 'red-400', glow: false },
  'lit light': { icon: null, colour: 'amber-400', glow: true },
  'dark light': { icon: null, colour: 'rack-600', glow: false },
};

function drawnStatus() {
  const status = screen.getByRole('status');
  const mark = status.previousElementSibling;
  if (!mark) throw new Error('nothing stands left of the status text');
  const isIcon = mark.matches('svg');
  return {
    text: status.textContent,
    textColour: paintedColour(status),
    check: drawsIcon(mark, CircleCheck),
    exclamation: drawsIcon(mark, CircleAlert),
    light: !isIcon,
    // An icon is drawn in its stroke, the light in its fill.
    markColour: paintedColour(mark, isIcon ? 'color' : 'background-color'),
    glow: glows(mark),
  };
}

function expectedStatus(text: string, textColour: string, indicator: Indicator) {
  const look = INDICATORS[indicator];
  return {
    text,
    textColour: tokenColour(textColour),
    check: look.icon === CircleCheck,
    exclamation: look.icon === CircleAlert,
    light: look.icon === null,
    markColour: tokenColour(look.colour),
    glow: look.glow,
  };
}

const START = ['Run sequence', 'Close all profiles'];
const COUNTDOWN = ['Pause', 'Skip', 'Stop'];
const PAUSED = ['Resume', 'Skip', 'Stop'];

describe('each run state', () => {
  it.each<[string, RunState, boolean, string, string, Indicator, string[]]>([
    ['idle', IDLE_RUN_STATE, false, 'Ready', 'rack-500', 'dark light', START],
    [
      'settling',
      runState('waiting-initial', null, 20),
      false,
      'Settling — launching in 20s',
      'rack-500',
      'lit light',
      COUNTDOWN,
    ],
    [
      'settling, last instant',
      runState('waiting-initial', null, 0),
      false,
      'Settling — launching in 0s',
      'rack-500',
      'lit light',
      COUNTDOWN,
    ],
    [
      'settling, paused',
      runState('waiting-initial', null, 12, { paused: true }),
      false,
      'Settling — paused',
      'rack-500',
      'dark light',
      PAUSED,
    ],
    [
      'launching',
      runState('launching', 1),
      false,
      'Launching "Logger"',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      'launching after a skip while paused',
      runState('launching', 1, null, { paused: true }),
      false,
      'Launching "Logger"',
      'rack-500',
      'dark light',
      PAUSED,
    ],
    [
      "launching another profile's program beyond the shown list",
      runState('launching', 6, null, { list: OTHER_RUN }),
      false,
      'Launching "Seven"',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      'between programs',
      runState('waiting-between', 1, 4),
      false,
      'Next program in 4s',
      'rack-500',
      'lit light',
      COUNTDOWN,
    ],
    [
      'between programs, paused',
      runState('waiting-between', 1, 4, { paused: true }),
      false,
      'Paused',
      'rack-500',
      'dark light',
      PAUSED,
    ],
    ['done', runState('done', 3), false, 'Sequence complete', 'phos-400', 'check', START],
    [
      'done with failures',
      runState('done', 3, null, { failures: 2 }),
      false,
      'Complete — 2 failed',
      'red-400',
      'exclamation',
      START,
    ],
    [
      'closing',
      runState('closing', 2),
      false,
      'Closing "Mixer"',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      "closing another profile's program beyond the shown list",
      runState('closing', 4, null, { list: OTHER_RUN }),
      true,
      'Closing "Five"',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      'closing a program no profile holds any more',
      runState('closing', 0, null, { list: LEFTOVER_RUN }),
      true,
      'Closing "Gone"',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      'between closes',
      runState('waiting-close-between', 2, 3),
      false,
      'Closing next in 3s',
      'rack-500',
      'lit light',
      COUNTDOWN,
    ],
    [
      'between closes, paused',
      runState('waiting-close-between', 2, 3, { paused: true }),
      false,
      'Paused',
      'rack-500',
      'dark light',
      PAUSED,
    ],
    ['closed', runState('closed'), false, 'Sequence closed', 'phos-400', 'check', START],
    [
      'closed with failures',
      runState('closed', null, null, { failures: 1 }),
      false,
      'Closed — 1 failed to close',
      'red-400',
      'exclamation',
      START,
    ],
    [
      'chain, a run publishing idle',
      IDLE_RUN_STATE,
      true,
      'Moving to next profile…',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      'chain, between profiles',
      runState('done', 3),
      true,
      'Moving to next profile…',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      'chain, after a profile with failures',
      runState('done', 3, null, { failures: 1 }),
      true,
      'Moving to next profile…',
      'red-400',
      'lit light',
      ['Stop'],
    ],
    [
      'chain, settling',
      runState('waiting-initial', null, 5),
      true,
      'Settling — launching in 5s',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
    [
      'chain, closing',
      runState('closing', 0),
      true,
      'Closing "Radio"',
      'rack-500',
      'lit light',
      ['Stop'],
    ],
  ])('%s', (_case, run, chainRunning, text, textColour, indicator, buttons) => {
    renderBar(run, chainRunning);
    expect(drawnStatus()).toEqual(expectedStatus(text, textColour, indicator));
    expect(buttonNames()).toEqual(buttons);
  });
});

it('disables "Run sequence" for a profile without programs, but not "Close all profiles"', () => {
  renderBar(IDLE_RUN_STATE, false, { ...station, programs: [] });
  expect(screen.getByText('Ready')).toBeTruthy();
  expect(screen.getByRole('button', { name: 'Run sequence' })).toHaveProperty('disabled', true);
  expect(screen.getByRole('button', { name: 'Close all profiles' })).toHaveProperty(
    'disabled',
    false,
  );
});

it.each([
  ['Run sequence', 'onRun', IDLE_RUN_STATE],
  ['Close all profiles', 'onMasterClose', IDLE_RUN_STATE],
  ['Pause', 'onPauseToggle', runState('waiting-between', 0, 3)],
  ['Resume', 'onPauseToggle', runState('waiting-between', 0, 3, { paused: true })],
  ['Skip', 'onSkip', runState('waiting-between', 0, 3)],
  ['Stop', 'onStop', runState('launching', 0)],
] as const)('"%s" calls %s', async (name, action, run) => {
  const actions = renderBar(run);
  await userEvent.click(screen.getByRole('button', { name }));
  for (const [key, fn] of Object.entries(actions)) {
    expect(fn).toHaveBeenCalledTimes(key === action ? 1 : 0);
  }
});

it.each([
  ['Pause', 'Pause', runState('waiting-initial', null, 3)],
  ['Resume', 'Resume', runState('waiting-initial', null, 3, { paused: true })],
  ['Skip', 'Skip to next program', runState('waiting-initial', null, 3)],
  [
    'Close all profiles',
    "Closes every profile's launched programs, in reverse order",
    IDLE_RUN_STATE,
  ],
])('"%s" has the tooltip "%s"', (name, tooltip, run) => {
  renderBar(run);
  expect(screen.getByRole('button', { name }).getAttribute('title')).toBe(tooltip);
});

describe('a button that has just taken the place of one of the other set', () => {
  // Only the clock the bar reads stands still until a test moves it; user-event keeps real timers.
  beforeEach(() => vi.useFakeTimers({ toFake: ['performance'] }));
  afterEach(() => vi.useRealTimers());

  interface Shown {
    run: RunState;
    chainRunning?: boolean;
  }
  type ButtonName = 'Run sequence' | 'Close all profiles' | 'Pause' | 'Resume' | 'Skip' | 'Stop';
  type Activation = 'a click' | 'Enter' | 'Space';

  const ACTION_OF: Record<ButtonName, keyof ReturnType<typeof renderBar>> = {
    'Run sequence': 'onRun',
    'Close all profiles': 'onMasterClose',
    Pause: 'onPauseToggle',
    Resume: 'onPauseToggle',
    Skip: 'onSkip',
    Stop: 'onStop',
  };

  const READY: Shown = { run: IDLE_RUN_STATE };
  const BETWEEN_PROGRAMS: Shown = { run: runState('waiting-between', 1, 4) };
  const LAUNCHING_LAST: Shown = { run: runState('launching', 3) };
  const DONE: Shown = { run: runState('done', 3) };
  const CLOSE_ALL_BETWEEN: Shown = {
    run: runState('waiting-close-between', 2, 3),
    chainRunning: true,
  };
  const CLOSE_ALL_CLOSING_FIRST: Shown = { run: runState('closing', 0), chainRunning: true };
  const CLOSED: Shown = { run: runState('closed') };
  const CHAIN_BETWEEN_PROFILES: Shown = { run: runState('done', 3), chainRunning: true };
  const CLOSE_ALL_STARTING: Shown = { run: IDLE_RUN_STATE, chainRunning: true };

  /**
   * The bar showing `from`; then `to`, either as the action of the pressed `cause` answers (the
   * page's Stop, Run and Close all change the bar at once) or by itself (a run that ends).
   */
  async function barThatChanges(from: Shown, to: Shown, cause: ButtonName | null) {
    const actions = {
      onRun: vi.fn(),
      onStop: vi.fn(),
      onPauseToggle: vi.fn(),
      onSkip: vi.fn(),
      onMasterClose: vi.fn(),
    };
    const bar = (shown: Shown) => (
      <RunControlBar
        profile={station}
        run={shown.run}
        chainRunning={shown.chainRunning ?? false}
        {...actions}
      />
    );
    const { rerender } = render(bar(from));
    if (cause) {
      actions[ACTION_OF[cause]].mockImplementationOnce(() => rerender(bar(to)));
      await userEvent.click(screen.getByRole('button', { name: cause }));
    } else {
      rerender(bar(to));
    }
    return { actions, rerender: (shown: Shown) => rerender(bar(shown)) };
  }

  async function activate(name: ButtonName, how: Activation) {
    const button = screen.getByRole('button', { name });
    if (how === 'a click') return userEvent.click(button);
    button.focus();
    return userEvent.keyboard(how === 'Enter' ? '{Enter}' : ' ');
  }

  /** How many times each action ran. */
  const callsOf = (actions: ReturnType<typeof renderBar>) =>
    Object.fromEntries(Object.entries(actions).map(([key, fn]) => [key, fn.mock.calls.length]));

  function expectedCalls(ran: ButtonName[]) {
    const calls: Record<string, number> = {
      onRun: 0,
      onStop: 0,
      onPauseToggle: 0,
      onSkip: 0,
      onMasterClose: 0,
    };
    for (const name of ran) calls[ACTION_OF[name]]! += 1;
    return calls;
  }

  // Each change of the shown set, with the button of the new set under the pointer that was aimed
  // at the old one.
  const SWAPS: Array<[string, Shown, Shown, ButtonName | null, ButtonName]> = [
    ['Stop in a countdown between programs', BETWEEN_PROGRAMS, READY, 'Stop', 'Close all profiles'],
    [
      'Stop in a countdown of "Close all profiles"',
      CLOSE_ALL_BETWEEN,
      READY,
      'Stop',
      'Close all profiles',
    ],
    [
      'Stop between the profiles of a chain',
      CHAIN_BETWEEN_PROFILES,
      READY,
      'Stop',
      'Close all profiles',
    ],
    ['the last launch ending', LAUNCHING_LAST, DONE, null, 'Close all profiles'],
    ['a run ending in a countdown', BETWEEN_PROGRAMS, DONE, null, 'Run sequence'],
    ['a close ending', CLOSE_ALL_CLOSING_FIRST, CLOSED, null, 'Close all profiles'],
    [
      '"Run sequence" starting a settle countdown',
      READY,
      { run: runState('waiting-initial', null, 20) },
      'Run sequence',
      'Pause',
    ],
    [
      '"Run sequence" starting a launch',
      READY,
      { run: runState('launching', 0) },
      'Run sequence',
      'Stop',
    ],
    ['"Close all profiles" starting', READY, CLOSE_ALL_STARTING, 'Close all profiles', 'Stop'],
  ];
  const ACTIVATIONS: Activation[] = ['a click', 'Enter', 'Space'];
  // A double-click's second click comes some 150 ms after the first; half a second after the
  // change, a press is the user's own.
  const PRESS_TIMES: Array<[number, boolean]> = [
    [0, false],
    [150, false],
    [450, false],
    [600, true],
  ];

  it.each(
    SWAPS.flatMap(([change, from, to, cause, pressed]) =>
      ACTIVATIONS.flatMap((how) =>
        PRESS_TIMES.map(([ms, acts]) => [change, how, pressed, ms, acts, from, to, cause] as const),
      ),
    ),
  )(
    'after %s, %s on "%s" %d ms later acts: %s',
    async (_change, how, pressed, ms, acts, from, to, cause) => {
      const { actions } = await barThatChanges(from, to, cause);
      vi.advanceTimersByTime(ms);
      await activate(pressed, how);
      expect(callsOf(actions)).toEqual(
        expectedCalls([...(cause ? [cause] : []), ...(acts ? [pressed] : [])]),
      );
    },
  );

  // Changes inside the run's set put nothing where another button was.
  const STAYS: Array<[string, Shown, Shown, ButtonName | null, ButtonName]> = [
    ['Pause and Skip appearing beside Stop', LAUNCHING_LAST, BETWEEN_PROGRAMS, null, 'Pause'],
    ['Pause and Skip appearing beside Stop', LAUNCHING_LAST, BETWEEN_PROGRAMS, null, 'Stop'],
    ['Pause and Skip leaving Stop', BETWEEN_PROGRAMS, LAUNCHING_LAST, null, 'Stop'],
    [
      'Pause turning into Resume',
      BETWEEN_PROGRAMS,
      { run: runState('waiting-between', 1, 4, { paused: true }) },
      'Pause',
      'Resume',
    ],
    [
      'a tick of the countdown',
      BETWEEN_PROGRAMS,
      { run: runState('waiting-between', 1, 3) },
      null,
      'Skip',
    ],
  ];

  it.each(
    STAYS.flatMap(([change, from, to, cause, pressed]) =>
      ACTIVATIONS.map((how) => [change, how, pressed, from, to, cause] as const),
    ),
  )('after %s, %s on "%s" acts at once', async (_change, how, pressed, from, to, cause) => {
    const { actions } = await barThatChanges(from, to, cause);
    await activate(pressed, how);
    expect(callsOf(actions)).toEqual(expectedCalls([...(cause ? [cause] : []), pressed]));
  });

  it('keeps the pause from the change of set, not from the countdown ticks after it', async () => {
    const { actions, rerender } = await barThatChanges(
      READY,
      { run: runState('waiting-initial', null, 20) },
      'Run sequence',
    );
    vi.advanceTimersByTime(600);
    rerender({ run: runState('waiting-initial', null, 19) });
    await userEvent.click(screen.getByRole('button', { name: 'Stop' }));
    expect(callsOf(actions)).toEqual(expectedCalls(['Run sequence', 'Stop']));
  });
});
