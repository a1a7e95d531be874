import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import type { Theme } from '../../store/records';
import { recordHost, savedTexts } from '../../store/storeTestHost';
import { ThemeToggle } from './ThemeToggle';
import { patchStore, store, resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });

it.each<[Theme, string, string, Theme, string]>([
  ['phoenix', 'Theme: Phoenix', 'Switch to the Rack colour scheme', 'rack', 'Theme: Rack'],
  ['rack', 'Theme: Rack', 'Switch to the Phoenix colour scheme', 'phoenix', 'Theme: Phoenix'],
])('in the %s theme it reads "%s" with the tip "%s"', async (theme, label, tip, next, after) => {
  const calls = recordHost();
  patchStore({ theme });
  render(<ThemeToggle />);
  const button = screen.getByRole('button', { name: label });
  expect(button.getAttribute('title')).toBe(tip);

  await userEvent.setup().click(button);

  expect(store().theme).toBe(next);
  expect(JSON.parse(savedTexts(calls).at(-1)!).theme).toBe(next);
  expect(button.textContent).toBe(after);
});
