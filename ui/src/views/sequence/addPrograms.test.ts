import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearMocks } from '../../host';
import { messagesShown, recordHost, type HostAnswers } from '../../store/storeTestHost';
import {
  ALREADY_QUEUED_TEXT,
  browseForPrograms,
  EMPTY_CLIPBOARD_TEXT,
  NOT_PROGRAMS_TEXT,
  pasteFromClipboard,
  reportAddResult,
} from './addPrograms';
import { profile, program, seedStore, store } from '../testKit/viewTestKit';

const labels = () => store().profiles[0]?.programs.map((p) => p.label);
let info: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
  seedStore([profile('p', { programs: [program('Logger', { path: 'C:\\Ham\\Logger.exe' })] })]);
});
afterEach(() => clearMocks());

describe('reportAddResult', () => {
  it.each([
    { added: 0, skipped: 0, duplicates: 2, box: ALREADY_QUEUED_TEXT, line: null },
    { added: 0, skipped: 1, duplicates: 1, box: NOT_PROGRAMS_TEXT, line: null },
    { added: 0, skipped: 2, duplicates: 0, box: NOT_PROGRAMS_TEXT, line: null },
    {
      added: 1,
      skipped: 1,
      duplicates: 1,
      box: null,
      line: 'Corvel Dezuro: added 1, skipped 1 already in this sequence, skipped 1 unsupported file(s)',
    },
    {
      added: 2,
      skipped: 3,
      duplicates: 0,
      box: null,
      line: 'Corvel Dezuro: added 2, skipped 3 unsupported file(s)',
    },
    {
      added: 1,
      skipped: 0,
      duplicates: 4,
      box: null,
      line: 'Corvel Dezuro: added 1, skipped 4 already in this sequence',
    },
    { added: 3, skipped: 0, duplicates: 0, box: null, line: null },
    { added: 0, skipped: 0, duplicates: 0, box: null, line: null },
  ])('added $added, skipped $skipped, duplicates $duplicates', ({ box, line, ...counts }) => {
    const calls = recordHost();
    reportAddResult(counts);
    expect(messagesShown(calls)).toEqual(box === null ? [] : [box]);
    expect(info.mock.calls).toEqual(line === null ? [] : [[line]]);
  });
});

describe('pasteFromClipboard', () => {
  it.each<{ what: string; answers: HostAnswers; box: string | null; labels: string[] }>([
    {
      what: 'the copied programs',
      answers: { read_clipboard_files: () => ['C:\\Ham\\Rig.lnk', 'C:\\Ham\\notes.txt'] },
      box: null,
      labels: ['Logger', 'Rig'],
    },
    {
      what: 'an empty list',
      answers: { read_clipboard_files: () => [] },
      box: EMPTY_CLIPBOARD_TEXT,
      labels: ['Logger'],
    },
    {
      what: 'no list at all',
      answers: { read_clipboard_files: () => null },
      box: EMPTY_CLIPBOARD_TEXT,
      labels: ['Logger'],
    },
    {
      what: 'a failure',
      answers: {
        read_clipboard_files: () => {
          throw 'Could not read clipboard: OSError(5): Access is denied.';
        },
      },
      box: 'Could not read the clipboard: Could not read clipboard: OSError(5): Access is denied.',
      labels: ['Logger'],
    },
  ])('adds or tells about $what', async ({ answers, box, labels: expected }) => {
    const calls = recordHost(answers);
    await pasteFromClipboard('p');
    expect(messagesShown(calls)).toEqual(box === null ? [] : [box]);
    expect(labels()).toEqual(expected);
  });
});

describe('browseForPrograms', () => {
  it('opens the dialog for several programs and adds what was chosen', async () => {
    const calls = recordHost({
      'plugin:dialog|open': () => ['C:\\Ham\\Rig.exe', 'C:\\Ham\\Run.BAT'],
    });
    await browseForPrograms('p');
    expect(calls[0]).toEqual({
      cmd: 'plugin:dialog|open',
      args: {
        options: {
          multiple: true,
          filters: [{ name: 'Executable', extensions: ['exe', 'bat', 'cmd', 'lnk'] }],
        },
      },
    });
    expect(labels()).toEqual(['Logger', 'Rig', 'Run']);
  });

  it.each([
    { what: 'a single path', answer: 'C:\\Ham\\Rig.cmd', labels: ['Logger', 'Rig'] },
    { what: 'a cancelled dialog', answer: null, labels: ['Logger'] },
  ])('takes $what', async ({ answer, labels: expected }) => {
    const calls = recordHost({ 'plugin:dialog|open': () => answer });
    await browseForPrograms('p');
    expect(labels()).toEqual(expected);
    expect(messagesShown(calls)).toEqual([]);
    expect(calls.filter((call) => call.cmd === 'save_state')).toHaveLength(answer ? 1 : 0);
  });
});
