import { describe, expect, it } from 'vitest';
import { actsAt, firstShown, noteShown } from './buttonSwap';

describe('whether a button acts', () => {
  const swappedAt1000 = noteShown(firstShown('run'), 'start', 1000);

  it.each([
    ['the bar first showed its buttons', firstShown('start'), 0, true],
    ['the set was swapped at the same instant', swappedAt1000, 1000, false],
    ['a double-click after the swap', swappedAt1000, 1150, false],
    ['just inside the pause', swappedAt1000, 1499, false],
    ['the pause is over', swappedAt1000, 1500, true],
    ['long after', swappedAt1000, 60_000, true],
    ['the clock went back a little', swappedAt1000, 999, true],
    ['the clock went back a long way', swappedAt1000, -5_000, true],
  ])('%s', (_case, shown, now, acts) => {
    expect(actsAt(shown, now)).toBe(acts);
  });
});

describe('noting the shown set', () => {
  it('keeps the moment of the swap while the set stays, and notes each new one', () => {
    const started = noteShown(firstShown('start'), 'run', 100);
    expect(noteShown(started, 'run', 900)).toEqual({ set: 'run', swappedAt: 100 });
    expect(noteShown(started, 'start', 900)).toEqual({ set: 'start', swappedAt: 900 });
    expect(noteShown(firstShown('start'), 'start', 900)).toEqual(firstShown('start'));
  });
});
