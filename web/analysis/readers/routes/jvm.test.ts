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
    [
      'arrays of paths on class and method, produces and params never a path, arguments over lines',
      'src/main/java/com/x/ItemController.java',
      [
        '@RestController',
        '@RequestMapping({"/api/v1", "/api/v2"})',
        'public class ItemController {',
        '  @GetMapping(value = {"/items", "/things"}, produces = MediaType.APPLICATION_JSON_VALUE)',
        '  List<Item> all() {}',
        '  @PostMapping(produces = "application/json", consumes = "application/json")',
        '  Item add() {}',
        '  @RequestMapping(',
        '      path = "/items/{id}",',
        '      method = {RequestMethod.PUT, RequestMethod.PATCH},',
        '      headers = "X-Version=1")',
        '  Item change() {}',
        '  @DeleteMapping(params = "all")',
        '  void clear() {}',
        '}',
      ].join('\n'),
      [
        'GET /api/v1/items @4',
        'GET /api/v1/things @4',
        'GET /api/v2/items @4',
        'GET /api/v2/things @4',
        'POST /api/v1 @6',
        'POST /api/v2 @6',
        'PUT /api/v1/items/{id} @8',
        'PATCH /api/v1/items/{id} @8',
        'PUT /api/v2/items/{id} @8',
        'PATCH /api/v2/items/{id} @8',
        'DELETE /api/v1 @13',
        'DELETE /api/v2 @13',
      ],
    ],
    [
      'Kotlin arrays, a "/" kept under the class path, and mappings declared on an interface',
      'src/main/kotlin/com/x/Api.kt',
      [
        '@RequestMapping("/pets")',
        'interface PetApi {',
        '    @GetMapping(path = ["/", "/all"])',
        '    fun list(): List<Pet>',
        '    @GetMapping(value = arrayOf("/{id}"), produces = ["application/json"])',
        '    fun one(@PathVariable id: Long): Pet',
        '}',
      ].join('\n'),
      ['GET /pets/ @3', 'GET /pets/all @3', 'GET /pets/{id} @5'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});
