import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import { recordHost, settle } from '../../store/storeTestHost';
import { AboutDialog } from './AboutDialog';
import { LogViewer } from './LogViewer';
import { resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });

it.each([
  ['the log box', 'View log', 'Launch log', () => <LogViewer />],
  ['the about box', 'About', 'About', () => <AboutDialog />],
])(
  '%s stays open on Escape and on a press of its overlay, and closes by its close button',
  async (_case, opener, title, view) => {
    recordHost({ get_log: () => 'line' });
    render(view());
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: opener }));
    await settle();
    const box = screen.getByRole('dialog', { name: title });
    expect(box.getAttribute('aria-modal')).toBe('true');

    await user.keyboard('{Escape}');
    fireEvent.mouseDown(box.parentElement!);
    await user.click(box.parentElement!);
    expect(screen.getByRole('dialog', { name: title })).toBe(box);

    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  },
);

it('keeps the keyboard focus inside the box and gives it back to its button', async () => {
  recordHost({ get_log: () => 'line' });
  render(
    <>
      <button type="button">Outside</button>
      <LogViewer />
    </>,
  );
  const user = userEvent.setup();
  const opener = screen.getByRole('button', { name: 'View log' });
  await user.click(opener);
  await settle();
  const box = screen.getByRole('dialog', { name: 'Launch log' });
  expect(box.contains(document.activeElement)).toBe(true);

  const visited = [];
  for (let press = 0; press < 4; press += 1) {
    await user.tab();
    visited.push(document.activeElement?.getAttribute('title'));
  }
  expect(visited).toEqual(['Clear log', 'Close', 'Clear log', 'Close']);
  await user.tab({ shift: true });
  expect(document.activeElement?.getAttribute('title')).toBe('Clear log');

  await user.click(screen.getByRole('button', { name: 'Close' }));
  expect(document.activeElement).toBe(opener);
});
