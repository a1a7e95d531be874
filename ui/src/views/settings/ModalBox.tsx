import { X } from 'lucide-react';
import { useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { keepFocusOnOverlay, useFocusTrap } from './focusTrap';

interface ModalBoxProps {
  title: string;
  onClose: () => void;
  /** Size and layout of the box itself. */
  className: string;
  /** Header buttons shown before the close button. */
  actions?: ReactNode;
  children: ReactNode;
}

/**
 * A box over the whole window. It closes only by its close button: neither Escape nor a press on
 * the overlay closes it, so a stray key or click never loses what it shows.
 */
export function ModalBox({ title, onClose, className, actions, children }: ModalBoxProps) {
  const titleId = useId();
  const boxRef = useRef<HTMLDivElement>(null);
  useFocusTrap(boxRef);

  return createPortal(
    <div
      className="fixed inset-0 z-dialog flex items-center justify-center bg-black/60 p-6"
      onMouseDown={keepFocusOnOverlay}
    >
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={`panel w-full outline-none ${className}`}
      >
        <div className="flex items-center justify-between border-b border-rack-700 px-4 py-3">
          <h2 id={titleId} className="panel-title text-xs">
            {title}
          </h2>
          <div className="flex items-center gap-3">
            {actions}
            <button
              type="button"
              title="Close"
              onClick={onClose}
              className="text-rack-600 transition-colors hover:text-amber-400"
            >
              <X size={16} aria-hidden />
            </button>
          </div>
        </div>
        {children}
      </div>
    </div>,
    document.body,
  );
}
