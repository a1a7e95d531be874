import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it } from 'vitest';
import { LoadingView } from './LoadingView';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => document.body.replaceChildren());

it('shows only the centred loading text, without any button', () => {
  const container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(<LoadingView />));

  const view = container.firstElementChild as HTMLElement;
  expect(view.textContent).toBe('Loading…');
  expect(view.className.split(' ')).toEqual(
    expect.arrayContaining([
      'h-full',
      'items-center',
      'justify-center',
      'bg-rack-950',
      'text-rack-600',
    ]),
  );
  expect(container.querySelector('button')).toBeNull();
  act(() => root.unmount());
});
