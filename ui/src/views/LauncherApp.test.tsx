import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, expect, it } from 'vitest';
import { useLauncherStore } from '../store/launcherStore';
import {
  commandsOf,
  messagesShown,
  recordHost,
  settle,
  type HostAnswers,
} from '../store/storeTestHost';
import { LauncherApp } from './LauncherApp';
import { deferred, resetBetweenTests } from './testKit/viewTestKit';
import { fakeIntervalsBetweenTests, renderWindow } from './testKit/windowTestKit';

const savedState = JSON.stringify({
  profiles: [
    {
      id: 'p1',
      name: 'Shack',
      initialDelaySeconds: 0,
      interDelaySeconds: 0,
      autoBoot: false,
      programs: [{ id: 'a', label: 'Rig', path: '/bin/rig', args: '', cwd: '', runAsAdmin: false }],
    },
  ],
  activeProfileId: 'p1',
  theme: 'rack',
});

resetBetweenTests();
fakeIntervalsBetweenTests();

afterEach(() => {
  document.documentElement.setAttribute('data-theme', 'phoenix');
});

const renderLoaded = (answers: HostAnswers = {}) => renderWindow(savedState, answers);

it('shows only the loading view until the saved state is in, then the full page', async () => {
  const load = deferred<string>();
  recordHost({ load_state: () => load.promise, get_launch_args: () => [] });
  render(<LauncherApp />);
  expect(screen.getByText('Loading…')).toBeTruthy();
  expect(screen.queryAllByRole('button')).toEqual([]);

  await act(async () => {
    load.resolve(savedState);
    await settle();
  });
  expect(screen.queryByText('Loading…')).toBeNull();
  expect(screen.getByText('Corvel Dezuro')).toBeTruthy();
  expect(screen.getByText('v2.0')).toBeTruthy();
  expect(screen.getByText('Ready')).toBeTruthy();
  expect(screen.getByRole('button', { name: 'Run sequence' })).toBeTruthy();
  expect(screen.queryByRole('button', { name: 'Update available' })).toBeNull();
});

it('writes the stored theme on the root element and follows its changes', async () => {
  await renderLoaded();
  expect(document.documentElement.getAttribute('data-theme')).toBe('rack');
  act(() => useLauncherStore.getState().setTheme('phoenix'));
  expect(document.documentElement.getAttribute('data-theme')).toBe('phoenix');
});

it('asks for the launch arguments once and starts the usage and start-up entry services', async () => {
  const calls = await renderLoaded();
  const commands = commandsOf(calls);
  expect(commands.filter((c) => c === 'get_launch_args')).toHaveLength(1);
  expect(commands).toEqual(
    expect.arrayContaining(['load_state', 'check_update', 'send_ping', 'get_autostart_status']),
  );
});

it('shows the invitation instead of the main column when no profile is left', async () => {
  await renderLoaded();
  act(() => useLauncherStore.setState({ profiles: [], activeProfileId: null }));
  expect(screen.getByText('Create a profile to get started.')).toBeTruthy();
  expect(screen.queryByRole('button', { name: 'Run sequence' })).toBeNull();
});

it('offers the update while a newer version is known, and opens the prompt when pressed', async () => {
  await renderLoaded();
  act(() => useLauncherStore.setState({ updateLatest: '2.1.0' }));
  await userEvent.click(screen.getByRole('button', { name: 'Update available' }));
  expect(useLauncherStore.getState().updateAsk).toBe(true);
});

it('runs the shown profile from the bar and ends on "Sequence complete"', async () => {
  const calls = await renderLoaded({ launch_program: () => 4242 });
  await userEvent.click(screen.getByRole('button', { name: 'Run sequence' }));
  await act(settle);
  expect(calls.find((c) => c.cmd === 'launch_program')?.args).toMatchObject({ label: 'Rig' });
  expect(screen.getByText('Sequence complete')).toBeTruthy();
});

it('says there is nothing to close before anything was launched', async () => {
  const calls = await renderLoaded();
  await userEvent.click(screen.getByRole('button', { name: 'Close all profiles' }));
  expect(messagesShown(calls)).toEqual([
    'Nothing to close — no programs have been launched by Corvel Dezuro yet this session.',
  ]);
});

it('offers a copy of a saved state it could not read, once the page shows', async () => {
  const calls = await renderWindow('{"profiles": [', { 'plugin:dialog|message': () => 'Cancel' });
  expect(screen.getByText('Ready')).toBeTruthy();
  const offers = messagesShown(calls).filter((text) => text.includes('could not be read'));
  expect(offers).toHaveLength(1);
  expect(useLauncherStore.getState().changedState).toBeNull();
});

it('shows the run as the runner holds it while another profile is shown', async () => {
  const launch = deferred<number>();
  const second = {
    id: 'p2',
    name: 'Contest',
    initialDelaySeconds: 0,
    interDelaySeconds: 0,
    autoBoot: false,
    programs: [
      { id: 'b', label: 'Tuner', path: '/bin/tuner', args: '', cwd: '', runAsAdmin: false },
    ],
  };
  await renderLoaded({ launch_program: () => launch.promise });
  act(() => useLauncherStore.setState((s) => ({ profiles: [...s.profiles, second] })));
  await userEvent.click(screen.getByRole('button', { name: 'Run sequence' }));
  expect(screen.getByRole('status').textContent).toBe('Launching "Rig"');

  act(() => useLauncherStore.getState().setActiveProfile('p2'));
  expect(screen.getByRole('status').textContent).toBe('Launching "Rig"');
  expect(screen.getByRole('button', { name: 'Stop' })).toBeTruthy();
  await act(async () => {
    launch.resolve(7);
    await settle();
  });
  expect(screen.getByRole('status').textContent).toBe('Sequence complete');
});

it('says while saves fail that the changes could not be saved, until one succeeds', async () => {
  let failure: string | null = 'Could not write saved state: Read-only file system (os error 30)';
  await renderLoaded({
    save_state: () => (failure ? Promise.reject(failure) : null),
    get_state_path: () => '/home/u/.local/share/app/profiles.json',
  });
  const label = screen.getByDisplayValue('Rig');
  await userEvent.type(label, 's');
  await act(settle);
  const notice = screen.getByRole('alert');
  expect(notice.textContent).toContain('Your changes could not be saved.');
  expect(notice.textContent).toContain(failure);
  expect(notice.textContent).toContain('File: /home/u/.local/share/app/profiles.json');
  // The window keeps what the user typed.
  expect(screen.getByDisplayValue('Rigs')).toBeTruthy();

  failure = null;
  await userEvent.type(label, '!');
  await act(settle);
  expect(screen.queryByRole('alert')).toBeNull();
});
