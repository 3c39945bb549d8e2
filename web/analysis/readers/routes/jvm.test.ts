import { describe, expect, it } from 'vitest';
import { readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('Spring routes', () => {
  it.each([
    [
      'Spring',
      'src/main/java/com/x/UserController.java',
      [
        '@RestController',
        '@RequestMapping("/api")',
        'public class UserController {',
        '  @GetMapping("/users")',
        '  List<User> all() {}',
        '  @RequestMapping(value = "/users/{id}", method = RequestMethod.DELETE)',
        '  void drop() {}',
        '  @PostMapping',
        '  void add() {}',
        '}',
      ].join('\n'),
      ['GET /api/users @4', 'DELETE /api/users/{id} @6', 'POST /api @8'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
