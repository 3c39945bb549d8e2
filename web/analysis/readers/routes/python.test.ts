import { describe, expect, it } from 'vitest';
import { readMounts, readRoutes } from './index';

const routes = (path: string, text: string) =>
  readRoutes(path, text).map((r) => `${r.method} ${r.path} @${r.line}`);

describe('Python routes', () => {
  it.each([
    [
      'FastAPI and Flask decorators',
      'api/items.py',
      [
        '@app.route("/items", methods=["GET", "POST"])',
        'def items():',
        '    pass',
        '# @app.get("/hidden")',
        '# def hidden(): pass',
        '@router.get("/users/{id}")',
        '@requires_auth',
        'async def user(id): ...',
        '@app.post("/orphan")',
        'x = 1',
      ].join('\n'),
      ['GET /items @1', 'POST /items @1', 'GET /users/{id} @6'],
    ],
    [
      'Django urls',
      'shop/urls.py',
      [
        'urlpatterns = [',
        "    path('api/', include('shop.api.urls')),",
        "    re_path(r'^orders/(?P<pk>[0-9]+)/?$', views.order),",
        "    path('', views.home),",
        ']',
        "router.register(r'products', ProductViewSet)",
      ].join('\n'),
      ['ANY /orders/<pk>/ @3', 'ANY / @4', 'ANY /products/ @6'],
    ],
    [
      'Python routers made with their own prefix',
      'api/shop.py',
      [
        'users = APIRouter(prefix="/users")',
        "items: APIRouter = fastapi.APIRouter(tags=['x'], prefix='/items')",
        "bp = Blueprint('cart', __name__, url_prefix='/cart')",
        'plain = APIRouter()',
        '@users.get("/")',
        'def all_users(): ...',
        '@items.get("/")',
        'def all_items(): ...',
        '@bp.route("/add", methods=["POST"])',
        'def add(): ...',
        '@plain.get("/")',
        'def root(): ...',
        '@app.get("/health")',
        'def health(): ...',
      ].join('\n'),
      ['GET /users/ @5', 'GET /items/ @7', 'POST /cart/add @9', 'GET / @11', 'GET /health @13'],
    ],
  ])('%s', (_name, path, text, expected) => expect(routes(path, text)).toEqual(expected));
});

describe('Python mounts', () => {
  it.each([
    [
      'api/main.py',
      'from app.api import users\napp.include_router(users.router, prefix="/users")\napp.register_blueprint(bp, url_prefix="/bp/")',
      [
        { prefix: '/users', line: 2, name: 'users.router', spec: null, func: '' },
        { prefix: '/bp', line: 3, name: 'bp', spec: null, func: '' },
      ],
    ],
    [
      'api/app.py',
      'app.register_blueprint(a)\napp.include_router(b.router)\napp.register_blueprint(c)',
      [
        { prefix: '', line: 1, name: 'a', spec: null, func: '' },
        { prefix: '', line: 2, name: 'b.router', spec: null, func: '' },
        { prefix: '', line: 3, name: 'c', spec: null, func: '' },
      ],
    ],
    [
      'site/urls.py',
      "urlpatterns = [path('api/', include('shop.urls')), re_path(r'^v2/', include(('x.urls', 'x')))]",
      [
        { prefix: '/api', line: 1, name: null, spec: 'shop.urls', func: '' },
        { prefix: '/v2', line: 1, name: null, spec: 'x.urls', func: '' },
      ],
    ],
  ])('readMounts(%s)', (path, text, expected) => expect(readMounts(path, text)).toEqual(expected));
});
