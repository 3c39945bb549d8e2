// The endpoints the pipeline reads from a small repository given as its files' texts, each as
// "METHOD /path file:line", for the tests that compare a framework's whole result.
import { analyzeProject } from '../pipeline';

export type Repo = Record<string, string>;

const repo = {
  owner: 'o',
  name: 'site',
  branch: 'main',
  sha: 'abcdef1234',
  private: false,
  description: null,
};

export function endpoints(files: Repo): string[] {
  const tree = Object.entries(files).map(([path, text]) => ({
    path,
    type: 'blob',
    size: text.length,
  }));
  const m = analyzeProject({
    repo,
    tree,
    files,
    truncated: false,
    generatedAt: '2026-01-01T00:00:00.000Z',
  });
  return m.endpoints.map((e) => `${e.method} ${e.path} ${e.file}:${e.line}`);
}
