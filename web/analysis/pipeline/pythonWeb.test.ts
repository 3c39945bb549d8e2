import { describe, expect, it } from 'vitest';
import { endpoints as read, type Repo } from './__fixtures__/endpoints';

const endpoints = (files: Repo): string[] => read(files).sort();
const lines = (...l: string[]) => l.join('\n');

// Each case is a small FastAPI, Starlette or Flask application over a few files; the whole
// list of endpoints is compared, so one too many fails as a missing one does.
const cases: [string, Repo, string[]][] = [
  [
    'FastAPI: an application built in another module mounted at a path, and a router made by a function',
    {
      'svc/main.py': lines(
        'from fastapi import FastAPI',
        'from svc.api import v1',
        'from svc.api.health import make_router',
        'app = FastAPI()',
        'app.mount("/api/v1", v1.app)',
        'app.include_router(make_router(), prefix="/health")',
      ),
      'svc/api/v1.py': lines(
        'from fastapi import FastAPI',
        'from svc.api import items',
        'app = FastAPI()',
        'app.include_router(items.router, prefix="/items")',
        '@app.get("/info")',
        'def info(): ...',
      ),
      'svc/api/items.py': lines('router = APIRouter()', '@router.get("/")', 'def all_items(): ...'),
      'svc/api/health.py': lines(
        'def make_router():',
        '    router = APIRouter()',
        '    @router.get("/live")',
        '    def live(): ...',
        '    return router',
      ),
    },
    [
      'GET /api/v1/info svc/api/v1.py:5',
      'GET /api/v1/items/ svc/api/items.py:2',
      'GET /health/live svc/api/health.py:3',
    ],
  ],
  [
    'FastAPI: prefixes written as expressions of constants and texts',
    {
      'app/config.py': lines(
        'class Settings(BaseSettings):',
        '    API_V1_STR: str = "/api/v1"',
        'BASE = "/shop"',
        'settings = Settings()',
      ),
      'app/main.py': lines(
        'from app.config import settings, BASE',
        'from app import env',
        'from app.api import items, users, orders, admin',
        'app = FastAPI()',
        'app.include_router(items.router, prefix=settings.API_V1_STR + "/items")',
        'app.include_router(users.router, prefix=f"{BASE}/users")',
        'app.mount(env.base_path() + "/orders", orders.app)',
        'app.include_router(admin.router, prefix="/admin" + env.admin_path())',
      ),
      'app/env.py': 'def base_path():\n    return os.environ.get("BASE_PATH", "")\n',
      'app/api/items.py': 'router = APIRouter()\n@router.get("/{id}")\ndef one(): ...\n',
      'app/api/users.py': 'router = APIRouter()\n@router.get("/me")\ndef me(): ...\n',
      'app/api/orders.py': 'app = FastAPI()\n@app.post("/")\ndef add(): ...\n',
      'app/api/admin.py': 'router = APIRouter()\n@router.get("/stats")\ndef stats(): ...\n',
    },
    [
      // The unknown head of "/orders" is left out: its known tail is kept. "/admin" with an
      // unknown tail would be a wrong prefix, so none is given.
      'GET /api/v1/items/{id} app/api/items.py:2',
      'GET /shop/users/me app/api/users.py:2',
      'GET /stats app/api/admin.py:2',
      'POST /orders/ app/api/orders.py:2',
    ],
  ],
  [
    'Starlette: an application of another module mounted in a route table',
    {
      'web/app.py': lines(
        'from starlette.applications import Starlette',
        'from starlette.routing import Mount, Route',
        'from web import api',
        'app = Starlette(routes=[',
        '    Route("/", home),',
        '    Mount("/api", app=api.app),',
        '])',
      ),
      'web/api.py': lines(
        'from starlette.routing import Route, Router',
        'from web.endpoints import Users',
        'app = Router(routes=[Route("/users", Users), Route("/ping", ping, methods=["POST"])])',
      ),
      'web/endpoints.py': lines(
        'class Users(HTTPEndpoint):',
        '    async def get(self, request): ...',
        '    async def post(self, request): ...',
      ),
    },
    [
      'GET / web/app.py:5',
      'GET /api/users web/api.py:3',
      'POST /api/ping web/api.py:3',
      'POST /api/users web/api.py:3',
    ],
  ],
  [
    "Flask: a url_prefix given at registration replaces the blueprint's own, nested blueprints, class views",
    {
      'app/__init__.py': lines(
        'from flask import Flask',
        'from app.shop import shop',
        'from app.auth import auth',
        'app = Flask(__name__)',
        "app.register_blueprint(shop, url_prefix='/store')",
        'app.register_blueprint(auth)',
      ),
      'app/shop.py': lines(
        'from flask import Blueprint',
        'from app.cart import cart',
        'from app.views import ItemAPI',
        "shop = Blueprint('shop', __name__, url_prefix='/shop')",
        "shop.register_blueprint(cart, url_prefix='/cart')",
        "@shop.route('/')",
        'def index(): ...',
        "shop.add_url_rule('/items/<int:id>', view_func=ItemAPI.as_view('item'))",
      ),
      'app/cart.py': lines(
        "cart = Blueprint('cart', __name__)",
        "@cart.post('/add')",
        'def add(): ...',
      ),
      'app/auth.py': lines(
        "auth = Blueprint('auth', __name__, url_prefix='/auth')",
        "@auth.route('/login', methods=['GET', 'POST'])",
        'def login(): ...',
      ),
      'app/views.py': lines(
        'class ItemAPI(MethodView):',
        '    def get(self, id): ...',
        '    def patch(self, id): ...',
      ),
    },
    [
      'GET /auth/login app/auth.py:2',
      'GET /store/ app/shop.py:6',
      'GET /store/items/<int:id> app/shop.py:8',
      'PATCH /store/items/<int:id> app/shop.py:8',
      'POST /auth/login app/auth.py:2',
      'POST /store/cart/add app/cart.py:2',
    ],
  ],
  [
    'Flask-RESTX: an Api on a blueprint, namespaces added with and without a path, resources',
    {
      'app/__init__.py': lines(
        'from flask import Flask',
        'from app.apis import blueprint',
        'app = Flask(__name__)',
        'app.register_blueprint(blueprint)',
      ),
      'app/apis/__init__.py': lines(
        'from flask import Blueprint',
        'from flask_restx import Api',
        'from .cats import ns as cats',
        'from .dogs import api as dogs',
        "blueprint = Blueprint('api', __name__, url_prefix='/api/1')",
        'api = Api(blueprint)',
        'api.add_namespace(cats)',
        "api.add_namespace(dogs, path='/hounds')",
      ),
      'app/apis/cats.py': lines(
        "ns = Namespace('cats')",
        "@ns.route('/')",
        'class CatList(Resource):',
        '    def get(self): ...',
        '    def post(self): ...',
        "@ns.route('/<id>')",
        'class Cat(Resource):',
        '    def get(self, id): ...',
      ),
      'app/apis/dogs.py': lines(
        "api = Namespace('dogs', description='Dogs')",
        "@api.route('/<id>', '/by-name/<name>')",
        'class Dog(Resource):',
        '    def delete(self, id): ...',
      ),
    },
    [
      'DELETE /api/1/hounds/<id> app/apis/dogs.py:2',
      'DELETE /api/1/hounds/by-name/<name> app/apis/dogs.py:2',
      'GET /api/1/cats/ app/apis/cats.py:2',
      'GET /api/1/cats/<id> app/apis/cats.py:6',
      'POST /api/1/cats/ app/apis/cats.py:2',
    ],
  ],
];

describe('FastAPI, Starlette and Flask applications', () => {
  it.each(cases)('%s', (_name, files, expected) => expect(endpoints(files)).toEqual(expected));
});
