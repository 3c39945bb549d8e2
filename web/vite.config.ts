import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';
import { generateModels } from './models/models';

// The author's script schema is served at a fixed address, not under a hashed asset name.
function scriptSchema(): Plugin {
  return {
    name: 'brindlecote-script-schema',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'schema/brindlecote-1.json',
        source: readFileSync(new URL('./assets/schema/brindlecote-1.json', import.meta.url)),
      });
    },
  };
}

// The version lives in package.json alone; the back end's build reads it from there too.
const packageFile = readFileSync(new URL('./package.json', import.meta.url), 'utf8');
const packageVersion = (JSON.parse(packageFile) as { version: string }).version;

// The building's 3-D models are generated, never committed: written into the build output and
// served by the development server from memory.
function buildingModels(): Plugin {
  let files: Promise<Map<string, Uint8Array>> | null = null;
  const all = () => (files ??= generateModels());
  return {
    name: 'brindlecote-building-models',
    async generateBundle() {
      for (const [fileName, source] of await all())
        this.emitFile({ type: 'asset', fileName, source });
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? '').split('?')[0]!.replace(/^\//, '');
        if (!path.startsWith('models/')) return next();
        void all().then((map) => {
          const bytes = map.get(path);
          if (!bytes) return next();
          res.setHeader('Content-Type', 'model/gltf-binary');
          res.end(bytes);
        }, next);
      });
    },
  };
}

// Build-time settings reach the page as defines, so tests can point them at fakes.
const setting = (name: string, fallback: string) => JSON.stringify(process.env[name] ?? fallback);

export default defineConfig({
  plugins: [react(), scriptSchema(), buildingModels()],
  root: '.',
  base: '/',
  define: {
    __BRINDLECOTE_VERSION__: setting('BRINDLECOTE_VERSION', packageVersion),
    __BRINDLECOTE_GITHUB_WEB__: setting('BRINDLECOTE_GITHUB_WEB', 'https://github.com'),
    __BRINDLECOTE_GITHUB_API__: setting('BRINDLECOTE_GITHUB_API', 'https://api.github.com'),
    __BRINDLECOTE_GITHUB_CLI_URL__: setting('BRINDLECOTE_GITHUB_CLI_URL', 'https://cli.github.com'),
    __BRINDLECOTE_SCHEMA_URL__: setting(
      'BRINDLECOTE_SCHEMA_URL',
      'https://brindlecote.tarvokine.dev/schema/brindlecote-1.json',
    ),
    // Where the update falls back to when it cannot install in place; empty: nowhere.
    __BRINDLECOTE_DOWNLOAD_PAGE__: setting('BRINDLECOTE_DOWNLOAD_PAGE', ''),
    // The privacy page's data controller and the address for requests about personal data.
    __BRINDLECOTE_PRIVACY_CONTROLLER__: setting('BRINDLECOTE_PRIVACY_CONTROLLER', 'Tarvokine'),
    __BRINDLECOTE_PRIVACY_CONTACT__: setting(
      'BRINDLECOTE_PRIVACY_CONTACT',
      'mailto:privacidade@brindlecote.tarvokine.dev',
    ),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    sourcemap: false,
    // The 3-D kit (three and its React renderer) is one lazily loaded chunk of about 1 MB.
    chunkSizeWarningLimit: 1200,
  },
  test: {
    include: ['**/*.test.ts', '**/*.test.tsx'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
    environment: 'node',
    // Rendering tests in jsdom and the model generator take seconds on a loaded or 2-core
    // machine; the default 5 s turned them into failures that said nothing about the code, and
    // so did 20 s under a load average of 60 on 8 cores (a render that takes 0.7 s alone). A
    // bound for a test that hangs, never a wait: a passing test ends when it is done.
    testTimeout: 60_000,
    // The same for set-up hooks: the building models' generation before their tests took over
    // 10 s (the default) on a machine under heavy load.
    hookTimeout: 60_000,
  },
});
