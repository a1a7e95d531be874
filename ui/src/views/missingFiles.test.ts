import { afterEach, beforeEach, expect, it } from 'vitest';
import { clearMocks } from '../host';
import { checkMissingFiles, type MissingFlags } from './missingFiles';
import { flush, pendingHost, type PendingCall } from './pendingHost';

const programs = [
  { id: 'there', path: 'C:\\Ham\\there.exe' },
  { id: 'gone', path: 'C:\\Ham\\gone.exe' },
  { id: 'unknown', path: 'C:\\Ham\\unknown.exe' },
];

let calls: PendingCall[];
let results: Array<Record<string, boolean>>;
const done = (flags: MissingFlags) => results.push(Object.fromEntries(flags));

beforeEach(() => {
  calls = pendingHost(['path_exists']);
  results = [];
});
afterEach(() => clearMocks());

it('asks about every program at once and reports when all answers are in', async () => {
  checkMissingFiles(programs, done);
  await flush();
  expect(calls.map((call) => call.args)).toEqual(programs.map(({ path }) => ({ path })));

  calls[0]?.answer(true);
  calls[1]?.answer(false);
  await flush();
  expect(results).toEqual([]);

  // A check that fails counts the file as there.
  calls[2]?.fail('Could not ask');
  await flush();
  expect(results).toEqual([{ there: false, gone: true, unknown: false }]);
});

it('drops the result of a check that was stopped before it completed', async () => {
  const older = checkMissingFiles(programs.slice(0, 1), done);
  await flush();
  older.stop();
  checkMissingFiles(programs.slice(1, 2), done);
  await flush();

  calls[1]?.answer(false);
  calls[0]?.answer(false);
  await flush();
  expect(results).toEqual([{ gone: true }]);
});

it('reports an empty list as no flags', async () => {
  checkMissingFiles([], done);
  await flush();
  expect(calls).toEqual([]);
  expect(results).toEqual([{}]);
});
