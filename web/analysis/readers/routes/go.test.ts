import { describe, expect, it } from 'vitest';
import { readMounts, readRoutes } from './index';
import { goFunctionLines } from './go';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('Go routes', () => {
  it.each([
    [
      'Go example programs serve nothing of the application',
      'plugin/example/echo/echo.go',
      'package main\nfunc (c *Echo) RegisterWebhook(g *gin.RouterGroup) {\n  g.GET("/echo", h)\n}',
      [],
    ],
    [
      'Go packages in a folder of examples still serve',
      '_examples/shared/routes.go',
      'package shared\nfunc Register(g *gin.RouterGroup) {\n  g.GET("/echo", h)\n}',
      ['GET /echo @3'],
    ],
    [
      'Gin groups',
      'main.go',
      [
        'func main() {',
        '  r := gin.Default()',
        '  api := r.Group("/api")',
        '  v1 := api.Group("/v1")',
        '  api.GET("/ping", ping)',
        '  v1.POST("/items", add)',
        '  mux.HandleFunc("/h", h).Methods("GET", http.MethodPost)',
        '}',
        'func other() {',
        '  api.GET("/lost", h)',
        '}',
      ].join('\n'),
      ['GET /api/ping @5', 'POST /api/v1/items @6', 'GET /h @7', 'POST /h @7', 'GET /lost @10'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

describe('Go mounts', () => {
  it.each([
    [
      'cmd/main.go',
      'import (\n  "example.com/m/handlers"\n)\nfunc main() {\n  api := r.Group("/api")\n  handlers.Register(api.Group("/users"))\n}',
      [
        {
          prefix: '/api/users',
          line: 6,
          name: null,
          spec: 'example.com/m/handlers',
          func: 'Register',
        },
      ],
    ],
  ])('readMounts(%s)', (path, text, expected) => expect(readMounts(path, text)).toEqual(expected));

  it('finds the lines of a Go function', () => {
    expect(
      goFunctionLines(
        'package h\n\nfunc Register(g *Group) {\n  g.GET("/", x)\n  if a { }\n}\n',
        'Register',
      ),
    ).toEqual([3, 6]);
  });
});
