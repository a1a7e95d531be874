import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { CircleAlert, CircleCheck, type LucideIcon } from 'lucide-react';
import { afterEach, describe, expect, it, vi } from 'vitest';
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
