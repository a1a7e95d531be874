import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import { commandsOf, recordHost, savedTexts } from '../../store/storeTestHost';
import { PrivacyPanel } from './PrivacyPanel';
import { patchStore, store, resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });

const box = () =>
  screen.getByRole('checkbox', { name: 'Send anonymous usage statistics' }) as HTMLInputElement;

it('names the vendor site and what is sent', () => {
  recordHost();
  render(<PrivacyPanel />);
  expect(screen.getByRole('heading', { name: 'Privacy' })).toBeTruthy();
  expect(
    screen.getByText(/^Corvel Dezuro can tell www\.tovrin\.example that it is running, /)
      .textContent,
  ).toBe(
    'Corvel Dezuro can tell www.tovrin.example that it is running, so the number of users, ' +
      'versions in use and countries can be counted. It sends only a random installation ID, ' +
      'the program version, the operating system and your language. No callsign, name, ' +
      'location, log or audio is ever sent.',
  );
});

it('the tick follows the setting and saves each change without sending anything', async () => {
  const calls = recordHost();
  patchStore({ usageStatsEnabled: true });
  render(<PrivacyPanel />);
  const user = userEvent.setup();
  expect(box().checked).toBe(true);

  await user.click(screen.getByText('Send anonymous usage statistics'));
  expect(box().checked).toBe(false);
  expect(store().usageStatsEnabled).toBe(false);

  await user.click(box());
  expect(store().usageStatsEnabled).toBe(true);
  expect(commandsOf(calls)).toEqual(['save_state', 'save_state']);
  expect(savedTexts(calls).map((t) => JSON.parse(t).usageStatsEnabled)).toEqual([false, true]);
});
