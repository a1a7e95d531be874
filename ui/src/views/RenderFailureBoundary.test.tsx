import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, expect, it, vi } from 'vitest';
import { useLauncherStore } from '../store/launcherStore';
import type { Profile } from '../store/records';
import { commandsOf, settle } from '../store/storeTestHost';
import { failureText } from './RenderFailureView';
import { profile, resetBetweenTests, store } from './testKit/viewTestKit';
import { fakeIntervalsBetweenTests, renderWindow } from './testKit/windowTestKit';

resetBetweenTests();
fakeIntervalsBetweenTests();

beforeEach(() => {
  // React reports a caught rendering error on the console as well.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

const good = JSON.stringify([profile('fresh', { name: 'Fresh' })]);

/** Puts profiles straight into the store, past the cleaning of loads and imports. */
function seedUncleaned(profiles: unknown[]) {
  act(() => useLauncherStore.setState({ profiles: profiles as Profile[], activeProfileId: 'b' }));
}

it('shows the way out instead of an empty window, and comes back after an import', async () => {
  const calls = await renderWindow('', {
    'plugin:dialog|open': () => '/home/u/good.json',
    import_profiles: () => good,
    'plugin:dialog|message': () => 'Ok',
    get_log: () => '[2026-03-04 05:06:07] launched "Rig" (/bin/rig) OK — pid 7\n',
  });
  expect(screen.getByRole('button', { name: 'Run sequence' })).toBeTruthy();

  seedUncleaned([{ ...profile('b'), name: { toString: 1 } }]);
  expect(screen.getByRole('alert').textContent).toContain('The window could not be drawn');
  expect(screen.getByText(/^Reason: /).textContent).toMatch(
    /^Reason: (Cannot convert object to primitive value|Objects are not valid as a React child)/,
  );
  expect(screen.queryByRole('button', { name: 'Run sequence' })).toBeNull();

  await userEvent.click(screen.getByRole('button', { name: 'View log' }));
  await act(settle);
  expect(screen.getByText(/launched "Rig"/)).toBeTruthy();
  await userEvent.click(screen.getByTitle('Close'));

  await userEvent.click(screen.getByRole('button', { name: 'Import profiles' }));
  await act(settle);
  expect(commandsOf(calls)).toContain('import_profiles');
  expect(screen.queryByRole('alert')).toBeNull();
  expect(screen.getByRole('button', { name: 'Run sequence' })).toBeTruthy();
  expect(store().profiles.map((p) => p.name)).toEqual(['Fresh']);
});

it('offers the export of the profiles it could not draw', async () => {
  const calls = await renderWindow('', { 'plugin:dialog|save': () => '/home/u/out.json' });
  seedUncleaned([{ ...profile('b'), name: { toString: 1 } }]);
  expect(screen.getByRole('alert')).toBeTruthy();
  await userEvent.click(screen.getByRole('button', { name: 'Export profiles' }));
  await act(settle);
  const exported = calls.find((c) => c.cmd === 'export_profiles');
  expect(exported?.args.path).toBe('/home/u/out.json');
  expect(JSON.parse(String(exported?.args.json))).toEqual([
    { ...profile('b'), name: { toString: 1 } },
  ]);
});

it.each([
  [new Error('boom'), 'boom'],
  ['plain text', 'plain text'],
  [{ message: 'not an error' }, 'unknown error'],
  [
    new Proxy(
      {},
      {
        getPrototypeOf: () => {
          throw new Error('hostile');
        },
      },
    ),
    'unknown error',
  ],
])('words the failure %#', (failure, text) => {
  expect(failureText(failure)).toBe(text);
});
