import { listen, type UnlistenFn } from './event';
import { invoke, type HostEvent } from './ipc';

export const CLOSE_REQUESTED_EVENT = 'host://close-requested';

export interface CloseRequestedEvent extends HostEvent<null> {
  preventDefault(): void;
  isPreventDefault(): boolean;
}

/**
 * Handles the user's request to close the window. While a handler is listening the host leaves
 * the window alone; when the handler does not prevent the close, the window is closed here.
 */
export function onCloseRequested(
  handler: (event: CloseRequestedEvent) => void | Promise<void>,
): Promise<UnlistenFn> {
  return listen<null>(CLOSE_REQUESTED_EVENT, async (hostEvent) => {
    let prevented = false;
    const event: CloseRequestedEvent = {
      ...hostEvent,
      preventDefault: () => {
        prevented = true;
      },
      isPreventDefault: () => prevented,
    };
    await handler(event);
    if (!prevented) await closeWindow();
  });
}

export function closeWindow(): Promise<null> {
  return invoke<null>('plugin:window|close', { label: 'main' });
}

export function hideWindow(): Promise<null> {
  return invoke<null>('plugin:window|hide', { label: 'main' });
}

export function showWindow(): Promise<null> {
  return invoke<null>('plugin:window|show', { label: 'main' });
}

export function focusWindow(): Promise<null> {
  return invoke<null>('plugin:window|set_focus', { label: 'main' });
}
