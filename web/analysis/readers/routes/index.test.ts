import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('readRoutes', () => {
  it.each([
    ['interface files are never read', 'app/cart/route.tsx', 'export function GET() {}', []],
    ['interface files are never read', 'pages/api/x.tsx', 'export default 1', []],
    ['tests are never read', 'tests/test_api.py', '@app.get("/x")\ndef x(): pass', []],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
