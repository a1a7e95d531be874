// The whole window for view tests that go through it as the user meets it. A kit of its own, so
// the tests of single components do not load the whole page.
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import { recordHost, settle, type HostAnswers, type HostCall } from '../../store/storeTestHost';
import { LauncherApp } from '../LauncherApp';

/** The update and usage timers repeat for the page's life: every test fakes them and ends them. */
export function fakeIntervalsBetweenTests(): void {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  });
  afterEach(() => {
    vi.clearAllTimers();
    vi.useRealTimers();
  });
}

/** Shows the whole window on a recording host that loads `savedText`, once it has started up. */
export async function renderWindow(
  savedText: string,
  answers: HostAnswers = {},
): Promise<HostCall[]> {
  const calls = recordHost({ load_state: () => savedText, get_launch_args: () => [], ...answers });
  render(<LauncherApp />);
  await act(settle);
  return calls;
}
