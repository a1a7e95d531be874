import { TriangleAlert } from 'lucide-react';
import { LogViewer } from './settings/LogViewer';
import { ProfileTransferLinks } from './settings/ProfileTransferLinks';

/** The failure's own words, whatever was thrown: even reading them must not fail again. */
export function failureText(failure: unknown): string {
  try {
    if (failure instanceof Error) return failure.message;
    if (typeof failure === 'string') return failure;
  } catch {
    // A hostile object may throw from its very properties.
  }
  return 'unknown error';
}

/** What the window shows instead of the page when drawing it failed, with the ways out. */
export function RenderFailureView({ failure }: { failure: unknown }) {
  return (
    <div className="flex h-full items-center justify-center bg-rack-950 p-6">
      <section role="alert" className="panel w-full max-w-md space-y-3 p-5">
        <h1 className="panel-title flex items-center gap-2 text-sm">
          <TriangleAlert size={16} className="text-red-400" aria-hidden />
          The window could not be drawn
        </h1>
        <p className="text-sm leading-relaxed text-rack-500">
          Something in your profiles cannot be shown. Nothing was deleted: export your profiles to
          keep a copy, import a file that works, or read the launch log.
        </p>
        <p className="break-words font-mono text-help text-rack-600">
          Reason: {failureText(failure)}
        </p>
        <div className="flex items-center justify-between gap-3 border-t border-rack-700 pt-3">
          <ProfileTransferLinks />
          <LogViewer />
        </div>
      </section>
    </div>
  );
}
