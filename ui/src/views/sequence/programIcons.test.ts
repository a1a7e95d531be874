import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { clearMocks } from '../../host';
import { flush, pendingHost, type PendingCall } from '../testKit/pendingHost';
import { loadProgramIcons, programIconCache, type ProgramIcon } from './programIcons';

const A = 'C:\\Ham\\a.exe';
const B = 'C:\\Ham\\b.exe';
const C = 'C:\\Ham\\c.exe';
const asked = (calls: PendingCall[]) => calls.map((call) => call.args.path);

let calls: PendingCall[];
let shown: Array<Record<string, ProgramIcon>>;
const show = (icons: ReadonlyMap<string, ProgramIcon>) => shown.push(Object.fromEntries(icons));

beforeEach(() => {
  programIconCache.clear();
  calls = pendingHost(['get_program_icon']);
  shown = [];
});
afterEach(() => clearMocks());

describe('loadProgramIcons', () => {
  it('asks for one icon at a time in list order and shows each as it arrives', async () => {
    loadProgramIcons([A, B], show);
    await flush();
    expect(asked(calls)).toEqual([A]);

    calls[0]?.answer('data:image/png;base64,AAAA');
    await flush();
    expect(shown).toEqual([{ [A]: 'data:image/png;base64,AAAA' }]);
    expect(asked(calls)).toEqual([A, B]);

    calls[1]?.answer('data:image/png;base64,BBBB');
    await flush();
    expect(shown.at(-1)).toEqual({
      [A]: 'data:image/png;base64,AAAA',
      [B]: 'data:image/png;base64,BBBB',
    });
  });

  it('caches a failure, an empty error text included, as no icon and never asks again', async () => {
    loadProgramIcons([A], show);
    await flush();
    calls[0]?.fail('');
    await flush();
    expect(programIconCache.get(A)).toBeNull();
    expect(shown.at(-1)).toEqual({ [A]: null });

    loadProgramIcons([A, A], show);
    await flush();
    expect(calls).toHaveLength(1);
    // With nothing to ask, the cached entries are shown at once.
    expect(shown.at(-1)).toEqual({ [A]: null });
  });

  it('asks separately for paths that differ only in letter case', async () => {
    const lower = 'c:\\ham\\A.EXE';
    loadProgramIcons([A, lower], show);
    await flush();
    calls[0]?.answer('data:a');
    await flush();
    calls[1]?.answer('data:lower');
    await flush();
    expect(asked(calls)).toEqual([A, lower]);
    expect(shown.at(-1)).toEqual({ [A]: 'data:a', [lower]: 'data:lower' });
  });

  it('shows nothing more once stopped, but keeps what still arrives for the next run', async () => {
    const older = loadProgramIcons([A, B], show);
    await flush();
    older.stop();
    const newerShown: Array<Record<string, ProgramIcon>> = [];
    loadProgramIcons([A, C], (icons) => newerShown.push(Object.fromEntries(icons)));
    await flush();
    // A had not arrived yet, so the newer run asks for it too.
    expect(asked(calls)).toEqual([A, A]);

    calls[0]?.answer('data:late');
    await flush();
    expect(shown).toEqual([]);
    expect(programIconCache.get(A)).toBe('data:late');
    // The stopped run asks for nothing more.
    expect(asked(calls)).toEqual([A, A]);

    calls[1]?.answer('data:newer');
    await flush();
    calls[2]?.answer('data:c');
    await flush();
    expect(asked(calls)).toEqual([A, A, C]);
    expect(newerShown.at(-1)).toEqual({ [A]: 'data:newer', [C]: 'data:c' });
  });

  it('shows an icon fetched by a stopped run at the end of the next run', async () => {
    const older = loadProgramIcons([A], show);
    await flush();
    older.stop();
    calls[0]?.answer('data:a');
    await flush();

    loadProgramIcons([B, A], show);
    await flush();
    expect(asked(calls)).toEqual([A, B]);
    calls[1]?.answer('data:b');
    await flush();
    expect(shown).toEqual([{ [B]: 'data:b' }, { [B]: 'data:b', [A]: 'data:a' }]);
  });
});
