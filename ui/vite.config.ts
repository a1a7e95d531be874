import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// The host's build hands the page the site it talks to, so the page names the same site; a build
// of the page alone (development, tests) gets the default of the host's build.
const vendorSite = process.env.CORVEL_VENDOR_SITE || 'https://www.tovrin.example';
let vendorHost: string;
try {
  vendorHost = new URL(vendorSite).hostname;
} catch {
  throw new Error(`CORVEL_VENDOR_SITE is not a web address: ${vendorSite}`);
}

// The fonts are files of their own; the document asks for the Latin ones at once, beside the
// script and the style sheet, so the first screen is drawn in them rather than redrawn when they
// arrive. The other subsets are fetched only when a text needs them.
const LATIN_FONT = /-latin-\d+-normal-[^/]*\.woff2$/;

function preloadFonts(): Plugin {
  return {
    name: 'preload-fonts',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (_html, context) =>
        Object.keys(context.bundle ?? {})
          .filter((fileName) => LATIN_FONT.test(fileName))
          .sort()
          .map((fileName) => ({
            tag: 'link',
            attrs: {
              rel: 'preload',
              href: `/${fileName}`,
              as: 'font',
              type: 'font/woff2',
              crossorigin: '',
            },
            injectTo: 'head',
          })),
    },
  };
}

export default defineConfig({
  plugins: [react(), preloadFonts()],
  // The host serves the page from the root of its own origin, so asset paths stay absolute.
  base: '/',
  define: { __CORVEL_VENDOR_HOST__: JSON.stringify(vendorHost) },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts stay files of their own (the host embeds every built file): inlined into the style
    // sheet they would make it ten times larger and be parsed, held and decoded with it.
    assetsInlineLimit: (file) => (file.endsWith('.woff2') ? false : undefined),
    target: 'chrome100',
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // A view test's first render loads React, jsdom and the icon set; on a busy shared machine
    // that alone can pass the default five seconds.
    testTimeout: 30_000,
  },
});
