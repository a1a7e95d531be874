import { Download } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useLauncherStore } from '../../store/launcherStore';
import { keepFocusOnOverlay, useFocusTrap } from './focusTrap';
import { acceptUpdate, closeUpdatePrompt } from './updatePromptActions';

/** Offers the download page while the store asks for it (the header's "Update available"). */
export function UpdatePrompt() {
  const updateAsk = useLauncherStore((s) => s.updateAsk);
  const updateLatest = useLauncherStore((s) => s.updateLatest);
  if (!updateAsk) return null;
  return <UpdatePromptBox latest={updateLatest} />;
}

function UpdatePromptBox({ latest }: { latest: string | null }) {
  const boxRef = useRef<HTMLDivElement>(null);
  const yesRef = useRef<HTMLButtonElement>(null);
  useFocusTrap(boxRef, yesRef);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeUpdatePrompt();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  return (
    <div
      className="fixed inset-0 z-prompt flex items-center justify-center bg-black/60 p-6"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) closeUpdatePrompt();
        keepFocusOnOverlay(event);
      }}
    >
      <div
        ref={boxRef}
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="upd-title"
        tabIndex={-1}
        className="panel panel-raised w-full max-w-sm p-5 outline-none"
      >
        <h2
          id="upd-title"
          className="mb-2 flex items-center gap-2 font-display text-sm font-bold uppercase tracking-wide text-rack-500"
        >
          <Download size={16} aria-hidden className="text-amber-500" />
          Update available
        </h2>
        <p className="text-prompt leading-relaxed text-rack-500">
          Do you want to update to the latest version{latest ? ` (${latest})` : ''}? Yes opens the
          download page in your web browser.
        </p>
        <div className="mt-5 flex justify-end gap-2">
          <button type="button" onClick={closeUpdatePrompt} className="btn-outline-amber">
            No
          </button>
          <button type="button" ref={yesRef} onClick={acceptUpdate} className="btn-amber">
            Yes
          </button>
        </div>
      </div>
    </div>
  );
}
