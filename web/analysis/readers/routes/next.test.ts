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
      'a route handler written as route.tsx',
      'app/api/og/route.tsx',
      'export async function GET() {\n  return new ImageResponse(<div />);\n}',
      ['GET /api/og @1'],
    ],
    [
      'dynamic, catch-all and optional catch-all segments',
      'src/app/shop/[category]/[...slug]/[[...rest]]/route.js',
      'export function GET() {}',
      ['GET /shop/[category]/[...slug]/[[...rest]] @1'],
    ],
    [
      'parallel slots and route groups add nothing',
      'app/@modal/(group)/feed/route.ts',
      'export function GET() {}',
      ['GET /feed @1'],
    ],
    [
      'intercepting folders stand for the segment at the level they name',
      'app/feed/(..)photo/[id]/route.ts',
      'export function GET() {}',
      ['GET /photo/[id] @1'],
    ],
    [
      'an intercepting folder from the root',
      'app/a/b/(...)c/route.ts',
      'export function GET() {}',
      ['GET /c @1'],
    ],
    [
      'an intercepting folder at the same level',
      'app/a/(.)c/route.ts',
      'export function GET() {}',
      ['GET /a/c @1'],
    ],
    ['a private folder is no route', 'app/_lib/route.ts', 'export function GET() {}', []],
    [
      'handlers exported by a list and by destructuring',
      'app/api/auth/[...nextauth]/route.ts',
      'const handler = NextAuth(options);\nexport { handler as GET, handler as POST };',
      ['GET /api/auth/[...nextauth] @2', 'POST /api/auth/[...nextauth] @2'],
    ],
    [
      'handlers destructured from a value',
      'src/app/api/auth/[...all]/route.ts',
      'import { handlers } from "@/auth";\nexport const { GET, POST } = handlers;',
      ['GET /api/auth/[...all] @2', 'POST /api/auth/[...all] @2'],
    ],
    [
      'handlers re-exported from another module',
      'app/api/chat/route.ts',
      "export { POST } from '@/lib/chat';",
      ['POST /api/chat @1'],
    ],
    [
      'Next pages api',
      'pages/api/users/index.ts',
      'export default function h() {}',
      ['ANY /api/users @1'],
    ],
    ['pages api in a nested folder', 'src/pages/api/a/b.js', '', ['ANY /api/a/b @1']],
    ['the index file of pages/api serves /api', 'pages/api/index.js', '', ['ANY /api @1']],
    ['the index file of a root api folder serves /api', 'api/index.ts', '', ['ANY /api @1']],
    [
      'a pages api route written as tsx',
      'src/pages/api/users/[id].tsx',
      '',
      ['ANY /api/users/[id] @1'],
    ],
    ['a pages api file starting with "_" is no route', 'pages/api/_helpers.ts', '', []],
    ['a component is no route', 'app/cart/page.tsx', 'export function GET() {}', []],
    [
      'a component named route outside app',
      'src/components/route.tsx',
      'export function GET() {}',
      [],
    ],
    ['root api folder', 'api/hello.js', 'export function GET() {}', ['GET /api/hello @1']],
    [
      'route file right in the app folder',
      'app/route.ts',
      'export function GET() {}',
      ['GET / @1'],
    ],
    ['no route by place', 'src/apiroute/route-helpers.ts', 'export function GET() {}', []],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
