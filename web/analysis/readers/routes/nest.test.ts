import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';
import { nestApplications } from './nest';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('NestJS routes', () => {
  it.each([
    [
      'NestJS',
      'src/users.controller.ts',
      "@Controller('users')\nexport class UsersController {\n  @Get(':id')\n  one() {}\n  @Post()\n  add() {}\n}",
      ['GET /users/:id @3', 'POST /users @5'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

describe('NestJS applications', () => {
  const settings = {
    path: 'src/config/app.config.ts',
    text: "export default registerAs('http', () => ({\n  prefix: process.env.PREFIX ?? 'api/v2',\n}));",
  };
  const constants = { path: 'src/constants.ts', text: "export const API_PREFIX = 'rest';" };
  it.each([
    ['a quoted text', "app.setGlobalPrefix('api');", '/api'],
    ['a fallback after the environment', "app.setGlobalPrefix(process.env.P || 'api');", '/api'],
    ['the default of a settings read', "app.setGlobalPrefix(config.get('PREFIX', 'x'));", '/x'],
    ['a settings key', "app.setGlobalPrefix(config.get<string>('http.prefix'));", '/api/v2'],
    ['a settings key of no namespace', "app.setGlobalPrefix(config.get('PREFIX'));", ''],
    ['a key of another namespace', "app.setGlobalPrefix(config.get('app.prefix'));", ''],
    ['a constant', 'app.setGlobalPrefix(API_PREFIX);', '/rest'],
    ['an unknown name', 'app.setGlobalPrefix(prefix);', ''],
  ])('reads the global prefix given by %s', (_name, entry, prefix) => {
    const files = [
      { path: 'src/main.ts', text: entry },
      settings,
      constants,
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files).get('src/a/a.controller.ts')?.prefix).toBe(prefix);
  });

  it.each([
    ['the default type', 'app.enableVersioning();', { prefix: 'v', defaults: [] }],
    [
      'URI versioning with its own prefix and defaults',
      "app.enableVersioning({ type: VersioningType.URI, prefix: 'ver', defaultVersion: ['1', VERSION_NEUTRAL] });",
      { prefix: 'ver', defaults: ['1', ''] },
    ],
    [
      'no prefix',
      'app.enableVersioning({ type: VersioningType.URI, prefix: false });',
      { prefix: '', defaults: [] },
    ],
    ['versions in a header', 'app.enableVersioning({ type: VersioningType.HEADER });', null],
  ])('reads versioning: %s', (_name, entry, versioning) => {
    const files = [
      { path: 'src/main.ts', text: entry },
      { path: 'src/a/a.controller.ts', text: "@Controller('a')\nclass A {}" },
    ];
    expect(nestApplications(files).get('src/a/a.controller.ts')?.versioning).toEqual(versioning);
  });
});
