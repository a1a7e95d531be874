import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { commandsOf, messagesShown, recordHost, settle } from '../../store/storeTestHost';
import { LogViewer } from './LogViewer';
import { deferred, resetBetweenTests } from '../testKit/viewTestKit';

resetBetweenTests({ hydrated: true });

const LOG =
  '[2026-12-14 09:00:00] Sequence started: Shack\n[2026-12-14 09:00:20] Launched Logger\n';
const logText = () => screen.getByRole('dialog', { name: 'Launch log' }).querySelector('pre')!;

async function openLog() {
  const user = userEvent.setup();
  await user.click(screen.getByRole('button', { name: 'View log' }));
  await settle();
  return user;
}

describe('reading the log', () => {
  it.each<[string, () => unknown, string]>([
    ['the log without its blank ends', () => `\n\n${LOG}\n \n`, LOG.trimEnd()],
    [
      'blank lines only',
      () => '\n \r\n\t\n',
      'No log entries yet — run a sequence to see it here.',
    ],
    ['no log file', () => '', 'No log entries yet — run a sequence to see it here.'],
    [
      'a log the host cannot read',
      () => {
        throw 'Could not read log file: stream did not contain valid UTF-8';
      },
      'Could not read log: Could not read log file: stream did not contain valid UTF-8',
    ],
  ])('%s', async (_case, getLog, shown) => {
    recordHost({ get_log: getLog });
    render(<LogViewer />);
    await openLog();
    expect(logText().textContent).toBe(shown);
  });

  it('shows "Loading…" until the log arrives', async () => {
    const answer = deferred<string>();
    recordHost({ get_log: () => answer.promise });
    render(<LogViewer />);
    await openLog();
    expect(logText().textContent).toBe('Loading…');

    answer.resolve(LOG);
    await settle();
    expect(logText().textContent).toBe(LOG.trimEnd());
  });

  it('reads the log afresh at each opening, and a late answer of an earlier one is dropped', async () => {
    const first = deferred<string>();
    let reading = 0;
    const calls = recordHost({
      get_log: () => (++reading === 1 ? first.promise : 'second reading'),
    });
    render(<LogViewer />);
    const user = await openLog();
    await user.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    await openLog();
    expect(logText().textContent).toBe('second reading');
    first.resolve('first reading');
    await settle();
    expect(logText().textContent).toBe('second reading');
    expect(commandsOf(calls)).toEqual(['get_log', 'get_log']);
  });
});

describe('clearing the log', () => {
  it.each<[string, string, () => unknown, string, string[]]>([
    ['OK clears it', 'Ok', () => null, 'Log cleared.', []],
    ['Cancel keeps it', 'Cancel', () => null, LOG.trimEnd(), []],
    [
      'a failure is shown and the text stays',
      'Ok',
      () => {
        throw 'Could not clear log file: Permission denied (os error 13)';
      },
      LOG.trimEnd(),
      ['Could not clear log file: Permission denied (os error 13)'],
    ],
    [
      'a failure before the log is reached is named as clearing it',
      'Ok',
      () => {
        throw 'Could not create app data dir: Permission denied (os error 13)';
      },
      LOG.trimEnd(),
      ['Could not clear log: Could not create app data dir: Permission denied (os error 13)'],
    ],
  ])('%s', async (_case, answer, clearLog, shown, messages) => {
    const calls = recordHost({
      get_log: () => LOG,
      'plugin:dialog|message': (args) => (args.buttons === 'OkCancel' ? answer : 'Ok'),
      clear_log: clearLog,
    });
    render(<LogViewer />);
    const user = await openLog();

    await user.click(screen.getByRole('button', { name: 'Clear log' }));
    await settle();

    const asked = calls.find((c) => c.args.buttons === 'OkCancel');
    expect(asked?.args.message).toBe('Clear the launch log?');
    expect(commandsOf(calls).includes('clear_log')).toBe(answer === 'Ok');
    expect(logText().textContent).toBe(shown);
    expect(messagesShown(calls).filter((m) => m !== 'Clear the launch log?')).toEqual(messages);
  });

  it('a reading that arrives after the log was cleared does not bring the old text back', async () => {
    const reading = deferred<string>();
    recordHost({
      get_log: () => reading.promise,
      'plugin:dialog|message': () => 'Ok',
      clear_log: () => null,
    });
    render(<LogViewer />);
    const user = await openLog();

    await user.click(screen.getByRole('button', { name: 'Clear log' }));
    await settle();
    reading.resolve(LOG);
    await settle();

    expect(logText().textContent).toBe('Log cleared.');
  });
});
