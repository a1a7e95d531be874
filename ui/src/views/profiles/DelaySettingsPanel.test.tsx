import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { recordHost, savedTexts, settle } from '../../store/storeTestHost';
import { DelaySettingsPanel } from './DelaySettingsPanel';
import { profile, resetBetweenTests, seedStore, store } from '../testKit/viewTestKit';

resetBetweenTests();

const slider = (label: string) => screen.getByRole('slider', { name: label }) as HTMLInputElement;
const savedStates = (calls: ReturnType<typeof recordHost>) =>
  savedTexts(calls).map((text) => JSON.parse(text));

function renderPanel(fields: { initial?: number; inter?: number; interProfile?: number } = {}) {
  const calls = recordHost();
  const shown = profile('a', {
    initialDelaySeconds: fields.initial ?? 20,
    interDelaySeconds: fields.inter ?? 5,
  });
  seedStore([shown, profile('b', { initialDelaySeconds: 45, interDelaySeconds: 7 })], {
    interProfileDelaySeconds: fields.interProfile ?? 3,
  });
  const view = render(<DelaySettingsPanel profile={shown} />);
  return { calls, view };
}

describe('the three delays', () => {
  it('show their labels, values and help texts', () => {
    renderPanel({ initial: 20, inter: 65, interProfile: 10 });
    const text = document.body.textContent ?? '';
    for (const part of [
      'Delay between profiles10s',
      'Boot settle delay20s',
      'Delay between programs1m 05s',
      'Applies across all profiles, not just this one — the gap after one profile finishes before the next auto-boots (and between profiles when closing all).',
      'Wait after Windows boots before the first program launches — gives your PC time to settle. 5s to 5min.',
      'Time to wait after each program opens before launching the next one in the sequence.',
    ]) {
      expect(text).toContain(part);
    }
  });

  it.each([
    { label: 'Delay between profiles', min: '1', max: '10', step: '1' },
    { label: 'Boot settle delay', min: '5', max: '300', step: '5' },
    { label: 'Delay between programs', min: '1', max: '300', step: '1' },
  ])('$label moves from $min to $max in steps of $step', ({ label, min, max, step }) => {
    renderPanel();
    expect([slider(label).min, slider(label).max, slider(label).step]).toEqual([min, max, step]);
  });

  it('shows stored values outside the slider range as they are, without storing anything', () => {
    const { calls } = renderPanel({ initial: 1000, inter: 0 });
    expect(document.body.textContent).toContain('Boot settle delay16m 40s');
    expect(document.body.textContent).toContain('Delay between programs0s');
    expect(slider('Boot settle delay').value).toBe('300');
    expect(slider('Delay between programs').value).toBe('1');
    expect(savedTexts(calls)).toEqual([]);
    expect(store().profiles[0]?.initialDelaySeconds).toBe(1000);
  });
});

describe('moving a slider', () => {
  it('stores every step of a drag, and saves the first step at once and the last one after it', async () => {
    const { calls } = renderPanel({ initial: 20 });
    for (const value of ['25', '30', '35', '40']) {
      fireEvent.change(slider('Boot settle delay'), { target: { value } });
      expect(store().profiles[0]?.initialDelaySeconds).toBe(Number(value));
    }
    await settle();
    // The steps between were overtaken while the first save was being written.
    expect(savedStates(calls).map((s) => s.profiles[0].initialDelaySeconds)).toEqual([25, 40]);
  });

  it.each([
    { label: 'Delay between profiles', value: '7', read: () => store().interProfileDelaySeconds },
    {
      label: 'Boot settle delay',
      value: '95',
      read: () => store().profiles[0]?.initialDelaySeconds,
    },
    {
      label: 'Delay between programs',
      value: '12',
      read: () => store().profiles[0]?.interDelaySeconds,
    },
  ])('$label stores the number it is moved to', ({ label, value, read }) => {
    renderPanel();
    fireEvent.change(slider(label), { target: { value } });
    expect(read()).toBe(Number(value));
    // The other profile is never touched.
    expect(store().profiles[1]).toMatchObject({ initialDelaySeconds: 45, interDelaySeconds: 7 });
  });
});

it('follows the profile it is given, while the delay between profiles stays', () => {
  const { view } = renderPanel({ interProfile: 4 });
  const other = store().profiles[1];
  if (!other) throw new Error('no second profile');
  view.rerender(<DelaySettingsPanel profile={other} />);

  expect(document.body.textContent).toContain('Boot settle delay45s');
  expect(document.body.textContent).toContain('Delay between programs7s');
  expect(document.body.textContent).toContain('Delay between profiles4s');
  fireEvent.change(slider('Delay between programs'), { target: { value: '9' } });
  expect(store().profiles.map((p) => p.interDelaySeconds)).toEqual([5, 9]);
});
