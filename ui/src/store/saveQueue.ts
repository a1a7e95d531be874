/**
 * Writes the saved state one write at a time, so that a burst of changes (every keystroke in a
 * large profile) does not queue a write of the whole state for each of them.
 *
 * A save asked for while nothing is being written starts at once, with the state as it is at that
 * moment. A save asked for while a write is under way waits for it; the saves that pile up meanwhile
 * become one write, of the state as it is when that write starts, made as soon as the one before
 * has answered. So the file only ever moves forward, in order, a save waits at most for the write under
 * way, and the newest state is always written: there is no timer that could hold it back when the
 * application quits.
 *
 * Every save's promise settles once a write that holds its change has answered, whether that
 * write succeeded or failed; a failed write is not retried, since the next change writes the
 * whole state again.
 */
export interface SaveQueue {
  save: () => Promise<void>;
  /**
   * Sends nothing more, for good: when the application quits, the host takes the state itself.
   * Saves still waiting, and those asked for later, settle at once.
   */
  close: () => void;
  /**
   * Whether the file holds this text: the last write put it there (or loading found it there) and
   * no write under way may still replace it.
   */
  isWritten: (text: string) => boolean;
  /** The file holds this text already: loading read it as it is. */
  markWritten: (text: string) => void;
}

export function createSaveQueue(
  /** The text to write, taken when a write starts. */
  snapshot: () => string,
  /** Writes the text; its answer, or its failure, ends the write. */
  write: (text: string) => Promise<unknown>,
): SaveQueue {
  let writing = false;
  let closed = false;
  let waiting: Array<() => void> | null = null;
  /** What the file holds, as far as the page knows; null after a write that failed. */
  let onDisk: string | null = null;

  const writeFor = (callers: Array<() => void>) => {
    writing = true;
    let written: Promise<unknown>;
    let text: string | null = null;
    try {
      text = snapshot();
      written = write(text);
    } catch (error) {
      written = Promise.reject(error);
    }
    void written
      .then(
        () => {
          onDisk = text;
        },
        () => {
          onDisk = null;
        },
      )
      .then(() => {
        // The next write starts before any caller goes on, so no caller's new save can slip in
        // beside it.
        const next = waiting;
        waiting = null;
        if (next) writeFor(next);
        else writing = false;
        for (const settle of callers) settle();
      });
  };

  return {
    save: () =>
      new Promise<void>((settle) => {
        if (closed) settle();
        else if (writing) (waiting ??= []).push(settle);
        else writeFor([settle]);
      }),
    close: () => {
      closed = true;
      const left = waiting ?? [];
      waiting = null;
      for (const settle of left) settle();
    },
    isWritten: (text) => !writing && text === onDisk,
    markWritten: (text) => {
      onDisk = text;
    },
  };
}
