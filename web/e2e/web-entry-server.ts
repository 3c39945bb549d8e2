// Tests only: the built page served by `vite preview` on a free port, with "/api/building"
// answered from the fixtures (see web-entry.config.ts); every request to it is recorded.
import { preview } from 'vite';
import config, { buildingFixtures } from './web-entry.config';

export interface WebEntryServer {
  origin: string;
  /** The addresses of "/api/building" asked for so far. */
  asked: string[];
  close: () => Promise<void>;
}

/** Serves web/dist (run `vite build` first) on a free port of 127.0.0.1. */
export async function startWebEntry(): Promise<WebEntryServer> {
  const asked: string[] = [];
  const server = await preview({
    ...config,
    configFile: false,
    plugins: [buildingFixtures(asked)],
    preview: { ...config.preview, port: 0 },
  });
  const address = server.httpServer.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return { origin: `http://127.0.0.1:${port}`, asked, close: () => server.close() };
}
