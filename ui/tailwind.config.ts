import type { Config } from 'tailwindcss';

// Every themed colour reads a custom property holding bare channels, so any use can add its own
// opacity (`bg-amber-500/10`) and a change of `data-theme` repaints the whole page at once.
const token = (name: string) => `rgb(var(--${name}) / <alpha-value>)`;
const shades = (family: string, steps: string[]) =>
  Object.fromEntries(steps.map((step) => [step, token(`${family}-${step}`)]));

const red = 'rgb(239 68 68 / <alpha-value>)';

export default {
  content: ['./index.html', './src/**/*.{ts,tsx}'],
  theme: {
    screens: { sm: '640px' },
    colors: {
      transparent: 'transparent',
      current: 'currentColor',
      inherit: 'inherit',
      black: 'rgb(0 0 0 / <alpha-value>)',
      white: 'rgb(255 255 255 / <alpha-value>)',
      rack: shades('rack', ['950', '900', '850', '800', '700', '600', '500']),
      amber: shades('amber', ['400', '500', '600']),
      phos: shades('phos', ['400', '500', '600']),
      red: { DEFAULT: red, 400: 'rgb(248 113 113 / <alpha-value>)', 500: red },
      gray: { 400: 'rgb(156 163 175 / <alpha-value>)' },
    },
    fontFamily: {
      mono: ['"JetBrains Mono"', 'Consolas', 'ui-monospace', 'SFMono-Regular', 'monospace'],
      display: ['Rajdhani', 'ui-sans-serif', 'system-ui', 'sans-serif'],
    },
    extend: {
      fontSize: {
        detail: '10px',
        help: '11px',
        prompt: '12.5px',
      },
      zIndex: {
        overlay: '10',
        dialog: '50',
        prompt: '100',
      },
    },
  },
  plugins: [],
  // The defaults of the utilities' own custom properties (shadows, rings, transforms, tabular
  // figures) go only on the elements that use those utilities, not on every element and pseudo
  // element: the page's first style pass is then about a third shorter, and looks the same.
  experimental: { optimizeUniversalDefaults: true },
} satisfies Config;
