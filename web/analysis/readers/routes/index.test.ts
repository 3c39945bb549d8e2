import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('readRoutes', () => {
  it.each([
    ['interface files are never read', 'src/components/Nav.tsx', "app.get('/x', h);", []],
    ['interface files are never read', 'app/cart/page.vue', "app.get('/x', h);", []],
    ['tests are never read', 'tests/test_api.py', '@app.get("/x")\ndef x(): pass', []],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
