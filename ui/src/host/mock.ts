import type { HostIpc } from './ipc';

/** Answers the page's own and framework commands in tests; throw (or reject) to fail a call. */
export type MockHandler = (cmd: string, args: Record<string, unknown>) => unknown;

interface Registration {
  event: string;
  handler: number;
  eventId: number;
}

let registrations: Registration[] = [];
let nextEventId = 1;

/**
 * Installs a fake host. Event subscriptions are kept by the fake itself so that
 * `emitHostEvent` reaches them; every other command goes to `handler`.
 */
export function mockHost(handler: MockHandler): void {
  registrations = [];
  const ipc: HostIpc = {
    invoke: async (cmd, args) => {
      if (cmd === 'plugin:event|listen') {
        const eventId = nextEventId++;
        registrations.push({ event: String(args.event), handler: Number(args.handler), eventId });
        return eventId;
      }
      if (cmd === 'plugin:event|unlisten') {
        registrations = registrations.filter(
          (r) => !(r.event === args.event && r.eventId === args.eventId),
        );
        return null;
      }
      return handler(cmd, args);
    },
  };
  window.__HOST_IPC__ = ipc;
}

/** Delivers an event, as the host would, to every listener subscribed to it right now. */
export function emitHostEvent(event: string, payload: unknown = null): void {
  const ipc = window.__HOST_IPC__;
  for (const r of registrations.filter((r) => r.event === event)) {
    ipc?.onEvent?.(r.handler, { event, id: r.eventId, payload });
  }
}

/** How many listeners the fake host holds for an event. */
export function mockListenerCount(event: string): number {
  return registrations.filter((r) => r.event === event).length;
}

export function clearMocks(): void {
  registrations = [];
  delete window.__HOST_IPC__;
}
