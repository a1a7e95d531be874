import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  ask,
  clearMocks,
  emitHostEvent,
  invoke,
  listen,
  mockHost,
  mockListenerCount,
  onCloseRequested,
  onDragDropEvent,
  takeEarlyCall,
  type DragDropEvent,
} from './index';

type Call = [string, Record<string, unknown>];

function recordingHost(answer: (cmd: string) => unknown = () => null): Call[] {
  const calls: Call[] = [];
  mockHost((cmd, args) => {
    calls.push([cmd, args]);
    return answer(cmd);
  });
  return calls;
}

afterEach(() => {
  clearMocks();
  delete window.__EARLY_CALLS__;
});

describe('invoke', () => {
  it('passes the command and its arguments and resolves with the answer', async () => {
    const calls = recordingHost(() => 4242);
    await expect(invoke<number>('launch_program', { label: 'a' })).resolves.toBe(4242);
    expect(calls).toEqual([['launch_program', { label: 'a' }]]);
  });

  it.each([
    [
      'a thrown text',
      () => {
        throw 'program not found';
      },
      'program not found',
    ],
    [
      'a thrown error',
      () => {
        throw new Error('access denied');
      },
      'access denied',
    ],
    ['a rejected promise', () => Promise.reject('Command x not found'), 'Command x not found'],
  ])('rejects with the error text for %s', async (_name, handler, text) => {
    mockHost(handler);
    await expect(invoke('anything')).rejects.toBe(text);
  });

  it('rejects with a text when no host is installed', async () => {
    await expect(invoke('anything')).rejects.toBe('The host bridge is not available');
  });
});

/** Runs the page document's own inline script, as the web view does before the page's script. */
function runDocumentScript() {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const html = readFileSync(path.join(here, '../../index.html'), 'utf8');
  const script = /<script>([\s\S]*?)<\/script>/.exec(html)?.[1];
  if (!script) throw new Error('index.html has no inline script');
  new Function(script)();
}

describe('the early saved-state request', () => {
  it('is made by the document and answered once, to the first taker', async () => {
    const calls = recordingHost((cmd) => (cmd === 'load_state' ? '{"profiles":[]}' : null));
    runDocumentScript();
    expect(calls).toEqual([['load_state', {}]]);
    await expect(takeEarlyCall<string>('load_state')).resolves.toBe('{"profiles":[]}');
    expect(takeEarlyCall('load_state')).toBeUndefined();
  });

  it('fails with the error text when the host could not read the state', async () => {
    mockHost(() => Promise.reject('Could not read saved state: access denied'));
    runDocumentScript();
    await expect(takeEarlyCall('load_state')).rejects.toBe(
      'Could not read saved state: access denied',
    );
  });

  it('is not made without a host, and nothing is waiting then', () => {
    runDocumentScript();
    expect(window.__EARLY_CALLS__).toBeUndefined();
    expect(takeEarlyCall('load_state')).toBeUndefined();
  });
});

describe('listen', () => {
  it('delivers events until unlistened, and unlisten is idempotent', async () => {
    recordingHost();
    const seen: unknown[] = [];
    const unlisten = await listen<string>('tray-run-requested', (e) => seen.push(e.payload));
    emitHostEvent('tray-run-requested', 'first');
    emitHostEvent('other-event', 'ignored');
    await unlisten();
    await unlisten();
    emitHostEvent('tray-run-requested', 'second');
    expect(seen).toEqual(['first']);
    expect(mockListenerCount('tray-run-requested')).toBe(0);
  });

  it('gives each listener its own handler number', async () => {
    recordingHost();
    const a: unknown[] = [];
    const b: unknown[] = [];
    const unlistenA = await listen('e', (e) => a.push(e.payload));
    await listen('e', (e) => b.push(e.payload));
    await unlistenA();
    emitHostEvent('e', 1);
    expect(a).toEqual([]);
    expect(b).toEqual([1]);
  });

  it('rejects with the host text when the subscription is refused', async () => {
    window.__HOST_IPC__ = {
      invoke: () => Promise.reject('Command plugin:event|listen not allowed by ACL'),
    };
    await expect(listen('e', () => {})).rejects.toBe(
      'Command plugin:event|listen not allowed by ACL',
    );
  });
});

describe('onCloseRequested', () => {
  it('closes the window when the handler does not prevent it', async () => {
    const calls = recordingHost();
    let handled = false;
    await onCloseRequested(() => {
      handled = true;
    });
    emitHostEvent('host://close-requested');
    await vi.waitFor(() =>
      expect(calls).toContainEqual(['plugin:window|close', { label: 'main' }]),
    );
    expect(handled).toBe(true);
  });

  it('leaves the window open when the handler prevents it, even after awaiting', async () => {
    const calls = recordingHost(() => 'Ok');
    let finished = false;
    await onCloseRequested(async (event) => {
      event.preventDefault();
      await ask('Stop the run?');
      finished = true;
    });
    emitHostEvent('host://close-requested');
    await vi.waitFor(() => expect(finished).toBe(true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls.map(([cmd]) => cmd)).toEqual(['plugin:dialog|message']);
  });
});

describe('ask', () => {
  it.each([
    ['Ok', true],
    ['Cancel', false],
  ])('answers %s as %s and offers OK and Cancel', async (answer, expected) => {
    const calls = recordingHost(() => answer);
    await expect(ask('Delete profile?')).resolves.toBe(expected);
    expect(calls[0]).toEqual([
      'plugin:dialog|message',
      { message: 'Delete profile?', buttons: 'OkCancel' },
    ]);
  });
});

describe('onDragDropEvent', () => {
  it('turns the four host events into typed events and unlistens all of them', async () => {
    recordingHost();
    const seen: DragDropEvent[] = [];
    const unlisten = await onDragDropEvent((e) => seen.push(e));
    emitHostEvent('host://drag-enter', { paths: ['C:\\a.exe'], position: { x: 1, y: 2 } });
    emitHostEvent('host://drag-over', { position: { x: 3, y: 4 } });
    emitHostEvent('host://drag-drop', { paths: ['C:\\a.exe'], position: { x: 5, y: 6 } });
    emitHostEvent('host://drag-leave', null);
    expect(seen).toEqual([
      { type: 'enter', paths: ['C:\\a.exe'], position: { x: 1, y: 2 } },
      { type: 'over', position: { x: 3, y: 4 } },
      { type: 'drop', paths: ['C:\\a.exe'], position: { x: 5, y: 6 } },
      { type: 'leave' },
    ]);
    await unlisten();
    for (const name of ['enter', 'over', 'drop', 'leave']) {
      expect(mockListenerCount(`host://drag-${name}`)).toBe(0);
    }
  });
});
