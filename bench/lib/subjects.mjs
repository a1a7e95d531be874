// The two programs every figure compares: the application with its full page, and the bare web
// view that stands for what any Qt WebEngine application costs.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

const onlyProgram = (label, programPath) => ({
  id: `bench-${label}`,
  label,
  path: programPath,
  args: '',
  cwd: '',
  runAsAdmin: false,
});

/** A saved state with one profile holding the given programs. Pings are off: no outside traffic. */
export function savedStateWith(programs) {
  return {
    profiles: [
      {
        id: 'bench-profile',
        name: 'Bench',
        initialDelaySeconds: 20,
        interDelaySeconds: 5,
        autoBoot: false,
        programs,
      },
    ],
    activeProfileId: 'bench-profile',
    autostartEnabled: false,
    autostartMethod: 'registry',
    interProfileDelaySeconds: 3,
    theme: 'phoenix',
    installId: 'bench',
    usageStatsEnabled: false,
  };
}

/** A small, everyday profile: the run control bar shows once it is loaded. */
export const everydayState = savedStateWith([
  onlyProgram('Editor', '/bin/cat'),
  onlyProgram('Clock', '/bin/sleep'),
  onlyProgram('Shell', '/bin/sh'),
]);

export const application = {
  name: 'application',
  executable: process.env.CORVEL_APP ?? path.join(repoRoot, 'build/bin/corvel-dezuro'),
  savedState: everydayState,
  fullPage: {
    what: 'the full page (its saved state loaded, the run control bar shown)',
    script: `[...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Run sequence')`,
  },
  /** One bridge round trip, as a page expression: a cheap command that touches the host. */
  roundTrip: `window.__HOST_IPC__.invoke('path_exists', { path: '/bin/sh' })`,
};

export const bareWebView = {
  name: 'bare web view',
  executable: process.env.CORVEL_BARE_WEBVIEW ?? path.join(repoRoot, 'build/bench/bare-webview'),
  savedState: null,
  fullPage: {
    what: 'its page with the channel up',
    script: `document.readyState === 'complete' && typeof window.echo === 'function'`,
  },
  // The same text as the application's call carries, echoed back.
  roundTrip: `window.echo(JSON.stringify({ path: '/bin/sh' }))`,
};
