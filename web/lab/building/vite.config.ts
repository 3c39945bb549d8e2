// Builds the building lab pages (the look page and the bench page) for the browser suite and the
// bench, which serve them under /lab/ beside the page's own files (the models come from there).
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

export const labOut = fileURLToPath(new URL('../../e2e/output/lab', import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/lab/',
  plugins: [react()],
  logLevel: 'warn',
  build: {
    outDir: labOut,
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 4000,
    rollupOptions: {
      input: {
        index: fileURLToPath(new URL('index.html', import.meta.url)),
        bench: fileURLToPath(new URL('bench.html', import.meta.url)),
      },
    },
  },
});
