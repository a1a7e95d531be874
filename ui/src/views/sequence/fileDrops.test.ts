import { afterEach, beforeEach, expect, it } from 'vitest';
import { clearMocks, emitHostEvent, mockHost, mockListenerCount } from '../../host';
import { watchFileDrops } from './fileDrops';
import { flush } from '../testKit/pendingHost';

const EVENTS = ['host://drag-enter', 'host://drag-over', 'host://drag-drop', 'host://drag-leave'];
let seen: string[];
const handlers = {
  onDragging: (dragging: boolean) => seen.push(dragging ? 'dragging' : 'not dragging'),
  onDrop: (paths: string[]) => seen.push(`drop ${paths.join(' ')}`),
};

beforeEach(() => {
  mockHost(() => null);
  seen = [];
});
afterEach(() => clearMocks());

it('follows a file drag over the window to its drop or its leaving', async () => {
  const stop = watchFileDrops(handlers);
  await flush();
  emitHostEvent('host://drag-enter', { paths: ['/a.exe'], position: { x: 1, y: 2 } });
  emitHostEvent('host://drag-over', { position: { x: 3, y: 4 } });
  emitHostEvent('host://drag-drop', { paths: ['/a.exe', '/b.exe'], position: { x: 3, y: 4 } });
  emitHostEvent('host://drag-enter', { paths: ['/c.exe'] });
  emitHostEvent('host://drag-leave');
  expect(seen).toEqual([
    'dragging',
    'dragging',
    'not dragging',
    'drop /a.exe /b.exe',
    'dragging',
    'not dragging',
  ]);
  stop();
});

it('releases the subscription when the watch ends, also before it was complete', async () => {
  const early = watchFileDrops(handlers);
  early();
  await flush();
  expect(EVENTS.map(mockListenerCount)).toEqual([0, 0, 0, 0]);

  const stop = watchFileDrops(handlers);
  await flush();
  expect(EVENTS.map(mockListenerCount)).toEqual([1, 1, 1, 1]);
  stop();
  await flush();
  expect(EVENTS.map(mockListenerCount)).toEqual([0, 0, 0, 0]);
  emitHostEvent('host://drag-enter', { paths: ['/a.exe'] });
  expect(seen).toEqual([]);
});
