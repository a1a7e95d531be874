import react from '@vitejs/plugin-react';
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

export default defineConfig({
  plugins: [react()],
  // The host serves the page from the root of its own origin, so asset paths stay absolute.
  base: '/',
  define: { __CORVEL_VENDOR_HOST__: JSON.stringify(vendorHost) },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Fonts travel inside the style sheet, so the host embeds only the document, one script
    // and one style sheet, and the page draws its own fonts without any network.
    assetsInlineLimit: 10 * 1024 * 1024,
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
