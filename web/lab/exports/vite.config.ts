// Builds the exports lab page for the browser suite and the exports bench, which serve it under
// /exports-lab/ beside the page's own files (the 3-D models come from there).
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import page from '../../vite.config';

export const exportsLabOut = fileURLToPath(
  new URL('../../e2e/output/exports-lab', import.meta.url),
);

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/exports-lab/',
  plugins: [react()],
  // The page's build-time settings, which the player's studio neighbours read.
  define: page.define,
  logLevel: 'warn',
  build: {
    outDir: exportsLabOut,
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 4000,
    rollupOptions: {
      input: {
        index: fileURLToPath(new URL('index.html', import.meta.url)),
        player: fileURLToPath(new URL('player.html', import.meta.url)),
      },
    },
  },
});
