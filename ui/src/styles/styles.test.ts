import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import postcss from 'postcss';
import tailwindcss from 'tailwindcss';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import tailwindConfig from '../../tailwind.config';

const source = (relative: string) =>
  readFileSync(fileURLToPath(new URL(relative, import.meta.url)), 'utf8');

const RACK = {
  '--rack-950': '12 13 15',
  '--rack-600': '58 63 73',
  '--rack-500': '86 92 104',
  '--amber-500': '245 148 31',
  '--phos-600': '31 184 122',
};
const PHOENIX = {
  '--rack-950': '13 18 38',
  '--rack-600': '107 118 163',
  '--rack-500': '164 174 212',
  '--amber-500': '45 212 191',
  '--phos-600': '124 58 237',
};

describe('colour themes', () => {
  beforeAll(() => {
    const style = document.createElement('style');
    style.textContent = source('./theme.css');
    document.head.append(style);
  });
  afterEach(() => document.documentElement.removeAttribute('data-theme'));

  it.each([
    ['phoenix', PHOENIX],
    ['rack', RACK],
    ['neon', RACK],
    [null, RACK],
  ])('data-theme %s shows the matching tokens', (theme, expected) => {
    if (theme !== null) document.documentElement.setAttribute('data-theme', theme);
    const computed = getComputedStyle(document.documentElement);
    for (const [token, channels] of Object.entries(expected)) {
      expect([token, computed.getPropertyValue(token).trim()]).toEqual([token, channels]);
    }
  });

  it('defines every token in both themes', () => {
    const tokensOf = (selector: string) => {
      const css = source('./theme.css');
      const block = css.slice(css.indexOf(selector));
      return [...block.slice(0, block.indexOf('}')).matchAll(/(--[a-z]+-\d+):/g)].map((m) => m[1]);
    };
    const rack = tokensOf(':root {');
    expect(rack).toHaveLength(13);
    expect(tokensOf(":root[data-theme='phoenix']")).toEqual(rack);
  });
});

describe('fonts', () => {
  /** Each face of a style sheet: its file, weight and the characters it is fetched for. */
  const facesOf = (css: string) =>
    [...css.matchAll(/@font-face \{([^}]*)\}/g)].map(([, body = '']) => ({
      file: /files\/([^'")]+)\.woff2/.exec(body)?.[1],
      weight: /font-weight: (\d+)/.exec(body)?.[1],
      range: /unicode-range:([^;]+);/.exec(body)?.[1]?.replace(/\s+/g, ''),
    }));

  it('packages the Latin, Latin Extended, Cyrillic, Greek and Vietnamese faces each font offers, with its ranges', () => {
    const drawn = { rajdhani: [600, 700], 'jetbrains-mono': [400, 600] };
    const offered = Object.entries(drawn).flatMap(([font, weights]) =>
      weights.flatMap((weight) =>
        facesOf(source(`../../node_modules/@fontsource/${font}/${weight}.css`)).filter((face) =>
          /-(latin|latin-ext|cyrillic|cyrillic-ext|greek|vietnamese)-\d+-normal$/.test(
            face.file ?? '',
          ),
        ),
      ),
    );
    expect(offered.map((face) => face.file)).toEqual(
      expect.arrayContaining([
        'jetbrains-mono-cyrillic-400-normal',
        'jetbrains-mono-vietnamese-400-normal',
        'jetbrains-mono-vietnamese-600-normal',
      ]),
    );
    expect(facesOf(source('./fonts.css'))).toEqual(offered);
  });
});

describe('utility classes', () => {
  let css = '';
  beforeAll(async () => {
    // The imports only bring in fonts and tokens, which the cases above cover.
    const entry = source('./index.css').replace(/^@import .*$/gm, '');
    const used = [
      'bg-amber-500/10 border-red/40 bg-red/20 text-red-400 text-rack-500/90 font-display',
      'animate-pulse sm:grid-cols-3 z-prompt z-dialog text-detail text-help text-prompt',
      'panel led led-on scrollbar-thin btn-amber btn-red btn-outline-phos btn-dark',
    ].join(' ');
    const config = { ...tailwindConfig, content: [{ raw: used, extension: 'html' }] };
    css = (await postcss([tailwindcss(config)]).process(entry, { from: undefined })).css;
  });

  const rule = (selector: string) => {
    const start = css.indexOf(`${selector} {`);
    expect(start, `no rule for ${selector}`).toBeGreaterThanOrEqual(0);
    return css.slice(start, css.indexOf('}', start));
  };

  it.each([
    ['.bg-amber-500\\/10', 'background-color: rgb(var(--amber-500) / 0.1)'],
    ['.border-red\\/40', 'border-color: rgb(239 68 68 / 0.4)'],
    ['.bg-red\\/20', 'background-color: rgb(239 68 68 / 0.2)'],
    ['.text-red-400', 'color: rgb(248 113 113 / var(--tw-text-opacity, 1))'],
    ['.text-rack-500\\/90', 'color: rgb(var(--rack-500) / 0.9)'],
    ['.font-display', 'font-family: Rajdhani, ui-sans-serif, system-ui, sans-serif'],
    ['.animate-pulse', 'animation: pulse 2s cubic-bezier(0.4, 0, 0.6, 1) infinite'],
    ['.z-prompt', 'z-index: 100'],
    ['.text-detail', 'font-size: 10px'],
    ['.text-prompt', 'font-size: 12.5px'],
    ['.led-on', 'box-shadow: 0 0 6px 1px currentColor'],
    ['.panel', 'box-shadow: inset 0 1px 0 0 rgb(255 255 255 / 0.04)'],
    ['.scrollbar-thin::-webkit-scrollbar', 'width: 8px'],
  ])('%s gives %s', (selector, declaration) => {
    expect(rule(selector)).toContain(declaration);
  });

  it('switches columns side by side at 640 px and no other width', () => {
    expect(css).toContain('@media (min-width: 640px)');
    expect(css.match(/@media \(min-width/g)).toHaveLength(1);
  });

  it('turns text selection off for the page but not for fields', () => {
    expect(css).toMatch(/\n\s*body \{[^}]*user-select: none/);
    expect(css).toMatch(
      /input,\s*textarea,\s*select,\s*\[contenteditable='true'\] \{\s*user-select: text/,
    );
    expect(css).toMatch(/::placeholder[^{]*\{[^}]*color: (#9ca3af|rgb\(156 163 175 \/ 1\))/);
  });
});

describe('page document', () => {
  const html = new DOMParser().parseFromString(source('../../index.html'), 'text/html');

  it('paints the phoenix background from the first paint, in English, titled', () => {
    const root = html.documentElement;
    expect(root.getAttribute('lang')).toBe('en');
    expect(root.getAttribute('data-theme')).toBe('phoenix');
    expect(html.title).toBe('Corvel Dezuro');
    expect(html.body.className).toBe('bg-rack-950');
    expect(html.querySelector('meta[charset]')?.getAttribute('charset')).toBe('UTF-8');
    expect(html.querySelector('meta[name="viewport"]')?.getAttribute('content')).toBe(
      'width=device-width, initial-scale=1.0',
    );
  });

  it('holds one empty mount point and loads nothing from outside', () => {
    const root = html.getElementById('root');
    expect(root?.childNodes).toHaveLength(0);
    const external = [...html.querySelectorAll('[src], [href]')].filter((e) =>
      /^(https?:)?\/\//.test(e.getAttribute('src') ?? e.getAttribute('href') ?? ''),
    );
    expect(external).toEqual([]);
  });
});
