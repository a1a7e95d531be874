import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { commandsOf, recordHost, settle } from '../../store/storeTestHost';
import { shadowsOf, withPageStyleSheet } from '../testKit/lookTestKit';
import { UpdatePrompt } from './UpdatePrompt';
import { patchStore, store, resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });
withPageStyleSheet();

const prompt = () => screen.queryByRole('alertdialog', { name: 'Update available' });

function showPrompt(latest: string | null = '2.1.0') {
  patchStore({ updateLatest: latest, updateAsk: true });
  render(<UpdatePrompt />);
}

describe('showing the prompt', () => {
  it('shows nothing while the store does not ask', () => {
    recordHost();
    patchStore({ updateLatest: '2.1.0', updateAsk: false });
    render(<UpdatePrompt />);
    expect(prompt()).toBeNull();
    act(() => patchStore({ updateAsk: true }));
    expect(prompt()).not.toBeNull();
  });

  it.each([
    [
      '2.1.0',
      'Do you want to update to the latest version (2.1.0)? Yes opens the download page in your web browser.',
    ],
    [
      null,
      'Do you want to update to the latest version? Yes opens the download page in your web browser.',
    ],
  ])('with the version %s', (latest, text) => {
    recordHost();
    showPrompt(latest);
    const box = prompt()!;
    expect(box.getAttribute('aria-labelledby')).toBe('upd-title');
    expect(box.querySelector('p')?.textContent).toBe(text);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Yes' }));
  });

  it("lifts its box with a deep shadow and keeps the panel's top highlight", () => {
    recordHost();
    showPrompt();
    expect(shadowsOf(prompt()!)).toEqual([
      'inset 0 1px 0 0 rgb(255 255 255 / 0.04)',
      '0 25px 50px -12px rgb(0 0 0 / 0.25)',
    ]);
  });
});

describe('answering', () => {
  it('Enter answers Yes: the download page opens and the prompt closes, the version stays', async () => {
    const calls = recordHost();
    showPrompt();
    await userEvent.setup().keyboard('{Enter}');
    await settle();
    expect(commandsOf(calls)).toEqual(['open_download_page']);
    expect(prompt()).toBeNull();
    expect(store().updateAsk).toBe(false);
    expect(store().updateLatest).toBe('2.1.0');
  });

  it.each([
    ['never answers', () => new Promise(() => undefined)],
    [
      'fails',
      () => {
        throw 'explorer.exe: program not found';
      },
    ],
  ])('Yes closes at once when the download page %s', async (_case, answer) => {
    const calls = recordHost({ open_download_page: answer });
    showPrompt();
    await userEvent.setup().click(screen.getByRole('button', { name: 'Yes' }));
    await settle();
    expect(commandsOf(calls)).toEqual(['open_download_page']);
    expect(prompt()).toBeNull();
  });

  it.each<[string, () => Promise<void> | void]>([
    ['No', () => userEvent.setup().click(screen.getByRole('button', { name: 'No' }))],
    ['Escape', () => userEvent.setup().keyboard('{Escape}')],
    ['a press on the overlay', () => void fireEvent.mouseDown(prompt()!.parentElement!)],
  ])('%s closes it without opening anything', async (_case, act) => {
    const calls = recordHost();
    showPrompt();
    await act();
    expect(prompt()).toBeNull();
    expect(calls).toEqual([]);
    expect(store().updateLatest).toBe('2.1.0');
  });

  it('a press inside the box keeps it open', async () => {
    recordHost();
    showPrompt();
    fireEvent.mouseDown(prompt()!);
    fireEvent.mouseDown(screen.getByText(/^Do you want/));
    await userEvent.setup().click(screen.getByRole('heading', { name: 'Update available' }));
    expect(prompt()).not.toBeNull();
  });

  it('listens for Escape only while it is shown', async () => {
    recordHost();
    const keydownListeners = new Set<unknown>();
    const add = window.addEventListener.bind(window);
    const remove = window.removeEventListener.bind(window);
    vi.spyOn(window, 'addEventListener').mockImplementation((type, listener, options) => {
      if (type === 'keydown') keydownListeners.add(listener);
      add(type, listener, options);
    });
    vi.spyOn(window, 'removeEventListener').mockImplementation((type, listener, options) => {
      if (type === 'keydown') keydownListeners.delete(listener);
      remove(type, listener, options);
    });
    patchStore({ updateLatest: '2.1.0', updateAsk: false });
    const view = render(<UpdatePrompt />);
    expect(keydownListeners.size).toBe(0);

    act(() => patchStore({ updateAsk: true }));
    expect(keydownListeners.size).toBe(1);
    await userEvent.setup().click(screen.getByRole('button', { name: 'No' }));
    expect(keydownListeners.size).toBe(0);

    act(() => patchStore({ updateAsk: true }));
    view.unmount();
    expect(keydownListeners.size).toBe(0);
  });

  it('Tab moves between No and Yes only', async () => {
    recordHost();
    showPrompt();
    const user = userEvent.setup();
    await user.tab();
    expect(document.activeElement?.textContent).toBe('No');
    await user.tab();
    expect(document.activeElement?.textContent).toBe('Yes');
    await user.tab({ shift: true });
    expect(document.activeElement?.textContent).toBe('No');
  });
});
