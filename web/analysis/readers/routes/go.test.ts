import { describe, expect, it } from 'vitest';
import { analyzeProject } from '../../pipeline/pipeline';
import { readMounts, readRoutes } from './index';
import { goFunctionLines, goPathValue, goPattern } from './go';

const routes = (path: string, text: string, constants?: Map<string, string>) =>
  readRoutes(path, text, constants).map((r) => `${r.method} ${r.path} @${r.line}`);

const lines = (...l: string[]) => l.join('\n');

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
      'a file left out of every build serves nothing',
      'server/litmus.go',
      '//go:build ignore\n\npackage main\nfunc main() {\n  http.Handle("/", h)\n}',
      [],
    ],
    [
      'gin groups, nested, and a group forgotten at the next function',
      'main.go',
      lines(
        'func main() {',
        '  r := gin.Default()',
        '  api := r.Group("/api")',
        '  v1 := api.Group("/v1")',
        '  api.GET("/ping", ping)',
        '  v1.POST("/items", add)',
        '}',
        'func other() {',
        '  api.GET("/lost", h)',
        '}',
      ),
      ['GET /api/ping @5', 'POST /api/v1/items @6', 'GET /lost @9'],
    ],
    [
      'gin: Any, Handle with a method, Match, and "" and "/" in a group',
      'router.go',
      lines(
        'func Init(e *gin.Engine) {',
        '  dav := e.Group("/dav")',
        '  dav.Any("/*path", serve)',
        '  dav.Handle("PROPFIND", "", serve)',
        '  dav.Handle(http.MethodGet, "/x", serve)',
        '  e.Match([]string{http.MethodGet, "HEAD"}, "/health", health)',
        '  users := e.Group("/api/users")',
        '  users.GET("", list)',
        '  users.POST("/", add)',
        '}',
      ),
      [
        'ANY /dav/*path @3',
        'PROPFIND /dav @4',
        'GET /dav/x @5',
        'GET /health @6',
        'HEAD /health @6',
        'GET /api/users @8',
        'POST /api/users/ @9',
      ],
    ],
    [
      'routers in fields of a value',
      'server.go',
      lines(
        'func (h *Handler) Register() {',
        '  h.Engine.GET("/status", h.status)',
        '  api := h.Engine.Group("/api")',
        '  api.DELETE("/items/:id", h.remove)',
        '  s.router.api.Get("/deep", deep)',
        '}',
      ),
      ['GET /status @2', 'DELETE /api/items/:id @4', 'GET /deep @5'],
    ],
    [
      'group prefixes written with constants, one level of names deep',
      'routes.go',
      lines(
        'const apiPrefix = "api"',
        'const (',
        '  version string = "v2"',
        ')',
        'func Routes(r *gin.Engine) {',
        '  a := r.Group("/" + apiPrefix)',
        '  a.GET("/one", h)',
        '  b := r.Group(fmt.Sprintf("/%s/%s", apiPrefix, version))',
        '  b.GET("/two", h)',
        '  c := r.Group(config.Shared + "/c")',
        '  c.GET("/three", h)',
        '  r.GET(routes.Login, login)',
        '}',
      ),
      ['GET /api/one @7', 'GET /api/v2/two @9', 'GET /shared/c/three @11', 'GET /login @12'],
      new Map([
        ['Shared', '/shared'],
        ['Login', '/login'],
      ]),
    ],
    [
      'a prefix read at run time: the base path is left out, a name inside it drops the routes',
      'routes.go',
      lines(
        'func Init(e *gin.Engine) {',
        '  g := e.Group(conf.URL.Path)',
        '  g.GET("/ping", ping)',
        '  v := e.Group("/api/" + version + "/x")',
        '  v.GET("/lost", h)',
        '  d.Post(baseURL+"/precreate", func(r *resty.Request) {})',
        '}',
      ),
      ['GET /ping @3'],
    ],
    [
      'chi: every method helper, Method, MethodFunc, Handle, HandleFunc, Route and Group',
      'routes.go',
      lines(
        'func Routes() chi.Router {',
        '  r := chi.NewRouter()',
        '  r.Head("/h", h)',
        '  r.Options("/o", h)',
        '  r.Connect("/c", h)',
        '  r.Trace("/t", h)',
        '  r.Method("GET", "/m", h)',
        '  r.MethodFunc(http.MethodPost, "/mf", h)',
        '  r.Handle("/any", h)',
        '  r.HandleFunc("/anyf", h)',
        '  r.Route("/articles", func(r chi.Router) {',
        '    r.With(paginate).Get("/", list)',
        '    r.Route("/{id}", func(r chi.Router) {',
        '      r.Put("/", update)',
        '    })',
        '    r.Group(func(r chi.Router) {',
        '      r.Delete("/{id}", remove)',
        '    })',
        '  })',
        '  return r',
        '}',
      ),
      [
        'HEAD /h @3',
        'OPTIONS /o @4',
        'CONNECT /c @5',
        'TRACE /t @6',
        'GET /m @7',
        'POST /mf @8',
        'ANY /any @9',
        'ANY /anyf @10',
        'GET /articles @12',
        'PUT /articles/{id} @14',
        'DELETE /articles/{id} @17',
      ],
    ],
    [
      'net/http patterns: method, host, {$}, {name...}, subtrees, and gorilla methods',
      'main.go',
      lines(
        'func main() {',
        '  mux := http.NewServeMux()',
        '  mux.HandleFunc("GET /api/v1/tags/{id}", h.tag)',
        '  mux.Handle("POST /api/v1/tags", h)',
        '  mux.HandleFunc("example.com/about", about)',
        '  mux.HandleFunc("GET /posts/{$}", posts)',
        '  mux.HandleFunc("GET /files/{path...}", files)',
        '  http.Handle("/static/", fs)',
        '  http.HandleFunc("/hello", hello)',
        '  r.HandleFunc("/h", h).Methods("GET", http.MethodPost)',
        '}',
      ),
      [
        'GET /api/v1/tags/{id} @3',
        'POST /api/v1/tags @4',
        'ANY /about @5',
        'GET /posts/ @6',
        'GET /files/{path...} @7',
        'ANY /static/ @8',
        'ANY /hello @9',
        'GET /h @10',
        'POST /h @10',
      ],
    ],
    [
      'echo: routes, Any, Match, Add and nested groups',
      'server.go',
      lines(
        'func New() *echo.Echo {',
        '  e := echo.New()',
        '  e.GET("/users/:id", getUser)',
        '  e.Any("/ping", pong)',
        '  e.Match([]string{http.MethodGet, http.MethodPost}, "/form", form)',
        '  e.Add(http.MethodPut, "/put", put)',
        '  admin := e.Group("/admin", middleware.BasicAuth(check))',
        '  users := admin.Group("/users")',
        '  users.GET("", list)',
        '  admin.GET("/metrics", metrics)',
        '  return e',
        '}',
      ),
      [
        'GET /users/:id @3',
        'ANY /ping @4',
        'GET /form @5',
        'POST /form @5',
        'PUT /put @6',
        'GET /admin/users @9',
        'GET /admin/metrics @10',
      ],
    ],
  ])('%s', (_name, path, text, expected, constants?: Map<string, string>) =>
    expect(routes(path, text, constants)).toEqual(expected),
  );

  it.each([
    ['"/api"', '/api'],
    ['"/" + prefix', '/api'],
    ['prefix + "/x"', 'api/x'],
    ['`/raw`', '/raw'],
    ['fmt.Sprintf("/%s/users", prefix)', '/api/users'],
    ['fmt.Sprintf("/%s/users", unknown)', null],
    ['"/{slug:[a-z-]+}"', '/{slug:[a-z-]+}'],
    ['unknown', null],
    ['unknown + "/x"', null],
  ])('reads the path %s', (source, expected) =>
    expect(goPathValue(source, new Map([['prefix', 'api']]))).toBe(expected),
  );

  it.each([
    ['GET /a/{id}', { method: 'GET', path: '/a/{id}' }],
    ['example.com/{$}', { method: null, path: '/' }],
    ['POST host.io/x/', { method: 'POST', path: '/x/' }],
    ['GET', null],
  ])('reads the pattern %s', (pattern, expected) => expect(goPattern(pattern)).toEqual(expected));
});

describe('Go mounts', () => {
  it.each([
    [
      'a package function handed a group made on the spot',
      'import (\n  "example.com/m/handlers"\n)\nfunc main() {\n  api := r.Group("/api")\n  handlers.Register(api.Group("/users"))\n}',
      [
        {
          prefix: '/api/users',
          line: 6,
          name: null,
          spec: 'example.com/m/handlers',
          func: 'Register',
          caller: 'main',
          callerReceiver: '',
        },
      ],
    ],
    [
      'a value made by a constructor, its method mounted by chi',
      'import "example.com/m/users"\nfunc (s *Server) routes() {\n  h := users.NewHandler(s.db)\n  s.r.Mount("/users", h.Router())\n}',
      [
        {
          prefix: '/users',
          line: 4,
          name: null,
          spec: 'example.com/m/users',
          func: 'Router',
          maker: 'NewHandler',
          value: 'h',
          caller: 'routes',
          callerReceiver: 'Server',
        },
      ],
    ],
  ])('readMounts: %s', (_name, text, expected) =>
    expect(readMounts('cmd/main.go', text)).toEqual(expected),
  );

  it('finds the lines of a Go function', () => {
    expect(
      goFunctionLines(
        'package h\n\nfunc Register(g *Group) {\n  g.GET("/", x)\n  if a { }\n}\n',
        'Register',
      ),
    ).toEqual([3, 6]);
  });
});

function endpoints(files: Record<string, string>): string[] {
  const tree = Object.entries(files).map(([path, text]) => ({
    path,
    type: 'blob',
    size: text.length,
  }));
  const model = analyzeProject({
    repo: {
      owner: 'o',
      name: 'shop',
      branch: 'main',
      sha: 'abc',
      private: false,
      description: null,
    },
    tree,
    files,
    truncated: false,
    generatedAt: '2026-01-01T00:00:00.000Z',
  });
  return model.endpoints.map((e) => `${e.method} ${e.path} ${e.file}:${e.line}`);
}

describe('Go routers across files', () => {
  it.each([
    [
      'chi mounts of Router() methods of several types, found by the value they are called on',
      {
        'go.mod': 'module example.com/shop\n\ngo 1.22\n',
        'cmd/server/main.go': lines(
          'package main',
          'import (',
          '  "github.com/go-chi/chi/v5"',
          '  "example.com/shop/accounts"',
          '  "example.com/shop/billing"',
          '  "example.com/shop/api"',
          ')',
          'func main() {',
          '  r := chi.NewRouter()',
          '  a := accounts.New(db)',
          '  r.Mount("/accounts", a.Router())',
          '  b := &billing.Handler{}',
          '  r.Mount("/billing", b.Router())',
          '  s := api.New()',
          '  r.Mount("/api", s.Router())',
          '}',
        ),
        'accounts/accounts.go': lines(
          'package accounts',
          'type Resource struct{ db *DB }',
          'func New(db *DB) *Resource {',
          '  return &Resource{db: db}',
          '}',
          'func (rs *Resource) Router() chi.Router {',
          '  r := chi.NewRouter()',
          '  r.Get("/", rs.list)',
          '  return r',
          '}',
        ),
        'billing/billing.go': lines(
          'package billing',
          'func (h *Handler) Router() chi.Router {',
          '  r := chi.NewRouter()',
          '  r.Post("/{id}/pay", h.pay)',
          '  return r',
          '}',
        ),
        'api/api.go': lines(
          'package api',
          'type API struct {',
          '  Profiles *ProfileResource',
          '}',
          'func New() *API {',
          '  return &API{}',
          '}',
          'func (a *API) Router() chi.Router {',
          '  r := chi.NewRouter()',
          '  r.Mount("/profiles", a.Profiles.router())',
          '  return r',
          '}',
        ),
        'api/profiles.go': lines(
          'package api',
          'func (rs *ProfileResource) router() chi.Router {',
          '  r := chi.NewRouter()',
          '  r.Put("/{id}", rs.update)',
          '  return r',
          '}',
        ),
      },
      [
        'GET /accounts accounts/accounts.go:8',
        'PUT /api/profiles/{id} api/profiles.go:4',
        'POST /billing/{id}/pay billing/billing.go:4',
      ],
    ],
    [
      'gin groups handed to functions of the package and of another, chained and reused',
      {
        'go.mod': 'module example.com/drive\n\ngo 1.22\n',
        'server/router.go': lines(
          'package server',
          'import "example.com/drive/server/handles"',
          'func Init(e *gin.Engine) {',
          '  api := e.Group("/api")',
          '  auth := api.Group("", middlewares.Auth)',
          '  admin(auth.Group("/admin", middlewares.AuthAdmin))',
          '  users := api.Group("/users")',
          '  handles.Users(users)',
          '}',
          'func admin(g *gin.RouterGroup) {',
          '  g.GET("/meta", meta)',
          '  task := g.Group("/task")',
          '  handles.SetupTaskRoute(task)',
          '}',
        ),
        'server/handles/task.go': lines(
          'package handles',
          'func taskRoute(g *gin.RouterGroup, m *Manager) {',
          '  g.GET("/done", done)',
          '}',
          'func SetupTaskRoute(g *gin.RouterGroup) {',
          '  taskRoute(g.Group("/upload"), uploads)',
          '  taskRoute(g.Group("/copy"), copies)',
          '}',
        ),
        'server/handles/users.go': lines(
          'package handles',
          'func Users(g *gin.RouterGroup) {',
          '  g.GET("", list)',
          '  g.POST("/", add)',
          '}',
        ),
      },
      [
        'GET /api/admin/task/upload/done server/handles/task.go:3',
        'GET /api/admin/task/copy/done server/handles/task.go:3',
        'GET /api/users server/handles/users.go:3',
        'POST /api/users/ server/handles/users.go:4',
        'GET /api/admin/meta server/router.go:11',
      ],
    ],
    [
      'a group prefix made of a constant of another package',
      {
        'go.mod': 'module example.com/svc\n\ngo 1.22\n',
        'config/config.go': 'package config\n\nconst APIPrefix = "api/v3"\n',
        'router/router.go': lines(
          'package router',
          'import "example.com/svc/config"',
          'func New() *gin.Engine {',
          '  r := gin.New()',
          '  v := r.Group("/" + config.APIPrefix)',
          '  v.GET("/tags/:id", tag)',
          '  return r',
          '}',
        ),
        'main.go': 'package main\nfunc main() { router.New() }\n',
      },
      ['GET /api/v3/tags/:id router/router.go:6'],
    ],
  ])('%s', (_name, files, expected) => expect(endpoints(files)).toEqual(expected));
});
