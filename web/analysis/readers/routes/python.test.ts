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
    [
      'FastAPI: every method decorator, api_route with its methods, add_api_route',
      'app/main.py',
      [
        'app = FastAPI()',
        '@app.head("/ping")',
        'def ping(): ...',
        '@app.options("/ping")',
        'def ping_options(): ...',
        '@app.api_route("/echo", methods=["GET", "POST"])',
        'async def echo(): ...',
        '@app.api_route("/plain")',
        'def plain(): ...',
        'router = APIRouter(prefix="/tasks")',
        'router.add_api_route("/{id}", read_task, methods=["PUT"])',
        'router.add_api_route(path="/", endpoint=list_tasks)',
      ].join('\n'),
      [
        'HEAD /ping @2',
        'OPTIONS /ping @4',
        'GET /echo @6',
        'POST /echo @6',
        'GET /plain @8',
        'PUT /tasks/{id} @11',
        'GET /tasks/ @12',
      ],
    ],
    [
      'Flask: add_url_rule with a function, with methods and with a class view',
      'app/views.py',
      [
        "bp = Blueprint('users', __name__, url_prefix='/users')",
        "app.add_url_rule('/', 'index', index)",
        "app.add_url_rule('/login', view_func=login, methods=['GET', 'POST'])",
        "bp.add_url_rule('/<int:id>', view_func=UserAPI.as_view('user'))",
        'class UserAPI(MethodView):',
        '    def get(self, id): ...',
        '    def delete(self, id): ...',
      ].join('\n'),
      ['GET / @2', 'GET /login @3', 'POST /login @3', 'GET /users/<int:id> @4'],
    ],
    [
      'Flask-RESTX: resources routed on a namespace at several paths, and add_resource',
      'app/api/cats.py',
      [
        "ns = Namespace('cats', description='Cats')",
        "dogs = Namespace('dogs', path='/hounds')",
        "@ns.route('/', '/all')",
        "@ns.doc('list')",
        'class CatList(Resource):',
        '    def get(self): ...',
        '    def post(self): ...',
        "@dogs.route('/<id>')",
        'class Dog(Resource): ...',
        "api = Api(app, prefix='/api')",
        "api.add_resource(Todo, '/todos/<id>', '/todo/<id>')",
        "@api.route('/hello')",
        'class Hello(Resource): ...',
        "inline = api.namespace('birds')",
        "@inline.route('/')",
        'class Birds(Resource): ...',
      ].join('\n'),
      [
        'ANY /cats/ @3',
        'ANY /cats/all @3',
        'ANY /hounds/<id> @8',
        'ANY /api/hello @12',
        'ANY /api/birds/ @15',
        'ANY /api/todos/<id> @11',
        'ANY /api/todo/<id> @11',
      ],
    ],
    [
      'Starlette: Route tables, nested Mounts, and a class endpoint',
      'app/main.py',
      [
        'from starlette.routing import Mount, Route',
        'routes = [',
        '    Route("/", endpoint=homepage),',
        '    Route("/items", items, methods=["GET", "POST"]),',
        '    Mount("/users", routes=[',
        '        Route("/", users),',
        '        Mount("/{id}", routes=[Route("/posts", UserPosts)]),',
        '    ]),',
        '    Mount("/static", StaticFiles(directory="static")),',
        ']',
        'app = Starlette(routes=routes)',
      ].join('\n'),
      ['GET / @3', 'GET /items @4', 'POST /items @4', 'GET /users/ @6', 'GET /users/{id}/posts @7'],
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
        { prefix: '/bp', line: 3, name: 'bp', spec: null, func: '', replacesOwn: true },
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
