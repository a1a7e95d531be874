import { message } from '../host';

/** Shows a message box without waiting for it to be closed; a box that cannot be shown is let go. */
export function showMessage(text: string): void {
  message(text).catch(() => undefined);
}
