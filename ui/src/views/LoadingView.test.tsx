import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { LoadingView } from './LoadingView';
import { paintedColour, tokenColour, withPageStyleSheet } from './testKit/lookTestKit';

afterEach(cleanup);
withPageStyleSheet();

it('shows only the loading text, without any button', () => {
  const { container } = render(<LoadingView />);
  expect(container.textContent).toBe('Loading…');
  expect(screen.queryAllByRole('button')).toEqual([]);
});

it('draws the text in rack-600 on the page background, centred in the whole window', () => {
  render(<LoadingView />);
  const view = screen.getByText('Loading…');
  const style = getComputedStyle(view);
  expect({
    text: paintedColour(view),
    background: paintedColour(view, 'background-color'),
    height: style.height,
    layout: [style.display, style.alignItems, style.justifyContent],
  }).toEqual({
    text: tokenColour('rack-600'),
    background: tokenColour('rack-950'),
    height: '100%',
    layout: ['flex', 'center', 'center'],
  });
});
