// Builds the building lab page for the browser suite, which serves it under /lab/ on the test
// host's origin (the models come from the host itself).
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

export const labOut = fileURLToPath(new URL('../../e2e/output/lab', import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/lab/',
  plugins: [react()],
  logLevel: 'warn',
  build: { outDir: labOut, emptyOutDir: true, sourcemap: false, chunkSizeWarningLimit: 4000 },
});
