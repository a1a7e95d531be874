import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { LucideIcon } from 'lucide-react';
import postcss from 'postcss';
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import tailwindcss from 'tailwindcss';
import { afterAll, beforeAll } from 'vitest';
import tailwindConfig from '../../../tailwind.config';

// What a view draws, read the way the eye reads a screenshot: the colour an element is painted in
// under the page's own style sheet, and which picture of the icon set an icon shows. Tests name
// colours by the theme's tokens, never by the classes that produce them.

const source = (relative: string) =>
  readFileSync(fileURLToPath(new URL(relative, import.meta.url)), 'utf8');

async function buildPageStyleSheet(): Promise<string> {
  // The fonts are left out: they take part in no colour and would only slow the build down.
  const entry =
    source('../../styles/theme.css') +
    source('../../styles/index.css').replace(/^@import .*$/gm, '');
  // The page's sources, as the page's build reads them for the classes they use.
  const pageSources = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
  const content = [path.join(pageSources, '**', '*.{ts,tsx}')];
  const built = await postcss([tailwindcss({ ...tailwindConfig, content })]).process(entry, {
    from: undefined,
  });
  // jsdom's parser refuses custom properties left empty (the utility defaults for filters and
  // touch actions); none of them takes part in a colour.
  built.root.walkDecls((declaration) => {
    if (declaration.value.trim() === '') declaration.remove();
  });
  return built.root.toString();
}

let pageStyleSheet: Promise<string> | undefined;

/** Puts the page's style sheet, built from the views as the page's build does, into the document. */
export function withPageStyleSheet(): void {
  const style = document.createElement('style');
  beforeAll(async () => {
    pageStyleSheet ??= buildPageStyleSheet();
    style.textContent = await pageStyleSheet;
    document.head.append(style);
  });
  afterAll(() => style.remove());
}

/** A custom property as the element inherits it: its own value, else its nearest ancestor's. */
function inherited(element: Element, name: string): string {
  for (let node: Element | null = element; node; node = node.parentElement) {
    const value = getComputedStyle(node).getPropertyValue(name).trim();
    if (value !== '') return value;
  }
  return '';
}

const INNERMOST_VAR = /var\(\s*(--[\w-]+)\s*(?:,([^()]*))?\)/;
const RGB = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)\s*(?:[/,]\s*([\d.]+%?)\s*)?\)$/;

/** The element's computed value of `property`, with every custom property filled in. */
function resolved(element: Element, property: string): string {
  let value = getComputedStyle(element).getPropertyValue(property).trim();
  for (let match = INNERMOST_VAR.exec(value); match; match = INNERMOST_VAR.exec(value)) {
    const [whole, name = '', fallback = ''] = match;
    value = value.replace(whole, inherited(element, name) || fallback.trim());
  }
  return value;
}

/**
 * The colour the element is painted in for `property`, as red, green and blue channels ("95 252
 * 174"), followed by " / alpha" when it is not opaque.
 */
export function paintedColour(
  element: Element,
  property: 'color' | 'background-color' = 'color',
): string {
  const value = resolved(element, property);
  if (value.toLowerCase() === 'currentcolor') return paintedColour(element, 'color');
  const channels = RGB.exec(value);
  if (!channels) return value;
  const [, red, green, blue, alpha = '1'] = channels;
  const opacity = alpha.endsWith('%') ? Number(alpha.slice(0, -1)) / 100 : Number(alpha);
  return `${red} ${green} ${blue}${opacity === 1 ? '' : ` / ${opacity}`}`;
}

/** The fixed red of failures, the same in both themes. */
const FIXED = { 'red-400': '248 113 113' } as const;

/** A colour token's channels in the theme in force ("phos-400"), or the fixed red ("red-400"). */
export function tokenColour(token: string): string {
  if (token in FIXED) return FIXED[token as keyof typeof FIXED];
  const value = getComputedStyle(document.documentElement).getPropertyValue(`--${token}`).trim();
  if (value === '') throw new Error(`no colour token ${token}`);
  return value;
}

/** The shadows the element casts, each as written ("inset 0 1px 0 0 rgb(…)"); none drawn left out. */
export function shadowsOf(element: Element): string[] {
  const shadows: string[] = [];
  let depth = 0;
  let current = '';
  for (const char of resolved(element, 'box-shadow')) {
    if (char === ',' && depth === 0) {
      shadows.push(current.trim());
      current = '';
      continue;
    }
    if (char === '(') depth++;
    if (char === ')') depth--;
    current += char;
  }
  shadows.push(current.trim());
  // Utilities fill unused shadow slots with a transparent one.
  return shadows.filter((shadow) => shadow !== '' && shadow !== 'none' && !/#0000$/.test(shadow));
}

/** Whether the element casts a shadow around itself, such as the glow of a lit light. */
export function glows(element: Element): boolean {
  return shadowsOf(element).length > 0;
}

function shapesOf(markup: string): string | undefined {
  const template = document.createElement('template');
  template.innerHTML = markup;
  return template.content.querySelector('svg')?.innerHTML;
}

/** Whether the element is, or holds, an icon that draws the same picture as `Icon`. */
export function drawsIcon(element: Element, Icon: LucideIcon): boolean {
  const wanted = shapesOf(renderToStaticMarkup(createElement(Icon)));
  const icons = element.matches('svg') ? [element] : [...element.querySelectorAll('svg')];
  return icons.some((icon) => icon.innerHTML === wanted);
}
