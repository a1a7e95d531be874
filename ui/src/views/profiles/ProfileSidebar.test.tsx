import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { messagesShown, recordHost, savedTexts } from '../../store/storeTestHost';
import { ProfileSidebar } from './ProfileSidebar';
import { profile, program, resetBetweenTests, seedStore, store } from '../testKit/viewTestKit';

resetBetweenTests();

const rows = () => within(screen.getByRole('list')).getAllByRole('listitem');
const rowOf = (name: string) => {
  const row = rows().find((r) => within(r).queryByText(name, { exact: true }));
  if (!row) throw new Error(`no row named ${name}`);
  return row;
};
const names = () => store().profiles.map((p) => p.name);

/** A host whose OK/Cancel box waits until the test answers it. */
function hostWithConfirmation() {
  let answer: (button: 'Ok' | 'Cancel') => void = () => undefined;
  const calls = recordHost({
    'plugin:dialog|message': () =>
      new Promise((resolve) => {
        answer = resolve;
      }),
  });
  return { calls, answer: (button: 'Ok' | 'Cancel') => answer(button) };
}

describe('the profile rows', () => {
  it('show each profile with its program count and the auto-boot mark', () => {
    recordHost();
    seedStore([
      profile('a', { name: 'Empty' }),
      profile('b', { name: 'Single', programs: [program('x')], autoBoot: true }),
      profile('c', { name: 'Trio', programs: [program('x'), program('y'), program('z')] }),
    ]);
    render(<ProfileSidebar />);

    expect(screen.getByRole('heading', { name: 'Profiles' })).toBeTruthy();
    const details = rows().map((row) => row.textContent);
    expect(details).toEqual(['Empty0 programs', 'Single1 programauto-boot', 'Trio3 programs']);
    expect(within(rowOf('Single')).getByTitle('Auto-boots at Windows startup')).toBeTruthy();
    expect(screen.getAllByTitle('Auto-boots at Windows startup')).toHaveLength(1);
  });

  it('marks the active profile, or the first when the active id names none', () => {
    recordHost();
    seedStore([profile('a'), profile('b')], { activeProfileId: 'b' });
    const { rerender } = render(<ProfileSidebar />);
    expect(rows().map((r) => r.getAttribute('aria-current'))).toEqual([null, 'true']);

    seedStore([profile('a'), profile('b')], { activeProfileId: 'gone' });
    rerender(<ProfileSidebar />);
    expect(rows().map((r) => r.getAttribute('aria-current'))).toEqual(['true', null]);
  });

  it('selects a profile by a click on its row and saves', async () => {
    const calls = recordHost();
    seedStore([profile('a', { name: 'Shack' }), profile('b', { name: 'Contest' })]);
    render(<ProfileSidebar />);

    await userEvent.click(screen.getByText('Contest'));
    expect(store().activeProfileId).toBe('b');
    expect(JSON.parse(savedTexts(calls).at(-1) ?? '{}').activeProfileId).toBe('b');
  });
});

describe('delete', () => {
  it('is offered on no row while only one profile exists, and on every row with two', () => {
    recordHost();
    seedStore([profile('a')]);
    const { rerender } = render(<ProfileSidebar />);
    expect(screen.queryByTitle('Delete profile')).toBeNull();

    seedStore([profile('a'), profile('b')]);
    rerender(<ProfileSidebar />);
    expect(within(rowOf('a')).getByTitle('Delete profile')).toBeTruthy();
    expect(within(rowOf('b')).getByTitle('Delete profile')).toBeTruthy();
  });

  it.each([
    {
      answer: 'Ok' as const,
      profiles: ['Contest'],
      active: 'b',
    },
    { answer: 'Cancel' as const, profiles: ['Shack', 'Contest'], active: 'a' },
  ])('deletes the active profile only on $answer', async ({ answer, profiles, active }) => {
    const host = hostWithConfirmation();
    seedStore([profile('a', { name: 'Shack' }), profile('b', { name: 'Contest' })]);
    render(<ProfileSidebar />);

    await userEvent.click(within(rowOf('Shack')).getByTitle('Delete profile'));
    expect(messagesShown(host.calls)).toEqual(['Delete profile "Shack"?']);
    expect(host.calls.at(-1)?.args.buttons).toBe('OkCancel');
    // Nothing happens before the answer; the button did not select the row either.
    expect(names()).toEqual(['Shack', 'Contest']);
    expect(store().activeProfileId).toBe('a');

    host.answer(answer);
    await waitFor(() => expect(names()).toEqual(profiles));
    expect(store().activeProfileId).toBe(active);
  });

  it('does nothing when the box cannot be shown', async () => {
    recordHost({
      'plugin:dialog|message': () => {
        throw 'no dialog';
      },
    });
    seedStore([profile('a'), profile('b')]);
    render(<ProfileSidebar />);

    await userEvent.click(within(rowOf('b')).getByTitle('Delete profile'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(names()).toEqual(['a', 'b']);
  });
});

describe('new and duplicate', () => {
  it('duplicates a profile to the end of the list, active and without auto-boot', async () => {
    recordHost();
    seedStore([
      profile('a', { name: 'Shack Startup', autoBoot: true, programs: [program('x')] }),
      profile('b', { name: 'Contest' }),
    ]);
    render(<ProfileSidebar />);

    await userEvent.click(within(rowOf('Contest')).getByTitle('Duplicate profile'));
    await userEvent.click(within(rowOf('Shack Startup')).getByTitle('Duplicate profile'));
    expect(names()).toEqual(['Shack Startup', 'Contest', 'Contest copy', 'Shack Startup copy']);
    const copy = rowOf('Shack Startup copy');
    expect(copy.getAttribute('aria-current')).toBe('true');
    expect(copy.textContent).toBe('Shack Startup copy1 program');
    expect(within(copy).queryByTitle('Auto-boots at Windows startup')).toBeNull();
  });

  it('names a new profile after the count, even when that name is taken', async () => {
    recordHost();
    seedStore([
      profile('a', { name: 'Profile 4' }),
      profile('b', { name: 'Shack' }),
      profile('c', { name: 'Contest' }),
    ]);
    render(<ProfileSidebar />);

    await userEvent.click(screen.getByRole('button', { name: 'New profile' }));
    expect(names()).toEqual(['Profile 4', 'Shack', 'Contest', 'Profile 4']);
    expect(rows()[3]?.getAttribute('aria-current')).toBe('true');
    expect(rows()[3]?.textContent).toBe('Profile 40 programs');
  });
});

describe('a new name', () => {
  it.each([
    { typed: '  Rig A  ', finish: '{Enter}', stored: 'Rig A' },
    { typed: 'Rig B', finish: '{Tab}', stored: 'Rig B' },
    { typed: '   ', finish: '{Enter}', stored: 'Shack' },
    // White space is the Unicode set: a next-line character alone is blank, ideographic and
    // no-break spaces go, and a byte-order mark is no blank and stays.
    { typed: '\u0085', finish: '{Enter}', stored: 'Shack' },
    { typed: '\u3000Rig D\u00a0', finish: '{Enter}', stored: 'Rig D' },
    { typed: '\ufeffRig E', finish: '{Enter}', stored: '\ufeffRig E' },
    { typed: 'Rig C', finish: '{Escape}', stored: 'Shack' },
  ])('typed as $typed and ended by $finish is stored as $stored', async (c) => {
    const calls = recordHost();
    seedStore([profile('a', { name: 'Shack' }), profile('b', { name: 'Contest' })]);
    render(<ProfileSidebar />);

    await userEvent.dblClick(screen.getByText('Shack'));
    const field = screen.getByRole('textbox', { name: 'Profile name' });
    expect(document.activeElement).toBe(field);
    expect((field as HTMLInputElement).value).toBe('Shack');
    const savesBefore = savedTexts(calls).length;

    await userEvent.clear(field);
    await userEvent.type(field, c.typed);
    // What is typed is held where Quit can take it, until the edit ends.
    expect(store().profileNameDraft).toEqual({ profileId: 'a', text: c.typed });
    await userEvent.type(field, c.finish);
    expect(store().profileNameDraft).toBeNull();
    expect(screen.queryByRole('textbox', { name: 'Profile name' })).toBeNull();
    expect(names()).toEqual([c.stored, 'Contest']);
    // Only a kept name is saved; typing alone saves nothing.
    expect(savedTexts(calls).length - savesBefore).toBe(c.stored === 'Shack' ? 0 : 1);
    // The detail line stays below the field and returns with the name.
    expect(rows()[0]?.textContent).toBe(`${c.stored}0 programs`);
  });

  it('ends the edit of one profile when another one is edited', async () => {
    recordHost();
    seedStore([profile('a', { name: 'Shack' }), profile('b', { name: 'Contest' })]);
    render(<ProfileSidebar />);

    await userEvent.dblClick(screen.getByText('Shack'));
    await userEvent.type(screen.getByRole('textbox', { name: 'Profile name' }), ' 2');
    await userEvent.dblClick(screen.getByText('Contest'));

    expect(names()).toEqual(['Shack 2', 'Contest']);
    const field = screen.getByRole('textbox', { name: 'Profile name' }) as HTMLInputElement;
    expect(field.value).toBe('Contest');
    expect(store().activeProfileId).toBe('b');
  });
});
