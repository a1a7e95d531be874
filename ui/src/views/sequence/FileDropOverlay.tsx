import { CloudUpload } from 'lucide-react';

export function FileDropOverlay() {
  return (
    <div className="pointer-events-none absolute inset-0 z-overlay flex flex-col items-center justify-center gap-2 rounded-md border-2 border-dashed border-amber-500 bg-rack-950/90">
      <CloudUpload size={20} className="text-amber-400" aria-hidden />
      <span className="font-display text-sm font-semibold uppercase tracking-wide text-amber-400">
        Drop to add to sequence
      </span>
    </div>
  );
}
