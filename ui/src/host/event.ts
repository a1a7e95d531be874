import { hostIpc, invoke, type HostEvent } from './ipc';

export type EventHandler<T> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => Promise<void>;

const handlers = new Map<number, EventHandler<unknown>>();
let nextHandlerId = 1;

function dispatch(handlerId: number, event: HostEvent): void {
  handlers.get(handlerId)?.(event);
}

/**
 * Subscribes to a host event. The returned function ends the subscription; calling it again
 * does nothing.
 */
export async function listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const handlerId = nextHandlerId++;
  handlers.set(handlerId, handler as EventHandler<unknown>);
  // Set on every listen: a test may have swapped the global since the last one.
  const ipc = hostIpc();
  if (ipc) ipc.onEvent = dispatch;

  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, handler: handlerId });
  } catch (error) {
    handlers.delete(handlerId);
    throw error;
  }

  let listening = true;
  return async () => {
    if (!listening) return;
    listening = false;
    handlers.delete(handlerId);
    await invoke<null>('plugin:event|unlisten', { event, eventId });
  };
}
