import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Power } from 'lucide-react';
import { describe, expect, it, vi } from 'vitest';
import type { AutostartMethod } from '../../store/records';
import { commandsOf, messagesShown, recordHost, savedTexts } from '../../store/storeTestHost';
import { AutostartPanel } from './AutostartPanel';
import { drawsIcon, paintedColour, tokenColour, withPageStyleSheet } from '../testKit/lookTestKit';
import { profile, program, patchStore, store, resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });
withPageStyleSheet();

const HINT = 'Has an admin program — Task Scheduler method recommended below';
const lines = () => screen.getAllByRole('listitem').map((li) => li.textContent);
/** The colour token the header's power icon is painted in: lit or dark. */
const headerIcon = () => {
  const icon = screen.getByRole('heading', { name: 'Autostart' }).querySelector('svg');
  if (!icon || !drawsIcon(icon, Power)) return 'no power icon';
  const colour = paintedColour(icon);
  if (colour === tokenColour('phos-400')) return 'lit';
  return colour === tokenColour('rack-600') ? 'dark' : `painted ${colour}`;
};
const switchOf = (name: string) => screen.getByRole('switch', { name: `Auto-boot ${name}` });
const setAutostartCalls = (calls: ReturnType<typeof recordHost>) =>
  calls.filter((c) => c.cmd === 'set_autostart').map((c) => c.args);

describe('order numbers and the header icon', () => {
  it.each([
    { flags: [false, false, false], shown: ['A', 'B', 'C'], icon: 'dark' },
    { flags: [true, false, true], shown: ['1.A', 'B', '2.C'], icon: 'lit' },
    { flags: [false, true, true], shown: ['A', '1.B', '2.C'], icon: 'lit' },
    // A file may hold any value; only true makes the start-up entry, so only true is shown on.
    {
      flags: ['true' as unknown as boolean, false, 'true' as unknown as boolean],
      shown: ['A', 'B', 'C'],
      icon: 'dark',
    },
    { flags: ['true' as unknown as boolean, false, true], shown: ['A', 'B', '1.C'], icon: 'lit' },
  ])('auto-boot $flags shows $shown with the header icon $icon', ({ flags, shown, icon }) => {
    recordHost();
    patchStore({
      profiles: ['A', 'B', 'C'].map((name, i) =>
        profile(name, { autoBoot: flags[i]!, programs: [program('x')] }),
      ),
    });
    render(<AutostartPanel />);
    expect(lines()).toEqual(shown);
    expect(headerIcon()).toBe(icon);
  });

  it('switching one on numbers it; switching A off renumbers B; the last one off darkens the icon', async () => {
    const calls = recordHost();
    patchStore({
      profiles: [
        profile('A', { autoBoot: true, programs: [program('a')] }),
        profile('B', { autoBoot: false, programs: [program('b')] }),
      ],
    });
    render(<AutostartPanel />);
    const user = userEvent.setup();

    await user.click(switchOf('B'));
    expect(lines()).toEqual(['1.A', '2.B']);
    expect(switchOf('B').getAttribute('aria-checked')).toBe('true');

    await user.click(switchOf('A'));
    expect(lines()).toEqual(['A', '1.B']);
    expect(headerIcon()).toBe('lit');
    expect(setAutostartCalls(calls)).toEqual([
      { enabled: true, method: 'registry' },
      { enabled: true, method: 'registry' },
    ]);

    await user.click(switchOf('B'));
    expect(headerIcon()).toBe('dark');
    expect(setAutostartCalls(calls).at(-1)).toEqual({ enabled: false, method: 'registry' });
  });

  it('keeps two imported profiles with one id apart while switches and the list change', async () => {
    recordHost();
    const twin = profile('Twin', { autoBoot: false, programs: [program('t')] });
    patchStore({
      profiles: [
        profile('First', { autoBoot: true, programs: [program('f')] }),
        twin,
        { ...twin, name: 'Twin again' },
      ],
    });
    render(<AutostartPanel />);
    const user = userEvent.setup();
    expect(lines()).toEqual(['1.First', 'Twin', 'Twin again']);

    // The store knows a profile by its id, so a press switches both twins.
    await user.click(switchOf('Twin again'));
    expect(lines()).toEqual(['1.First', '2.Twin', '3.Twin again']);

    act(() => store().deleteProfile('First'));
    expect(lines()).toEqual(['1.Twin', '2.Twin again']);
    await user.click(switchOf('Twin'));
    expect(lines()).toEqual(['Twin', 'Twin again']);
    expect(screen.getAllByRole('switch').map((s) => s.getAttribute('aria-checked'))).toEqual([
      'false',
      'false',
    ]);
  });
});

describe('the Task Scheduler hint', () => {
  it.each<[string, boolean, boolean, AutostartMethod, boolean]>([
    ['auto-boot with an elevated program, Run key', true, true, 'registry', true],
    ['auto-boot with an elevated program, task', true, true, 'task', false],
    ['no auto-boot, elevated program', false, true, 'registry', false],
    ['auto-boot without elevated programs', true, false, 'registry', false],
  ])('%s', (_case, autoBoot, admin, method, shown) => {
    recordHost();
    patchStore({
      profiles: [
        profile('Shack', {
          autoBoot,
          programs: [program('plain'), program('rig', { runAsAdmin: admin })],
        }),
      ],
      autostartMethod: method,
    });
    render(<AutostartPanel />);
    expect(screen.queryByText(HINT) !== null).toBe(shown);
  });
});

describe('the auto-boot switch', () => {
  it('refuses an empty profile with a message and changes nothing', async () => {
    const calls = recordHost();
    patchStore({ profiles: [profile('Contest "night"', { autoBoot: false })] });
    render(<AutostartPanel />);

    await userEvent.setup().click(switchOf('Contest "night"'));

    expect(messagesShown(calls)).toEqual([
      '"Contest "night"" has no programs queued yet — add at least one before enabling auto-boot.',
    ]);
    expect(commandsOf(calls)).toEqual(['plugin:dialog|message']);
    expect(store().profiles[0]!.autoBoot).toBe(false);
    expect(switchOf('Contest "night"').getAttribute('aria-checked')).toBe('false');
  });

  it('switches off a profile that has become empty', async () => {
    const calls = recordHost();
    patchStore({ profiles: [profile('Emptied', { autoBoot: true })] });
    render(<AutostartPanel />);

    await userEvent.setup().click(switchOf('Emptied'));

    expect(messagesShown(calls)).toEqual([]);
    expect(store().profiles[0]!.autoBoot).toBe(false);
    expect(setAutostartCalls(calls)).toEqual([{ enabled: false, method: 'registry' }]);
    expect(lines()).toEqual(['Emptied']);
  });

  it('a start-up entry that cannot be made leaves the choice saved and shows nothing', async () => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => undefined);
    const calls = recordHost({
      set_autostart: () => {
        throw 'schtasks failed: access denied\n';
      },
    });
    patchStore({
      profiles: [profile('A', { autoBoot: false, programs: [program('a')] })],
      autostartMethod: 'task',
    });
    render(<AutostartPanel />);

    await userEvent.setup().click(switchOf('A'));

    expect(lines()).toEqual(['1.A']);
    expect(messagesShown(calls)).toEqual([]);
    expect(JSON.parse(savedTexts(calls).at(-1)!).profiles[0].autoBoot).toBe(true);
    expect(console).toHaveBeenCalledWith(
      'Could not update autostart:',
      'schtasks failed: access denied\n',
    );
  });
});

describe('the start-up method', () => {
  const radio = (name: string) => screen.getByRole('radio', { name: new RegExp(`^${name} — `) });

  it('shows both options with their texts, the stored one selected', () => {
    recordHost();
    patchStore({ profiles: [profile('A', { autoBoot: false })], autostartMethod: 'task' });
    render(<AutostartPanel />);
    const options = screen.getAllByRole('radio');
    expect(options.map((o) => o.closest('label')?.textContent)).toEqual([
      'Startup registry — simplest, no admin rights needed.',
      'Task Scheduler — launches elevated with no UAC prompt.',
    ]);
    expect(radio('Task Scheduler')).toHaveProperty('checked', true);
    expect(radio('Startup registry')).toHaveProperty('checked', false);
  });

  it('choosing the other method stores it and remakes the entry, also with no auto-boot', async () => {
    const calls = recordHost();
    patchStore({
      profiles: [
        profile('A', { autoBoot: true, programs: [program('a', { runAsAdmin: true })] }),
        profile('B', { autoBoot: false }),
      ],
    });
    render(<AutostartPanel />);
    const user = userEvent.setup();
    expect(screen.getByText(HINT)).toBeTruthy();

    await user.click(radio('Task Scheduler'));
    expect(store().autostartMethod).toBe('task');
    expect(screen.queryByText(HINT)).toBeNull();
    expect(setAutostartCalls(calls)).toEqual([{ enabled: true, method: 'task' }]);

    await user.click(switchOf('A'));
    await user.click(radio('Startup registry'));
    expect(setAutostartCalls(calls).at(-1)).toEqual({ enabled: false, method: 'registry' });
  });

  it('choosing the option already selected does nothing', async () => {
    const calls = recordHost();
    patchStore({ profiles: [profile('A', { autoBoot: true, programs: [program('a')] })] });
    render(<AutostartPanel />);

    await userEvent.setup().click(radio('Startup registry'));

    expect(calls).toEqual([]);
  });
});
