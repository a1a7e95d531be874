import { Download, Zap } from 'lucide-react';
import { useLauncherStore } from '../store/launcherStore';
import { APP_VERSION } from './appVersion';

/** The title bar of the page, with the pulsing update button while a newer version is known. */
export function AppHeader() {
  const updateLatest = useLauncherStore((s) => s.updateLatest);
  return (
    <header className="flex items-center gap-2.5 border-b border-rack-700 bg-rack-900 px-4 py-3">
      <Zap size={18} className="text-amber-500" />
      <h1 className="font-display text-sm font-bold uppercase tracking-widest text-rack-500/90">
        Corvel Dezuro
      </h1>
      <span className="text-detail tabular-nums text-rack-700">v{APP_VERSION}</span>
      {updateLatest !== null && (
        <button
          type="button"
          className="ml-auto flex animate-pulse items-center gap-1.5 rounded border border-amber-500/40 bg-amber-500/10 px-2.5 py-1 text-xs font-semibold uppercase tracking-wider text-amber-400 transition-colors hover:bg-amber-500/20"
          onClick={() => useLauncherStore.setState({ updateAsk: true })}
        >
          <Download size={14} />
          Update available
        </button>
      )}
    </header>
  );
}
