import { TriangleAlert } from 'lucide-react';
import { useLauncherStore } from '../store/launcherStore';

/**
 * Says, for as long as saves fail, that what the window shows is not on disk; it goes away with
 * the first save that succeeds.
 */
export function SaveFailureNotice() {
  const failure = useLauncherStore((s) => s.saveFailure);
  if (!failure) return null;
  return (
    <section
      role="alert"
      className="mx-3 mt-3 flex items-start gap-2 rounded border border-red-400/40 bg-red-400/10 px-3 py-2 text-sm"
    >
      <TriangleAlert size={16} className="mt-0.5 shrink-0 text-red-400" aria-hidden />
      <div className="min-w-0 space-y-0.5">
        <p className="font-semibold text-red-400">Your changes could not be saved.</p>
        <p className="break-words font-mono text-help text-rack-500">{failure.reason}</p>
        {failure.path !== null && (
          <p className="break-words font-mono text-help text-rack-500">File: {failure.path}</p>
        )}
        <p className="text-help text-rack-500">
          They stay in this window, and every change tries to save them again.
        </p>
      </div>
    </section>
  );
}
