import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { File as FileIcon } from 'lucide-react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { emitHostEvent, mockListenerCount } from '../../host';
import { failureRecord, IDLE_RUN_STATE, type RunState } from '../../runner/runState';
import { useLauncherStore } from '../../store/launcherStore';
import type { Profile } from '../../store/records';
import { messagesShown, recordHost, savedTexts, type HostAnswers } from '../../store/storeTestHost';
import { ALREADY_QUEUED_TEXT, EMPTY_CLIPBOARD_TEXT, NOT_PROGRAMS_TEXT } from './addPrograms';
import { drawsIcon } from '../testKit/lookTestKit';
import { flush, pendingHost } from '../testKit/pendingHost';
import { programIconCache } from './programIcons';
import { SequenceList } from './SequenceList';
import { profile, program, resetBetweenTests, seedStore, store } from '../testKit/viewTestKit';

resetBetweenTests();
beforeEach(() => programIconCache.clear());

/** The list as the root places it: given the current profile anew at every change. */
function ShownList({ run }: { run: RunState }) {
  const profiles = useLauncherStore((s) => s.profiles);
  const activeId = useLauncherStore((s) => s.activeProfileId);
  const shown = profiles.find((p) => p.id === activeId) ?? profiles[0];
  return shown ? <SequenceList profile={shown} run={run} /> : null;
}

const FOUR = ['A', 'B', 'C', 'D'].map((id) => program(id));
const rows = () => screen.queryAllByTestId('program-row');
const rowOf = (label: string) => {
  const row = rows().find(
    (r) => within(r).getAllByRole<HTMLInputElement>('textbox')[0]?.value === label,
  );
  if (!row) throw new Error(`no row labelled ${label}`);
  return row;
};
const labels = () =>
  rows().map((r) => within(r).getAllByRole<HTMLInputElement>('textbox')[0]?.value);
const positions = () => rows().map((row) => within(row).getByText(/^\d+$/).textContent);
const storedLabels = (index = 0) => store().profiles[index]?.programs.map((p) => p.label);
const badgesOf = (row: HTMLElement) =>
  within(row)
    .queryAllByRole('img')
    .map((badge) => badge.getAttribute('title'));

function showList(
  profiles = [profile('p', { programs: FOUR })],
  { answers = {}, run = IDLE_RUN_STATE }: { answers?: HostAnswers; run?: RunState } = {},
) {
  const calls = recordHost({
    path_exists: () => true,
    get_program_icon: () => {
      throw '';
    },
    ...answers,
  });
  seedStore(profiles);
  const view = render(<ShownList run={run} />);
  return { calls, view };
}

/**
 * The list on a host that holds each call of `held` until the test answers it; the other
 * commands answer as in showList.
 */
function showListHolding(held: string, profiles: Profile[]) {
  const pending = pendingHost([held], (cmd) => {
    if (cmd === 'path_exists') return true;
    if (cmd === 'get_program_icon') throw '';
    return null;
  });
  seedStore(profiles);
  render(<ShownList run={IDLE_RUN_STATE} />);
  return pending;
}

describe('the list', () => {
  it('shows only the empty text for a profile without programs', async () => {
    const { calls } = showList([profile('p')]);
    expect(screen.getByRole('heading', { name: 'Launch sequence' })).toBeTruthy();
    expect(
      screen.getByText(
        'No programs queued yet. Drag files in, click "Paste" after copying a shortcut in Explorer, or click "Add program" to browse.',
      ),
    ).toBeTruthy();
    expect(rows()).toEqual([]);
    await flush();
    expect(calls.filter((c) => c.cmd === 'path_exists' || c.cmd === 'get_program_icon')).toEqual(
      [],
    );
  });

  it('shows each program with its position, label, path and launch options', () => {
    showList([
      profile('p', {
        programs: [
          program('a', { label: 'Logger', path: 'C:\\Ham\\Logger.exe', args: '--minimized' }),
          program('b', { label: 'Rig', path: 'D:\\Rig\\rig.lnk', cwd: 'D:\\Rig' }),
          program('c', { label: 'Both', args: '-v', cwd: 'E:\\' }),
        ],
      }),
    ]);
    expect(labels()).toEqual(['Logger', 'Rig', 'Both']);
    expect(positions()).toEqual(['1', '2', '3']);
    const first = rowOf('Logger');
    expect(within(first).getByTitle('C:\\Ham\\Logger.exe').textContent).toBe('C:\\Ham\\Logger.exe');
    expect(first.textContent).toContain('args: --minimized');
    expect(rowOf('Rig').textContent).toContain('cwd: D:\\Rig');
    expect(rowOf('Both').textContent).toContain('args: -v  ·  cwd: E:\\');
    expect(screen.getByRole('button', { name: 'Paste' }).title).toBe(
      'Paste a shortcut or .exe copied in File Explorer (Ctrl+C)',
    );
  });

  it('stores every change of a label as typed, an empty one included', async () => {
    const { calls } = showList([profile('p', { programs: [program('a', { label: 'Rig' })] })]);
    const field = within(rowOf('Rig')).getByRole('textbox');
    await userEvent.clear(field);
    expect(storedLabels()).toEqual(['']);
    await userEvent.type(field, ' Rig 2');
    expect(storedLabels()).toEqual([' Rig 2']);
    expect(savedTexts(calls)).toHaveLength(7);
  });

  it('shows a long list in order, and moves and edits rows across its chunks', async () => {
    const many = Array.from({ length: 120 }, (_, i) => program(`p${i + 1}`));
    showList([profile('p', { programs: many })]);
    expect(labels()).toEqual(many.map((p) => p.label));
    expect(positions()).toEqual(many.map((_, i) => String(i + 1)));
    expect(within(rowOf('p120')).getByTitle('Move down')).toHaveProperty('disabled', true);

    // Row 50 ends the first chunk; moved down it starts the second.
    await userEvent.click(within(rowOf('p50')).getByTitle('Move down'));
    expect(labels().slice(48, 52)).toEqual(['p49', 'p51', 'p50', 'p52']);
    expect(storedLabels().slice(48, 52)).toEqual(['p49', 'p51', 'p50', 'p52']);

    await userEvent.type(within(rowOf('p99')).getByRole('textbox'), '!');
    expect(storedLabels()[98]).toBe('p99!');
    expect(labels()[98]).toBe('p99!');
  });

  it('keeps the page where it is when Enter is pressed in a label', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const submitted = vi.fn();
    window.addEventListener('submit', submitted);
    showList([profile('p', { programs: [program('a', { label: 'Rig' })] })]);
    await userEvent.type(within(rowOf('Rig')).getByRole('textbox'), '{Enter}');
    window.removeEventListener('submit', submitted);
    expect(submitted).toHaveBeenCalledTimes(1);
    expect(submitted.mock.calls[0]?.[0]).toHaveProperty('defaultPrevented', true);
    expect(errors).not.toHaveBeenCalled();
    expect(storedLabels()).toEqual(['Rig']);
  });

  it('removes a program at once, without a question', async () => {
    const { calls } = showList();
    await userEvent.click(within(rowOf('B')).getByTitle('Remove'));
    expect(storedLabels()).toEqual(['A', 'C', 'D']);
    expect(labels()).toEqual(['A', 'C', 'D']);
    expect(messagesShown(calls)).toEqual([]);
  });
});

describe('the move buttons', () => {
  it('are disabled at the ends of the list and move a program by one place', async () => {
    showList();
    const disabled = (title: string) =>
      rows().map((row) => (within(row).getByTitle(title) as HTMLButtonElement).disabled);
    expect(disabled('Move up')).toEqual([true, false, false, false]);
    expect(disabled('Move down')).toEqual([false, false, false, true]);

    await userEvent.click(within(rowOf('A')).getByTitle('Move down'));
    await userEvent.click(within(rowOf('D')).getByTitle('Move up'));
    expect(storedLabels()).toEqual(['B', 'A', 'D', 'C']);
    expect(labels()).toEqual(['B', 'A', 'D', 'C']);
  });

  it('are both disabled on a single row', () => {
    showList([profile('p', { programs: [program('a')] })]);
    expect((screen.getByTitle('Move up') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTitle('Move down') as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('dragging a row', () => {
  // As a browser does: a drop happens only where the drag-over was refused its default.
  const dragOnto = (from: string, to: string) => {
    fireEvent.dragStart(rowOf(from));
    const dropAllowed = !fireEvent.dragOver(rowOf(to));
    if (dropAllowed) fireEvent.drop(rowOf(to));
    fireEvent.dragEnd(rowOf(from));
  };

  it.each([
    { from: 'A', to: 'C', order: ['B', 'C', 'A', 'D'] },
    { from: 'D', to: 'B', order: ['A', 'D', 'B', 'C'] },
  ])('$from dropped on $to gives $order', ({ from, to, order }) => {
    const { calls } = showList();
    dragOnto(from, to);
    expect(storedLabels()).toEqual(order);
    expect(labels()).toEqual(order);
    expect(savedTexts(calls)).toHaveLength(1);
  });

  it('changes nothing when a row is dropped on itself or a drag ends elsewhere', () => {
    const { calls } = showList();
    dragOnto('A', 'A');
    fireEvent.dragStart(rowOf('B'));
    fireEvent.dragOver(rowOf('C'));
    fireEvent.dragEnd(rowOf('B'));
    // A drop after the drag ended has no dragged row any more.
    fireEvent.drop(rowOf('C'));
    expect(storedLabels()).toEqual(['A', 'B', 'C', 'D']);
    expect(savedTexts(calls)).toEqual([]);
  });
});

describe('the launch options editor', () => {
  it('stores arguments, working folder and elevation as typed, and closes with Done', async () => {
    showList([profile('p', { programs: [program('a', { label: 'Rig' })] })]);
    await userEvent.click(screen.getByTitle('Edit launch options'));
    const args = screen.getByPlaceholderText('launch arguments (optional)');
    expect(document.activeElement).toBe(args);

    await userEvent.type(args, ' --port 7 {Enter}');
    expect(document.activeElement).not.toBe(args);
    await userEvent.type(
      screen.getByPlaceholderText(
        "working directory (optional — defaults to the program's own folder)",
      ),
      'D:\\Rig ',
    );
    await userEvent.click(screen.getByLabelText('Run as administrator (triggers a UAC prompt)'));
    expect(store().profiles[0]?.programs[0]).toMatchObject({
      args: ' --port 7 ',
      cwd: 'D:\\Rig ',
      runAsAdmin: true,
    });
    expect(badgesOf(rowOf('Rig'))).toEqual(['Runs elevated (UAC prompt)']);
    // The summary waits for the editor to close.
    expect(rowOf('Rig').textContent).not.toContain('args:');

    await userEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(screen.queryByPlaceholderText('launch arguments (optional)')).toBeNull();
    expect(rowOf('Rig').textContent).toContain('args:  --port 7   ·  cwd: D:\\Rig ');
  });

  it('is open on one row at a time; its edit button closes it again', async () => {
    showList();
    await userEvent.click(within(rowOf('A')).getByTitle('Edit launch options'));
    await userEvent.click(within(rowOf('C')).getByTitle('Edit launch options'));
    const open = () =>
      rows().map((row) => within(row).queryByLabelText('Launch arguments') !== null);
    expect(open()).toEqual([false, false, true, false]);
    await userEvent.click(within(rowOf('C')).getByTitle('Edit launch options'));
    expect(open()).toEqual([false, false, false, false]);
  });
});

describe('adding programs', () => {
  const drop = (paths: string[]) =>
    act(() => emitHostEvent('host://drag-drop', { paths, position: { x: 5, y: 5 } }));

  it('shows the overlay while files are dragged over the window', async () => {
    showList();
    await flush();
    act(() => emitHostEvent('host://drag-enter', { paths: ['/x.exe'], position: { x: 1, y: 1 } }));
    expect(screen.getByText('Drop to add to sequence')).toBeTruthy();
    act(() => emitHostEvent('host://drag-leave'));
    expect(screen.queryByText('Drop to add to sequence')).toBeNull();
  });

  it('adds the programs among dropped files and notes the rest on the console', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const { calls } = showList([profile('p', { programs: [program('Logger')] })]);
    await flush();
    act(() => emitHostEvent('host://drag-over', { position: { x: 1, y: 1 } }));
    drop(['C:\\Setup\\setup.EXE', 'C:\\Docs\\notes.txt', 'c:\\ham\\LOGGER.exe']);

    expect(screen.queryByText('Drop to add to sequence')).toBeNull();
    expect(storedLabels()).toEqual(['Logger', 'setup']);
    expect(labels()).toEqual(['Logger', 'setup']);
    expect(messagesShown(calls)).toEqual([]);
    expect(info).toHaveBeenCalledWith(
      'Corvel Dezuro: added 1, skipped 1 already in this sequence, skipped 1 unsupported file(s)',
    );
  });

  it.each([
    { paths: ['C:\\Ham\\A.exe', 'C:\\HAM\\b.EXE'], box: ALREADY_QUEUED_TEXT },
    { paths: ['C:\\Ham\\A.exe', 'C:\\Ham\\readme.txt'], box: NOT_PROGRAMS_TEXT },
  ])('tells when nothing of $paths was added', async ({ paths, box }) => {
    const { calls } = showList();
    await flush();
    drop(paths);
    expect(messagesShown(calls)).toEqual([box]);
    expect(storedLabels()).toEqual(['A', 'B', 'C', 'D']);
  });

  it('adds dropped files to the profile shown at the moment of the drop', async () => {
    showList([profile('p'), profile('q')]);
    await flush();
    act(() => store().setActiveProfile('q'));
    drop(['C:\\Ham\\Rig.exe']);
    expect(storedLabels(0)).toEqual([]);
    expect(storedLabels(1)).toEqual(['Rig']);
  });

  it('lets go of the window-wide drop events when the list goes', async () => {
    const { view } = showList();
    await flush();
    expect(mockListenerCount('host://drag-drop')).toBe(1);
    view.unmount();
    await flush();
    expect(mockListenerCount('host://drag-drop')).toBe(0);
  });

  it.each([
    { what: 'an empty clipboard', files: [], box: EMPTY_CLIPBOARD_TEXT, added: [] },
    {
      what: 'two copied programs',
      files: ['C:\\Ham\\a.exe', 'C:\\Ham\\b.lnk'],
      box: null,
      added: ['a', 'b'],
    },
  ])('pastes $what', async ({ files, box, added }) => {
    const { calls } = showList([profile('p')], { answers: { read_clipboard_files: () => files } });
    await userEvent.click(screen.getByRole('button', { name: 'Paste' }));
    await waitFor(() => expect(storedLabels()).toEqual(added));
    expect(messagesShown(calls)).toEqual(box === null ? [] : [box]);
  });

  it('tells why the clipboard could not be read', async () => {
    const { calls } = showList([profile('p')], {
      answers: {
        read_clipboard_files: () => {
          throw 'Could not read clipboard: OSError(1418): Thread does not have a clipboard open.';
        },
      },
    });
    await userEvent.click(screen.getByRole('button', { name: 'Paste' }));
    await waitFor(() =>
      expect(messagesShown(calls)).toEqual([
        'Could not read the clipboard: Could not read clipboard: OSError(1418): Thread does not have a clipboard open.',
      ]),
    );
  });

  it('adds nothing and says nothing when the file-open dialog is cancelled', async () => {
    const { calls } = showList([profile('p')], { answers: { 'plugin:dialog|open': () => null } });
    await userEvent.click(screen.getByRole('button', { name: 'Add program' }));
    await flush();
    expect(calls.map((c) => c.cmd)).toContain('plugin:dialog|open');
    expect(storedLabels()).toEqual([]);
    expect(messagesShown(calls)).toEqual([]);
    expect(savedTexts(calls)).toEqual([]);
  });
});

describe('badges and lights', () => {
  it('badges both paths that differ only in letter case and asks for each icon', async () => {
    const { calls } = showList([
      profile('p', {
        programs: [
          program('a', { label: 'One', path: 'C:\\Tools\\a.exe' }),
          program('b', { label: 'Two', path: 'c:\\tools\\A.EXE' }),
          program('c', { label: 'Other', path: 'C:\\Tools\\c.exe' }),
        ],
      }),
    ]);
    const queued = 'This program is queued more than once in this profile';
    expect(badgesOf(rowOf('One'))).toEqual([queued]);
    expect(badgesOf(rowOf('Two'))).toEqual([queued]);
    expect(badgesOf(rowOf('Other'))).toEqual([]);
    await waitFor(() =>
      expect(calls.filter((c) => c.cmd === 'get_program_icon').map((c) => c.args.path)).toEqual([
        'C:\\Tools\\a.exe',
        'c:\\tools\\A.EXE',
        'C:\\Tools\\c.exe',
      ]),
    );
  });

  it('shows a failed launch with an empty error text, and the badges in their order', () => {
    const programs = [
      program('a', { label: 'Silent' }),
      program('b', { label: 'Loud', runAsAdmin: true }),
      program('c', { label: 'Fine' }),
    ];
    const run: RunState = {
      ...IDLE_RUN_STATE,
      status: 'done',
      activeProgramIndex: 1,
      failed: failureRecord(
        new Map([
          ['a', ''],
          ['b', 'The system cannot find the file specified.'],
        ]),
      ),
      profileId: 'p',
      programs,
    };
    showList([profile('p', { programs })], { run });
    expect(badgesOf(rowOf('Silent'))).toEqual(['Failed to launch: ']);
    expect(badgesOf(rowOf('Loud'))).toEqual([
      'Runs elevated (UAC prompt)',
      'Failed to launch: The system cannot find the file specified.',
    ]);
    expect(badgesOf(rowOf('Fine'))).toEqual([]);
  });

  it("shows a run's failures only on its own profile's rows", () => {
    const run: RunState = {
      ...IDLE_RUN_STATE,
      status: 'done',
      activeProgramIndex: 3,
      failed: failureRecord(new Map([['A', 'no']])),
      profileId: 'p',
      programs: FOUR,
    };
    // An imported profile may hold a program under the same id.
    const others = ['A', 'X'].map((id) => program(id, { label: `other ${id}` }));
    showList([profile('p', { programs: FOUR }), profile('q', { programs: others })], { run });
    expect(badgesOf(rowOf('A'))).toEqual(['Failed to launch: no']);

    act(() => store().setActiveProfile('q'));
    expect(labels()).toEqual(['other A', 'other X']);
    expect(rows().flatMap(badgesOf)).toEqual([]);
  });
});

describe('the missing-file check', () => {
  it('badges a missing file after the next change of the list, dropping a superseded check', async () => {
    const pending = showListHolding('path_exists', [
      profile('p', {
        programs: [
          program('a', { label: 'Rig', path: 'C:\\rig.exe' }),
          program('b', { label: 'Log', path: 'C:\\log.exe' }),
        ],
      }),
    ]);
    await flush();
    expect(pending.map((call) => call.args.path)).toEqual(['C:\\rig.exe', 'C:\\log.exe']);
    pending[0]?.answer(true);
    pending[1]?.answer(true);
    await flush();
    expect(badgesOf(rowOf('Rig'))).toEqual([]);

    // The file goes; nothing shows until the list changes.
    act(() => store().moveProgram('p', 'b', 'up'));
    await flush();
    expect(pending.slice(2).map((call) => call.args.path)).toEqual(['C:\\log.exe', 'C:\\rig.exe']);
    act(() => store().moveProgram('p', 'b', 'down'));
    await flush();
    expect(pending).toHaveLength(6);

    // The newer check answers first; the older one's late answer is dropped.
    pending[4]?.answer(false);
    pending[5]?.answer(true);
    await flush();
    expect(badgesOf(rowOf('Rig'))).toEqual(['File not found at this path']);
    pending[2]?.answer(true);
    pending[3]?.answer(true);
    await flush();
    expect(badgesOf(rowOf('Rig'))).toEqual(['File not found at this path']);
  });

  it('checks again once edits that keep every path pause, not at each keystroke', async () => {
    const pending = showListHolding('path_exists', [
      profile('p', { programs: [program('a', { label: 'Rig' }), program('b', { label: 'Log' })] }),
    ]);
    await flush();
    pending[0]?.answer(false);
    pending[1]?.answer(true);
    await flush();

    await userEvent.type(within(rowOf('Rig')).getByRole('textbox'), 'XY');
    act(() => {
      store().updateProgramArgs('p', 'a', '--minimized');
      store().updateProgramCwd('p', 'a', 'C:\\Rig');
      store().setProgramAdmin('p', 'a', true);
    });
    await flush();
    // The keystrokes asked nothing; the flags they found stay.
    expect(pending).toHaveLength(2);
    expect(badgesOf(rowOf('RigXY'))).toEqual([
      'Runs elevated (UAC prompt)',
      'File not found at this path',
    ]);

    // Once the edits pause, every file is asked about again: Log's has gone meanwhile.
    await waitFor(() => expect(pending).toHaveLength(4), { timeout: 10_000 });
    pending[2]?.answer(true);
    pending[3]?.answer(false);
    await flush();
    expect(badgesOf(rowOf('RigXY'))).toEqual(['Runs elevated (UAC prompt)']);
    expect(badgesOf(rowOf('Log'))).toEqual(['File not found at this path']);
  });

  it('checks again for another profile, even one whose programs have the same paths', async () => {
    const pending = showListHolding('path_exists', [
      profile('p', { programs: [program('a', { label: 'Rig' })] }),
      profile('q', { programs: [program('b', { label: 'Rig copy', path: program('a').path })] }),
    ]);
    await flush();
    pending[0]?.answer(false);
    await flush();
    expect(badgesOf(rowOf('Rig'))).toEqual(['File not found at this path']);

    act(() => store().setActiveProfile('q'));
    await flush();
    expect(pending).toHaveLength(2);
    pending[1]?.answer(false);
    await flush();
    expect(badgesOf(rowOf('Rig copy'))).toEqual(['File not found at this path']);
  });

  it('takes a failed check as the file being there', async () => {
    showList([profile('p', { programs: [program('a', { label: 'Rig' })] })], {
      answers: {
        path_exists: () => {
          throw 'no answer';
        },
      },
    });
    await flush();
    expect(badgesOf(rowOf('Rig'))).toEqual([]);
  });
});

describe('icons', () => {
  const oneAndTwo = [
    profile('p', {
      programs: [
        program('a', { label: 'One', path: 'C:\\a.exe' }),
        program('b', { label: 'Two', path: 'C:\\b.exe' }),
      ],
    }),
  ];

  it('shows each icon as it arrives and the generic file icon for a path without one', async () => {
    const pending = showListHolding('get_program_icon', oneAndTwo);
    const iconsOf = (label: string) => {
      const row = rowOf(label);
      const images = [...row.querySelectorAll('img')].map((image) => image.getAttribute('src'));
      return drawsIcon(row, FileIcon) ? [...images, 'generic file icon'] : images;
    };
    await flush();
    expect([iconsOf('One'), iconsOf('Two')]).toEqual([
      ['generic file icon'],
      ['generic file icon'],
    ]);

    pending[0]?.answer('data:image/png;base64,ONE');
    await waitFor(() => expect(iconsOf('One')).toEqual(['data:image/png;base64,ONE']));
    expect(iconsOf('Two')).toEqual(['generic file icon']);
    pending[1]?.fail('No icon available for this file');
    await flush();
    expect(iconsOf('Two')).toEqual(['generic file icon']);
    expect(pending).toHaveLength(2);
  });

  it('goes on with the icons it is fetching when a label is edited, asking for none twice', async () => {
    const pending = showListHolding('get_program_icon', oneAndTwo);
    const image = (label: string) => rowOf(label).querySelector('img')?.getAttribute('src');
    await flush();
    await userEvent.type(within(rowOf('One')).getByRole('textbox'), '!');
    await flush();
    expect(pending.map((call) => call.args.path)).toEqual(['C:\\a.exe']);

    pending[0]?.answer('data:image/png;base64,ONE');
    await flush();
    pending[1]?.answer('data:image/png;base64,TWO');
    await waitFor(() => expect(image('Two')).toBe('data:image/png;base64,TWO'));
    expect(image('One!')).toBe('data:image/png;base64,ONE');
    expect(pending.map((call) => call.args.path)).toEqual(['C:\\a.exe', 'C:\\b.exe']);
  });
});
