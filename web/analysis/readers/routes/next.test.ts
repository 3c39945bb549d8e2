import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('file routes', () => {
  it.each([
    [
      'Next route handlers',
      'web/app/(shop)/cart/route.ts',
      'export async function GET() {}\nexport const POST = async () => {}',
      ['GET /cart @1', 'POST /cart @2'],
    ],
    [
      'Next pages api',
      'pages/api/users/index.ts',
      'export default function h() {}',
      ['ANY /api/users @1'],
    ],
    ['root api folder', 'api/hello.js', 'export function GET() {}', ['GET /api/hello @1']],
    [
      'route file right in the app folder',
      'app/route.ts',
      'export function GET() {}',
      ['GET / @1'],
    ],
    ['pages api in a nested folder', 'src/pages/api/a/b.js', '', ['ANY /api/a/b @1']],
    ['no route by place', 'src/apiroute/route-helpers.ts', 'export function GET() {}', []],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
