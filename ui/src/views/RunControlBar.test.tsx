import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { IDLE_RUN_STATE, type RunState, type RunStatus } from '../runner/runState';
import type { Profile } from '../store/records';
import { RunControlBar } from './RunControlBar';
import { runBarState, type RunBarIndicator, type RunBarTone } from './runBarState';

afterEach(cleanup);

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

function runState(
  status: RunStatus,
  index: number | null = null,
  seconds: number | null = null,
  extra: { paused?: boolean; failures?: number } = {},
): RunState {
  const failed: Record<string, string> = {};
  for (let i = 0; i < (extra.failures ?? 0); i++) failed[`f${i}`] = 'program not found';
  return {
    status,
    activeProgramIndex: index,
    secondsRemaining: seconds,
    paused: extra.paused ?? false,
    failed,
  };
}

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

const START = ['Run sequence', 'Close all profiles'];
const COUNTDOWN = ['Pause', 'Skip', 'Stop'];
const PAUSED = ['Resume', 'Skip', 'Stop'];

describe('each run state', () => {
  it.each<[string, RunState, boolean, string, RunBarTone, RunBarIndicator, string[]]>([
    ['idle', IDLE_RUN_STATE, false, 'Ready', 'plain', 'light-off', START],
    [
      'settling',
      runState('waiting-initial', null, 20),
      false,
      'Settling — launching in 20s',
      'plain',
      'light-on',
      COUNTDOWN,
    ],
    [
      'settling, last instant',
      runState('waiting-initial', null, 0),
      false,
      'Settling — launching in 0s',
      'plain',
      'light-on',
      COUNTDOWN,
    ],
    [
      'settling, paused',
      runState('waiting-initial', null, 12, { paused: true }),
      false,
      'Settling — paused',
      'plain',
      'light-off',
      PAUSED,
    ],
    [
      'launching',
      runState('launching', 1),
      false,
      'Launching "Logger"',
      'plain',
      'light-on',
      ['Stop'],
    ],
    [
      'launching after a skip while paused',
      runState('launching', 1, null, { paused: true }),
      false,
      'Launching "Logger"',
      'plain',
      'light-off',
      PAUSED,
    ],
    [
      'launching beyond the shown list',
      runState('launching', 6),
      false,
      'Launching program 7',
      'plain',
      'light-on',
      ['Stop'],
    ],
    [
      'between programs',
      runState('waiting-between', 1, 4),
      false,
      'Next program in 4s',
      'plain',
      'light-on',
      COUNTDOWN,
    ],
    [
      'between programs, paused',
      runState('waiting-between', 1, 4, { paused: true }),
      false,
      'Paused',
      'plain',
      'light-off',
      PAUSED,
    ],
    ['done', runState('done', 3), false, 'Sequence complete', 'success', 'success-icon', START],
    [
      'done with failures',
      runState('done', 3, null, { failures: 2 }),
      false,
      'Complete — 2 failed',
      'failure',
      'failure-icon',
      START,
    ],
    ['closing', runState('closing', 2), false, 'Closing "Mixer"', 'plain', 'light-on', ['Stop']],
    [
      'closing beyond the shown list',
      runState('closing', 9),
      false,
      'Closing program 10',
      'plain',
      'light-on',
      ['Stop'],
    ],
    [
      'closing a program no profile holds any more',
      runState('closing'),
      true,
      'Closing…',
      'plain',
      'light-on',
      ['Stop'],
    ],
    [
      'between closes',
      runState('waiting-close-between', 2, 3),
      false,
      'Closing next in 3s',
      'plain',
      'light-on',
      COUNTDOWN,
    ],
    [
      'between closes, paused',
      runState('waiting-close-between', 2, 3, { paused: true }),
      false,
      'Paused',
      'plain',
      'light-off',
      PAUSED,
    ],
    ['closed', runState('closed'), false, 'Sequence closed', 'success', 'success-icon', START],
    [
      'closed with failures',
      runState('closed', null, null, { failures: 1 }),
      false,
      'Closed — 1 failed to close',
      'failure',
      'failure-icon',
      START,
    ],
    [
      'chain, a run publishing idle',
      IDLE_RUN_STATE,
      true,
      'Moving to next profile…',
      'plain',
      'light-on',
      ['Stop'],
    ],
    [
      'chain, between profiles',
      runState('done', 3),
      true,
      'Moving to next profile…',
      'plain',
      'light-on',
      ['Stop'],
    ],
    [
      'chain, after a profile with failures',
      runState('done', 3, null, { failures: 1 }),
      true,
      'Moving to next profile…',
      'failure',
      'light-on',
      ['Stop'],
    ],
    [
      'chain, settling',
      runState('waiting-initial', null, 5),
      true,
      'Settling — launching in 5s',
      'plain',
      'light-on',
      ['Stop'],
    ],
    [
      'chain, closing',
      runState('closing', 0),
      true,
      'Closing "Radio"',
      'plain',
      'light-on',
      ['Stop'],
    ],
  ])('%s', (_case, run, chainRunning, text, tone, indicator, buttons) => {
    const bar = runBarState(station, run, chainRunning);
    expect([bar.text, bar.tone, bar.indicator]).toEqual([text, tone, indicator]);
    renderBar(run, chainRunning);
    expect(screen.getByText(text)).toBeTruthy();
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
