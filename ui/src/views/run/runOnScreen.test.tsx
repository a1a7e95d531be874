import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { IDLE_RUN_STATE, type RunState, type RunStatus } from '../../runner/runState';
import { currentProfile } from '../../store/currentProfile';
import { useLauncherStore } from '../../store/launcherStore';
import type { ProgramEntry } from '../../store/records';
import { recordHost } from '../../store/storeTestHost';
import { glows, paintedColour, tokenColour, withPageStyleSheet } from '../testKit/lookTestKit';
import { profile, program, resetBetweenTests, seedStore } from '../testKit/viewTestKit';
import { SequenceList } from '../sequence/SequenceList';
import { RunControlBar } from './RunControlBar';

resetBetweenTests();
withPageStyleSheet();

// The bar and the rows side by side, as the root places them: both given the profile on screen
// and the one run state.
function Shown({ run }: { run: RunState }) {
  const shown = useLauncherStore(currentProfile);
  if (!shown) return null;
  const nothing = () => undefined;
  return (
    <>
      <RunControlBar
        profile={shown}
        run={run}
        chainRunning={false}
        onRun={nothing}
        onStop={nothing}
        onPauseToggle={nothing}
        onSkip={nothing}
        onMasterClose={nothing}
      />
      <SequenceList profile={shown} run={run} />
    </>
  );
}

/**
 * Programs written as "id", "id=label" or "id@file": the label is the id and the file is named
 * after the id unless given. A run's program written with a final "!" failed to launch.
 */
const entries = (list: string) =>
  list.split(' ').map((entry) => {
    const [, id = entry, label = id, file = id, failed] =
      /^([^=@!]+)(?:=([^@!]+))?(?:@([^!]+))?(!)?$/.exec(entry) ?? [];
    return { program: program(id, { label, path: `C:\\Ham\\${file}.exe` }), failed: !!failed };
  });
const programs = (list: string): ProgramEntry[] => entries(list).map((entry) => entry.program);
const failures = (list: string): Record<string, string> =>
  Object.fromEntries(
    entries(list)
      .filter((entry) => entry.failed)
      .map((entry) => [entry.program.id, 'program not found']),
  );

/**
 * What a row shows of the run: its light "green", "amber" or "dark", with "*" when it glows, and
 * "!" when it carries the failure badge.
 */
function runMarksOf(row: HTMLElement): string {
  const light = within(row).getByTestId('status-light');
  const colour = paintedColour(light, 'background-color');
  const names = { green: 'phos-400', amber: 'amber-400', dark: 'rack-600' } as const;
  const name = Object.entries(names).find(([, token]) => tokenColour(token) === colour)?.[0];
  const failed = within(row).queryByRole('img', { name: /^Failed to launch/ }) !== null;
  return `${name ?? colour}${glows(light) ? '*' : ''}${failed ? '!' : ''}`;
}

const lights = () => screen.getAllByTestId('program-row').map(runMarksOf).join(' ');

describe('the bar and the rows show the run as the runner holds it', () => {
  // Each row: the run's profile and list, where the run is, the profile shown and its list, what
  // the bar says and how the shown rows light.
  it.each<[string, string | null, string, RunStatus, number, string, string, string, string]>([
    [
      'its own profile, as it was',
      'alpha',
      'a1 a2 a3',
      'launching',
      1,
      'alpha',
      'a1 a2 a3',
      'Launching "a2"',
      'green amber* dark',
    ],
    [
      'another profile shown',
      'alpha',
      'a1 a2 a3',
      'launching',
      1,
      'bravo',
      'b1 b2 b3 b4',
      'Launching "a2"',
      'dark dark dark dark',
    ],
    [
      'another profile shown, with a shorter list',
      'alpha',
      'a1 a2 a3 a4 a5',
      'launching',
      4,
      'bravo',
      'b1 b2',
      'Launching "a5"',
      'dark dark',
    ],
    [
      'another profile shown after the run',
      'alpha',
      'a1 a2 a3',
      'done',
      2,
      'bravo',
      'b1 b2 b3 b4',
      'Sequence complete',
      'dark dark dark dark',
    ],
    [
      'a program removed since the start, being launched',
      'alpha',
      'a1 a2 a3 a4 a5',
      'launching',
      2,
      'alpha',
      'a1 a2 a4 a5',
      'Launching "a3"',
      'green green dark dark',
    ],
    [
      'a program removed since the start, the next one launched',
      'alpha',
      'a1 a2 a3 a4 a5',
      'launching',
      3,
      'alpha',
      'a1 a2 a4 a5',
      'Launching "a4"',
      'green green amber* dark',
    ],
    [
      'a program added since the start',
      'alpha',
      'a1 a2',
      'done',
      1,
      'alpha',
      'a1 a2 a9',
      'Sequence complete',
      'green green* dark',
    ],
    [
      'a label edited since the start',
      'alpha',
      'a1 a2 a3',
      'launching',
      1,
      'alpha',
      'a1 a2=Edited a3',
      'Launching "a2"',
      'green amber* dark',
    ],
    [
      'rows reordered during a launch',
      'alpha',
      'a1 a2 a3',
      'launching',
      1,
      'alpha',
      'a3 a1 a2',
      'Launching "a2"',
      'dark green amber*',
    ],
    [
      'rows reordered during a close',
      'alpha',
      'a1 a2 a3 a4',
      'closing',
      2,
      'alpha',
      'a4 a3 a2 a1',
      'Closing "a3"',
      'dark green* green green',
    ],
    [
      'a failed launch, after the run',
      'alpha',
      'a1 a2! a3',
      'done',
      2,
      'alpha',
      'a1 a2 a3',
      'Complete — 1 failed',
      'green green! green*',
    ],
    [
      'an import that kept the ids but points them at other files, during the run',
      'alpha',
      'a1 a2 a3',
      'launching',
      1,
      'alpha',
      'a1@x1 a2@x2 a3@x3',
      'Launching "a2"',
      'dark dark dark',
    ],
    [
      'an import that kept the ids but points them at other files, after a run with a failure',
      'alpha',
      'a1 a2! a3',
      'done',
      2,
      'alpha',
      'a1@x1 a2@x2 a3@x3',
      'Complete — 1 failed',
      'dark dark dark',
    ],
    [
      'one program pointed at another file since the start, during the run',
      'alpha',
      'a1 a2 a3',
      'launching',
      2,
      'alpha',
      'a1 a2@x2 a3',
      'Launching "a3"',
      'green dark amber*',
    ],
    [
      'the failed program pointed at another file since the start, after the run',
      'alpha',
      'a1 a2! a3',
      'done',
      2,
      'alpha',
      'a1 a2@x2 a3',
      'Complete — 1 failed',
      'green dark green*',
    ],
    [
      'launches no profile holds, closed',
      null,
      'a2 g1',
      'closing',
      0,
      'alpha',
      'a1 a2 a3',
      'Closing "a2"',
      'dark dark dark',
    ],
  ])('%s', (_case, runProfile, runList, status, index, shownProfile, shownList, bar, rowLights) => {
    recordHost({
      path_exists: () => true,
      get_program_icon: () => {
        throw '';
      },
    });
    seedStore([profile(shownProfile, { programs: programs(shownList) })]);
    const run: RunState = {
      ...IDLE_RUN_STATE,
      status,
      activeProgramIndex: index,
      profileId: runProfile,
      programs: programs(runList),
      failed: failures(runList),
    };
    render(<Shown run={run} />);
    expect(screen.getByRole('status').textContent).toBe(bar);
    expect(lights()).toBe(rowLights);
  });
});
