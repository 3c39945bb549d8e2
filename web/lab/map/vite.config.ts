// Builds the map and requirements lab pages for the browser suite and the map's bench, which
// serve them under /map-lab/ beside the page's own files.
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

export const mapLabOut = fileURLToPath(new URL('../../e2e/output/map-lab', import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/map-lab/',
  plugins: [react()],
  // The studio's saving reads the code-hosting service's address; the lab never goes there.
  define: { __BRINDLECOTE_GITHUB_WEB__: JSON.stringify('https://github.com') },
  logLevel: 'warn',
  build: {
    outDir: mapLabOut,
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 4000,
    rollupOptions: {
      input: {
        index: fileURLToPath(new URL('index.html', import.meta.url)),
        requirements: fileURLToPath(new URL('requirements.html', import.meta.url)),
      },
    },
  },
});
