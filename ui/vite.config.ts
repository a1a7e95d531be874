import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  plugins: [react()],
  // The host serves the page from the root of its own origin, so asset paths stay absolute.
  base: '/',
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
    // View tests render whole panels in jsdom; on a busy shared machine the first render of a
    // file alone can take seconds.
    testTimeout: 20000,
  },
});
