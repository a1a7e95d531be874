import { useEffect, type RefObject } from 'react';

const FOCUSABLE = [
  'button:not([disabled])',
  'a[href]',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/**
 * While the box is shown, keeps the keyboard focus inside it: focus moves in when it opens (to
 * `initialRef`, else the box itself), Tab and Shift+Tab wrap around its controls, and the focus
 * goes back where it was when the box goes.
 */
export function useFocusTrap(
  boxRef: RefObject<HTMLElement | null>,
  initialRef?: RefObject<HTMLElement | null>,
): void {
  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const before = document.activeElement;
    (initialRef?.current ?? box).focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Tab') return;
      const controls = [...box.querySelectorAll<HTMLElement>(FOCUSABLE)];
      const first = controls[0];
      const last = controls[controls.length - 1];
      const active = document.activeElement;
      const outside = !box.contains(active);
      if (!first || !last) {
        event.preventDefault();
        box.focus();
      } else if (event.shiftKey && (outside || active === first || active === box)) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (outside || active === last)) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      if (before instanceof HTMLElement) before.focus();
    };
  }, [boxRef, initialRef]);
}

/** A press on an overlay must not take the focus out of the box it holds. */
export function keepFocusOnOverlay(event: {
  target: unknown;
  currentTarget: unknown;
  preventDefault(): void;
}): void {
  if (event.target === event.currentTarget) event.preventDefault();
}
