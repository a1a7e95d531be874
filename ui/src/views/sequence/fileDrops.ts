import { onDragDropEvent, type UnlistenFn } from '../../host';

export interface FileDropHandlers {
  /** Files from outside are being dragged over the window (true), or no longer are (false). */
  onDragging: (dragging: boolean) => void;
  onDrop: (paths: string[]) => void;
}

/** Follows files dragged over and dropped onto the window; the result ends the watch. */
export function watchFileDrops(handlers: FileDropHandlers): () => void {
  let watching = true;
  let unlisten: UnlistenFn | null = null;

  onDragDropEvent((event) => {
    if (!watching) return;
    if (event.type === 'enter' || event.type === 'over') {
      handlers.onDragging(true);
      return;
    }
    handlers.onDragging(false);
    if (event.type === 'drop') handlers.onDrop(event.paths);
  }).then(
    (stopListening) => {
      // The watch may have ended before the subscription was made.
      if (watching) unlisten = stopListening;
      else stopListening().catch(() => undefined);
    },
    () => undefined,
  );

  return () => {
    watching = false;
    unlisten?.().catch(() => undefined);
  };
}
