// What the end-to-end tests and the benchmarks both need to run the application as on a desktop:
// an X server of their own and a free local port for its DevTools. Node's own modules only, so
// bench/ imports it too.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

/**
 * Starts Xvfb on a display number it picks itself and gives { child, name } once it is up.
 * `start` spawns it (detached, as the leader of its own process group), so a caller can track it.
 */
export async function startXvfb(start = (command, args, options) => spawn(command, args, { detached: true, ...options })) {
  const child = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  child.stdio[3].destroy();
  return { child, name: `:${number}` };
}

/** A local port nothing listens on at the moment. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
