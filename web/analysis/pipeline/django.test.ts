import { describe, expect, it } from 'vitest';
import { analyzeProject } from './pipeline';

type Repo = Record<string, string>;

const repo = {
  owner: 'o',
  name: 'site',
  branch: 'main',
  sha: 'abcdef1234',
  private: false,
  description: null,
};

function endpoints(files: Repo): string[] {
  const tree = Object.entries(files).map(([path, text]) => ({
    path,
    type: 'blob',
    size: text.length,
  }));
  const m = analyzeProject({
    repo,
    tree,
    files,
    truncated: false,
    generatedAt: '2026-01-01T00:00:00.000Z',
  });
  return m.endpoints.map((e) => `${e.method} ${e.path} ${e.file}:${e.line}`);
}

const lines = (...l: string[]) => l.join('\n');
const manage = { 'manage.py': 'import django\n' };

// Each case is a small Django project; the whole list of endpoints is compared, so a route
// served twice, or one too many, fails as a missing one does.
const cases: [string, Repo, string[]][] = [
  [
    "a DefaultRouter's viewsets: list and detail routes, lookups, actions and the API root",
    {
      ...manage,
      'shop/urls.py': lines(
        'from django.urls import include, path',
        'from rest_framework import routers',
        'from . import views',
        'router = routers.DefaultRouter()',
        "router.register(r'items', views.ItemViewSet)",
        "router.register(r'tags', views.TagViewSet, basename='tag')",
        "router.register(r'notes', views.NoteViewSet)",
        "router.register(r'logs', views.LogViewSet)",
        "urlpatterns = [path('api/', include(router.urls))]",
      ),
      'shop/views.py': lines(
        'from rest_framework import mixins, viewsets',
        'from rest_framework.decorators import action',
        'class ItemViewSet(viewsets.ModelViewSet):',
        '    @action(detail=True, methods=["post", "delete"], url_path="set-price")',
        '    def set_price(self, request, pk=None): ...',
        '    @action(detail=False)',
        '    def recent(self, request): ...',
        '    @recent.mapping.post',
        '    def add_recent(self, request): ...',
        '    def helper(self):',
        '        def list(x): ...',
        'class TagViewSet(viewsets.ReadOnlyModelViewSet):',
        '    lookup_field = "slug"',
        'class NoteViewSet(mixins.CreateModelMixin, mixins.DestroyModelMixin, viewsets.GenericViewSet):',
        '    lookup_url_kwarg = "note_id"',
        '    lookup_field = "uuid"',
        'class LogViewSet(viewsets.ViewSet):',
        '    http_method_names = ["get", "delete"]',
        '    def list(self, request): ...',
        '    def retrieve(self, request, pk=None): ...',
        '    def destroy(self, request, pk=None): ...',
        '    def update(self, request, pk=None): ...',
      ),
    },
    [
      'GET /api/ shop/urls.py:4',
      'GET /api/items/ shop/urls.py:5',
      'POST /api/items/ shop/urls.py:5',
      'GET /api/items/<pk>/ shop/urls.py:5',
      'PUT /api/items/<pk>/ shop/urls.py:5',
      'PATCH /api/items/<pk>/ shop/urls.py:5',
      'DELETE /api/items/<pk>/ shop/urls.py:5',
      'POST /api/items/<pk>/set-price/ shop/urls.py:5',
      'DELETE /api/items/<pk>/set-price/ shop/urls.py:5',
      'GET /api/items/recent/ shop/urls.py:5',
      'POST /api/items/recent/ shop/urls.py:5',
      'GET /api/tags/ shop/urls.py:6',
      'GET /api/tags/<slug>/ shop/urls.py:6',
      'POST /api/notes/ shop/urls.py:7',
      'DELETE /api/notes/<note_id>/ shop/urls.py:7',
      'GET /api/logs/ shop/urls.py:8',
      'GET /api/logs/<pk>/ shop/urls.py:8',
      'DELETE /api/logs/<pk>/ shop/urls.py:8',
    ],
  ],
  [
    'a SimpleRouter without trailing slashes, its URLs added to the list, and a viewset it cannot read',
    {
      ...manage,
      'shop/urls.py': lines(
        'from rest_framework.routers import SimpleRouter',
        'from shared.api import RemoteViewSet',
        'from .views import ItemViewSet',
        'router = SimpleRouter(trailing_slash=False)',
        "router.register('items', ItemViewSet, basename='item')",
        "router.register('remote', RemoteViewSet)",
        'urlpatterns = []',
        'urlpatterns += router.urls',
      ),
      'shop/views.py': lines(
        'from rest_framework import viewsets',
        'from rest_framework.decorators import action',
        'class ItemViewSet(viewsets.ModelViewSet):',
        '    @action(detail=True, methods=["put"])',
        '    def publish(self, request, pk=None): ...',
      ),
    },
    [
      'GET /items shop/urls.py:5',
      'POST /items shop/urls.py:5',
      'GET /items/<pk> shop/urls.py:5',
      'PUT /items/<pk> shop/urls.py:5',
      'PATCH /items/<pk> shop/urls.py:5',
      'DELETE /items/<pk> shop/urls.py:5',
      'PUT /items/<pk>/publish shop/urls.py:5',
      'ANY /remote shop/urls.py:6',
    ],
  ],
  [
    'a router filled in a module of its own and included by module (include(api.router.urls))',
    {
      ...manage,
      'site/urls.py': lines(
        'from django.urls import include, path',
        'from shop import api',
        "urlpatterns = [path('api/v1/', include(api.router.urls))]",
      ),
      'shop/api.py': lines(
        'from rest_framework import routers',
        'from .views import ItemViewSet',
        'router = routers.DefaultRouter()',
        "router.register('items', ItemViewSet)",
      ),
      'shop/views.py': lines(
        'from rest_framework import viewsets',
        'class ItemViewSet(viewsets.ReadOnlyModelViewSet): ...',
      ),
    },
    [
      'GET /api/v1/items/ shop/api.py:4',
      'GET /api/v1/items/<pk>/ shop/api.py:4',
      'GET /api/v1/ shop/api.py:3',
    ],
  ],
  [
    'a router imported by name, its URLs included under a prefix, itself included by another list',
    {
      ...manage,
      'site/urls.py': lines(
        'from django.urls import include, path',
        "urlpatterns = [path('api/', include('shop.urls'))]",
      ),
      'shop/urls.py': lines(
        'from django.urls import include, path',
        'from .routers import router',
        "urlpatterns = [path('v2/', include(router.urls))]",
      ),
      'shop/routers.py': lines(
        'from rest_framework.routers import SimpleRouter',
        'from .views import ItemViewSet',
        'router = SimpleRouter()',
        "router.register('items', ItemViewSet)",
      ),
      'shop/views.py': lines(
        'from rest_framework import mixins, viewsets',
        'class ItemViewSet(mixins.ListModelMixin, viewsets.GenericViewSet): ...',
      ),
    },
    ['GET /api/v2/items/ shop/routers.py:4'],
  ],
  [
    'base classes from another module of the repository give their actions and methods',
    {
      ...manage,
      'shop/urls.py': lines(
        'from django.urls import include, path',
        'from rest_framework.routers import SimpleRouter',
        'from . import views',
        'router = SimpleRouter()',
        "router.register('items', views.ItemViewSet)",
        'urlpatterns = [',
        "    path('', include(router.urls)),",
        "    path('pages/<int:pk>/', views.PageEdit.as_view()),",
        ']',
      ),
      'shop/views.py': lines(
        'from common.views import OwnedViewSet, StaffEdit as Edit',
        'class ItemViewSet(OwnedViewSet):',
        '    lookup_field = "code"',
        'class PageEdit(Edit):',
        '    def delete(self, request, pk): ...',
      ),
      'common/views.py': lines(
        'from django.views.generic import UpdateView',
        'from rest_framework import mixins, viewsets',
        'class OwnedViewSet(mixins.ListModelMixin, mixins.RetrieveModelMixin, viewsets.GenericViewSet):',
        '    pass',
        'class StaffEdit(UpdateView):',
        '    pass',
      ),
    },
    [
      'GET /items/ shop/urls.py:5',
      'GET /items/<code>/ shop/urls.py:5',
      'GET /pages/<int:pk>/ shop/urls.py:8',
      'POST /pages/<int:pk>/ shop/urls.py:8',
      'DELETE /pages/<int:pk>/ shop/urls.py:8',
    ],
  ],
  [
    'views imported in brackets over several lines keep their methods',
    {
      ...manage,
      'shop/urls.py': lines(
        'from django.urls import path',
        'from .apis import (',
        '    ItemListApi,',
        '    ItemDetailApi as Detail,',
        ')',
        'urlpatterns = [',
        "    path('items/', ItemListApi.as_view()),",
        "    path('items/<int:pk>/', Detail.as_view()),",
        ']',
      ),
      'shop/apis.py': lines(
        'from rest_framework import generics',
        'from rest_framework.views import APIView',
        'class ItemListApi(APIView):',
        '    def get(self, request): ...',
        '    def post(self, request): ...',
        'class ItemDetailApi(generics.RetrieveUpdateDestroyAPIView): ...',
      ),
    },
    [
      'GET /items/ shop/urls.py:7',
      'POST /items/ shop/urls.py:7',
      'GET /items/<int:pk>/ shop/urls.py:8',
      'PUT /items/<int:pk>/ shop/urls.py:8',
      'PATCH /items/<int:pk>/ shop/urls.py:8',
      'DELETE /items/<int:pk>/ shop/urls.py:8',
    ],
  ],
  [
    "Django's generic views named directly, extended under an alias, and limited by http_method_names",
    {
      ...manage,
      'shop/urls.py': lines(
        'from django.contrib.auth import views as auth_views',
        'from django.urls import path',
        'from django.views.generic import RedirectView, TemplateView',
        'from . import views',
        'urlpatterns = [',
        "    path('login/', auth_views.LoginView.as_view()),",
        "    path('logout/', auth_views.LogoutView.as_view()),",
        "    path('old/', RedirectView.as_view(url='/new/')),",
        "    path('about/', TemplateView.as_view(template_name='about.html')),",
        "    path('signout/', views.SignOut.as_view()),",
        "    path('contact/', views.Contact.as_view()),",
        "    path('edit/<int:pk>/', views.Edit.as_view()),",
        "    path('items/', views.Items.as_view()),",
        ']',
      ),
      'shop/views.py': lines(
        'from django.contrib.auth.views import LogoutView as BaseLogout',
        'from django.views import generic',
        'from rest_framework import generics',
        'class SignOut(BaseLogout):',
        '    pass',
        'class Contact(generic.FormView):',
        '    pass',
        'class Edit(generic.UpdateView):',
        '    http_method_names = ["get"]',
        'class Items(generics.ListCreateAPIView):',
        '    pass',
      ),
    },
    [
      'GET /login/ shop/urls.py:6',
      'POST /login/ shop/urls.py:6',
      'POST /logout/ shop/urls.py:7',
      'ANY /old/ shop/urls.py:8',
      'GET /about/ shop/urls.py:9',
      'POST /signout/ shop/urls.py:10',
      'GET /contact/ shop/urls.py:11',
      'POST /contact/ shop/urls.py:11',
      'GET /edit/<int:pk>/ shop/urls.py:12',
      'GET /items/ shop/urls.py:13',
      'POST /items/ shop/urls.py:13',
    ],
  ],
  [
    'function views with method decorators',
    {
      ...manage,
      'shop/urls.py': lines(
        'from django.urls import path',
        'from . import views',
        'urlpatterns = [',
        "    path('a/', views.a),",
        "    path('b/', views.b),",
        "    path('c/', views.c),",
        "    path('d/', views.d),",
        "    path('e/', views.e),",
        ']',
      ),
      'shop/views.py': lines(
        'from django.views.decorators.http import require_GET, require_POST, require_safe, require_http_methods',
        'from rest_framework.decorators import api_view',
        '@require_http_methods(["GET", "POST"])',
        'def a(request): ...',
        '@require_GET',
        'def b(request): ...',
        '@require_POST',
        'def c(request): ...',
        '@require_safe',
        'def d(request): ...',
        '@api_view(["PUT"])',
        'def e(request): ...',
      ),
    },
    [
      'GET /a/ shop/urls.py:4',
      'POST /a/ shop/urls.py:4',
      'GET /b/ shop/urls.py:5',
      'POST /c/ shop/urls.py:6',
      'GET /d/ shop/urls.py:7',
      'HEAD /d/ shop/urls.py:7',
      'PUT /e/ shop/urls.py:8',
    ],
  ],
  [
    'includes of a module, of a (patterns, app_name) tuple, nested, added with +=, and re_path groups',
    {
      ...manage,
      'site/urls.py': lines(
        'from django.urls import include, path, re_path',
        'from shop import views',
        "extra = [path('help/', views.page)]",
        'urlpatterns = [',
        "    path('shop/', include('shop.urls')),",
        "    path('more/', include((extra, 'more'), namespace='more')),",
        ']',
        "urlpatterns += [re_path(r'^archive/(?P<year>[0-9]{4})/$', views.page)]",
      ),
      'shop/urls.py': lines(
        'from django.urls import include, path',
        'from . import views',
        "urlpatterns = [path('', views.page), path('cart/', include('shop.cart.urls'))]",
      ),
      'shop/cart/urls.py': lines(
        'from django.urls import path',
        'from shop import views',
        "urlpatterns = [path('<slug:item>/', views.page)]",
      ),
      'shop/views.py': 'def page(request): ...\n',
    },
    [
      'ANY /shop/cart/<slug:item>/ shop/cart/urls.py:3',
      'ANY /shop/ shop/urls.py:3',
      'ANY /more/help/ site/urls.py:3',
      'ANY /archive/<year>/ site/urls.py:8',
    ],
  ],
  [
    'i18n_patterns serve under the language code, unless the default language has none',
    {
      ...manage,
      'site/urls.py': lines(
        'from django.conf.urls.i18n import i18n_patterns',
        'from django.urls import path',
        'from shop import views',
        "urlpatterns = [path('health/', views.page)]",
        'urlpatterns += i18n_patterns(',
        "    path('about/', views.page),",
        ')',
        "urlpatterns += i18n_patterns(path('news/', views.page), prefix_default_language=False)",
      ),
      'shop/views.py': 'def page(request): ...\n',
    },
    [
      'ANY /health/ site/urls.py:4',
      'ANY /<language_code>/about/ site/urls.py:6',
      'ANY /news/ site/urls.py:8',
    ],
  ],
];

describe('Django and REST framework routes', () => {
  it.each(cases)('%s', (_name, files, expected) => expect(endpoints(files)).toEqual(expected));
});
