import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import { recordHost } from '../../store/storeTestHost';
import { AboutDialog } from './AboutDialog';
import { resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });

it('shows the name, the page version, the credit line and the tagline, and calls nothing', async () => {
  const calls = recordHost();
  render(<AboutDialog />);
  const button = screen.getByRole('button', { name: 'About' });
  expect(button.getAttribute('title')).toBe('About Corvel Dezuro');

  await userEvent.setup().click(button);

  const box = screen.getByRole('dialog', { name: 'About' });
  expect([...box.querySelectorAll('p')].map((p) => p.textContent)).toEqual([
    'Corvel Dezuro',
    'Version 2.0',
    'Made by Tovrin',
    'A staged program launcher for Windows startup — bring up your shack, one program at a time, on your schedule.',
  ]);
  expect(calls).toEqual([]);
});
