import { hostIpc, type StateAtQuit } from './ipc';

/**
 * Gives the host, when the application quits, the whole saved state as the page holds it, or null
 * while there is none it may write. The host writes it after every save already on its way, so
 * nothing the window shows is lost with the page; a state the file holds already only when the
 * file has gone. Once asked, the page sends no save of its own.
 */
export function provideStateAtQuit(take: () => StateAtQuit | null): void {
  const ipc = hostIpc();
  if (ipc) ipc.takeStateAtQuit = take;
}
