// Tests only: `vite preview --config e2e/web-entry.config.ts` serves the built page (web/dist) with
// the web deployment's "/api/building" answered from the fixtures of web/entry: paging, every
// error code, a slow answer and a body that is not JSON.
import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import { fixtureAnswer } from '../entry/__fixtures__/answers';

/** Answers "/api/building" from the fixtures, recording each address in `asked`. */
export function buildingFixtures(asked: string[] = []): Plugin {
  return {
    name: 'brindlecote-building-fixtures',
    configurePreviewServer(server) {
      server.middlewares.use((req, res, next) => {
        const address = req.url ?? '';
        if (!address.startsWith('/api/building')) return next();
        asked.push(address);
        const answer = fixtureAnswer(address);
        setTimeout(() => {
          res.statusCode = answer.status;
          res.setHeader('content-type', 'application/json; charset=utf-8');
          res.end(answer.body);
        }, answer.delay);
      });
    },
  };
}

export default defineConfig({
  root: fileURLToPath(new URL('..', import.meta.url)),
  logLevel: 'warn',
  plugins: [buildingFixtures()],
  build: { outDir: 'dist' },
  preview: { host: '127.0.0.1', open: false },
});
