import { afterEach, describe, expect, it, vi } from 'vitest';
import { createSaveQueue } from './saveQueue';
import { settle, settlesNow } from './storeTestHost';

/** A writer whose writes answer only when the test says so, and a state the test changes. */
function harness() {
  let state = 'v0';
  const writes: Array<{ text: string; answer: () => void; fail: () => void }> = [];
  const queue = createSaveQueue(
    () => state,
    (text) =>
      new Promise<void>((answer, fail) => {
        writes.push({ text, answer: () => answer(), fail: () => fail('disk full') });
      }),
  );
  const settled: string[] = [];
  const save = (name: string) =>
    queue.save().then(() => {
      settled.push(name);
    });
  return {
    queue,
    writes,
    settled,
    save,
    set: (next: string) => {
      state = next;
    },
    written: () => writes.map((write) => write.text),
  };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('createSaveQueue', () => {
  it('writes the state of the moment at once when nothing is being written', async () => {
    const h = harness();
    h.set('v1');
    void h.save('first');
    expect(h.written()).toEqual(['v1']);
    h.writes[0]?.answer();
    await settle();
    expect(h.settled).toEqual(['first']);
  });

  it('writes only the newest of the saves asked for during a write, once that write has answered', async () => {
    const h = harness();
    h.set('v1');
    void h.save('first');
    for (const [name, state] of [
      ['second', 'v2'],
      ['third', 'v3'],
      ['fourth', 'v4'],
    ] as const) {
      h.set(state);
      void h.save(name);
    }
    await settle();
    expect(h.written()).toEqual(['v1']);

    h.writes[0]?.answer();
    await settle();
    expect(h.written()).toEqual(['v1', 'v4']);
    // Only the first caller's change is on disk so far.
    expect(h.settled).toEqual(['first']);

    h.writes[1]?.answer();
    await settle();
    expect(h.settled).toEqual(['first', 'second', 'third', 'fourth']);
  });

  it('takes the state when the waiting write starts, so a change made meanwhile goes with it', async () => {
    const h = harness();
    void h.save('first');
    h.set('v1');
    void h.save('second');
    h.set('v2'); // changed again, its own save still to come
    h.writes[0]?.answer();
    await settle();
    expect(h.written()).toEqual(['v0', 'v2']);
  });

  it('never has two writes under way, even when a caller saves again as its save settles', async () => {
    const h = harness();
    void h.queue.save().then(() => {
      h.settled.push('first');
      h.set('v-after-first');
      void h.save('after first');
    });
    h.set('v1');
    void h.save('second');
    h.writes[0]?.answer();
    await settle();
    // The waiting save started before the first caller went on; the caller's new save waits.
    expect(h.written()).toEqual(['v0', 'v1']);
    h.writes[1]?.answer();
    await settle();
    expect(h.written()).toEqual(['v0', 'v1', 'v-after-first']);
    h.writes[2]?.answer();
    await settle();
    expect(h.settled).toEqual(['first', 'second', 'after first']);
  });

  it('settles the callers of a failed write and goes on with the next one', async () => {
    const h = harness();
    void h.save('first');
    h.set('v1');
    void h.save('second');
    h.writes[0]?.fail();
    await settle();
    expect(h.settled).toEqual(['first']);
    expect(h.written()).toEqual(['v0', 'v1']);
    h.writes[1]?.answer();
    await settle();
    expect(h.settled).toEqual(['first', 'second']);
  });

  it('goes on when the state cannot be turned into text', async () => {
    let broken = true;
    const written: string[] = [];
    const queue = createSaveQueue(
      () => {
        if (broken) throw new TypeError('cyclic');
        return 'fine';
      },
      async (text) => {
        written.push(text);
      },
    );
    expect(await settlesNow(queue.save())).toBe(true);
    broken = false;
    expect(await settlesNow(queue.save())).toBe(true);
    expect(written).toEqual(['fine']);
  });

  it('sends nothing once closed, and settles the saves still waiting and those asked for later', async () => {
    const h = harness();
    void h.save('first');
    h.set('v1');
    void h.save('waiting');
    h.queue.close();
    await settle();
    expect(h.settled).toEqual(['waiting']);
    void h.save('after');
    h.writes[0]?.answer();
    await settle();
    expect(h.written()).toEqual(['v0']);
    expect(h.settled).toEqual(['waiting', 'after', 'first']);
  });

  it('needs no timer to write the newest state: it goes out as soon as the write before answers', async () => {
    vi.useFakeTimers();
    const h = harness();
    void h.save('first');
    h.set('v1');
    void h.save('second');
    h.writes[0]?.answer();
    await settle();
    expect(h.written()).toEqual(['v0', 'v1']);
  });

  // Quit writes only a state that the file does not hold already.
  it('knows the text on disk: the one loading found, then each written, none after a failure', async () => {
    const h = harness();
    h.queue.markWritten('loaded');
    expect(h.queue.isWritten('loaded')).toBe(true);
    void h.save('first');
    expect(h.queue.isWritten('v0')).toBe(false);
    // The write under way replaces it, unless it fails.
    expect(h.queue.isWritten('loaded')).toBe(false);
    h.writes[0]?.answer();
    await settle();
    expect(h.queue.isWritten('v0')).toBe(true);
    expect(h.queue.isWritten('loaded')).toBe(false);
    h.set('v1');
    void h.save('second');
    h.writes[1]?.fail();
    await settle();
    expect(h.queue.isWritten('v1')).toBe(false);
    expect(h.queue.isWritten('v0')).toBe(false);
  });
});
