import { listen, type UnlistenFn } from './event';

export interface DropPosition {
  x: number;
  y: number;
}

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: DropPosition }
  | { type: 'over'; position: DropPosition }
  | { type: 'drop'; paths: string[]; position: DropPosition }
  | { type: 'leave' };

interface DragPayload {
  paths?: string[];
  position?: DropPosition;
}

const ORIGIN: DropPosition = { x: 0, y: 0 };

/** Reports files dragged over and dropped onto the window, as one stream of typed events. */
export async function onDragDropEvent(
  handler: (event: DragDropEvent) => void,
): Promise<UnlistenFn> {
  const unlisteners: UnlistenFn[] = [];
  const unlistenAll: UnlistenFn = async () => {
    await Promise.all(unlisteners.map((unlisten) => unlisten()));
  };
  const subscriptions: Array<() => Promise<UnlistenFn>> = [
    () =>
      listen<DragPayload>('host://drag-enter', ({ payload }) =>
        handler({
          type: 'enter',
          paths: payload?.paths ?? [],
          position: payload?.position ?? ORIGIN,
        }),
      ),
    () =>
      listen<DragPayload>('host://drag-over', ({ payload }) =>
        handler({ type: 'over', position: payload?.position ?? ORIGIN }),
      ),
    () =>
      listen<DragPayload>('host://drag-drop', ({ payload }) =>
        handler({
          type: 'drop',
          paths: payload?.paths ?? [],
          position: payload?.position ?? ORIGIN,
        }),
      ),
    () => listen<null>('host://drag-leave', () => handler({ type: 'leave' })),
  ];
  try {
    for (const subscribe of subscriptions) unlisteners.push(await subscribe());
  } catch (error) {
    // Half a subscription would leave the host sending events nobody removes.
    await unlistenAll().catch(() => {});
    throw error;
  }
  return unlistenAll;
}
