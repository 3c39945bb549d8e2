import { describe, expect, it } from 'vitest';
import { readRoutes, withHandlers } from './routes';
import { type HandlerFacts, findHandler } from './handlers';
import { languageOf, stripComments } from '../text/text';

type Repo = Record<string, string>;

/** The handler of the route of `route` at `line`, found in `files`, each importing `imports`. */
function handlerIn(
  files: Repo,
  route: string,
  line: number,
  imports: Record<string, string[]> = {},
): Partial<HandlerFacts> | null | 'no route' {
  const text = files[route]!;
  const r = withHandlers(route, text, readRoutes(route, text)).find((x) => x.line === line);
  if (!r) return 'no route';
  if (!r.handler) return null;
  const paths = Object.keys(files);
  const found = findHandler(
    {
      texts: (f) => {
        const t = files[f];
        const kind = languageOf(f);
        return t === undefined
          ? undefined
          : stripComments(t, kind === 'py' || kind === 'rb' ? 'hash' : 'slash');
      },
      sourcePaths: paths,
      importsOf: (f) => imports[f] ?? [],
      kindOf: languageOf,
    },
    route,
    r.handler,
  );
  if (!found) return null;
  const { file, name, reads, writes, many, redirects, queues, sends } = found;
  return { file, name, reads, writes, many, redirects, queues, sends };
}

const does = (
  file: string,
  name: string,
  d: Partial<HandlerFacts> = {},
): Partial<HandlerFacts> => ({
  file,
  name,
  reads: false,
  writes: false,
  many: null,
  redirects: false,
  queues: false,
  sends: [],
  ...d,
});

// One small repository per form a route names its handler in, and what the handler does.
const cases: [
  string,
  Repo,
  string,
  number,
  Record<string, string[]>,
  Partial<HandlerFacts> | null,
][] = [
  [
    'Express: a controller module, the service it calls saving a model',
    {
      'src/routes/user.route.js': [
        "const { userController } = require('../controllers');",
        "const { userValidation } = require('../validations');",
        "router.route('/').post(validate(userValidation.createUser), userController.createUser);",
      ].join('\n'),
      'src/validations/user.validation.js': 'const createUser = { body: {} };',
      'src/controllers/user.controller.js': [
        'const createUser = catchAsync(async (req, res) => {',
        '  const user = await userService.createUser(req.body);',
        '  res.status(201).send(user);',
        '});',
      ].join('\n'),
      'src/services/user.service.js':
        'const createUser = async (body) => {\n  return User.create(body);\n};',
    },
    'src/routes/user.route.js',
    3,
    {
      'src/routes/user.route.js': [
        'src/validations/user.validation.js',
        'src/controllers/user.controller.js',
      ],
      'src/controllers/user.controller.js': ['src/services/user.service.js'],
    },
    does('src/controllers/user.controller.js', 'createUser', { writes: true }),
  ],
  [
    'Express: an inline handler that redirects',
    { 'app.js': "app.get('/old', (req, res) => {\n  res.redirect('/new');\n});" },
    'app.js',
    1,
    {},
    does('app.js', '', { redirects: true }),
  ],
  [
    'Flask: the function under the decorator, reading many rows and queuing a task',
    {
      'app/routes.py': [
        "@bp.route('/posts')",
        '@login_required',
        'def posts():',
        '    items = Post.query.order_by(Post.id).all()',
        "    current_app.task_queue.enqueue('app.tasks.export')",
        "    return render_template('posts.html', items=items)",
        '',
        'def other():',
        '    db.session.commit()',
      ].join('\n'),
    },
    'app/routes.py',
    1,
    {},
    does('app/routes.py', 'posts', { reads: true, many: true, queues: true }),
  ],
  [
    "Flask: a class called is a constructor, not its class's every method",
    {
      'app/api.py':
        "@bp.route('/users', methods=['POST'])\ndef create_user():\n    user = User()\n    db.session.add(user)\n",
      'app/models.py':
        'class User(db.Model):\n    def launch_task(self):\n        current_app.task_queue.enqueue("export")\n',
    },
    'app/api.py',
    1,
    { 'app/api.py': ['app/models.py'] },
    does('app/api.py', 'create_user', { writes: true }),
  ],
  [
    'Rails: an action the controller has no method for renders its view and does nothing else',
    {
      'config/routes.rb':
        'Rails.application.routes.draw do\n  resources :pages, only: [:index]\nend',
      'app/controllers/pages_controller.rb': 'class PagesController < ApplicationController\nend',
    },
    'config/routes.rb',
    2,
    {},
    does('app/controllers/pages_controller.rb', 'index'),
  ],
  [
    "Django: a class-based view named by path(), a generic view's model saved",
    {
      'catalog/urls.py':
        "urlpatterns = [\n    path('author/create/', views.AuthorCreate.as_view()),\n]",
      'catalog/views.py':
        'class AuthorCreate(CreateView):\n    model = Author\n    fields = ["name"]\n',
    },
    'catalog/urls.py',
    2,
    { 'catalog/urls.py': ['catalog/views.py'] },
    does('catalog/views.py', 'AuthorCreate', { writes: true }),
  ],
  [
    'Rails: resources give the controller and its action by the method',
    {
      'config/routes.rb':
        'Rails.application.routes.draw do\n  resources :repos, only: [:index]\nend',
      'app/controllers/repos_controller.rb':
        'class ReposController < ApplicationController\n  def index\n    @repos = Repo.where(open: true)\n  end\n\n  def show\n    @repo = Repo.find(params[:id])\n  end\nend',
    },
    'config/routes.rb',
    2,
    {},
    does('app/controllers/repos_controller.rb', 'index', { reads: true, many: true }),
  ],
  [
    "Rails: a route to: 'controller#action' in a namespace, a mail delivered later",
    {
      'config/routes.rb':
        "Rails.application.routes.draw do\n  namespace :admin do\n    post 'invites', to: 'invites#create'\n  end\nend",
      'app/controllers/admin/invites_controller.rb':
        'class Admin::InvitesController < ApplicationController\n  def create\n    invite = Invite.create!(invite_params)\n    InviteMailer.invite(invite).deliver_later\n    redirect_to admin_root_path\n  end\nend',
    },
    'config/routes.rb',
    3,
    {},
    does('app/controllers/admin/invites_controller.rb', 'create', {
      writes: true,
      sends: ['email'],
      redirects: true,
    }),
  ],
  [
    'Rails: a route to: redirect(…) is answered by the route itself',
    {
      'config/routes.rb':
        'Rails.application.routes.draw do\n  get "old", to: redirect("/new")\nend',
    },
    'config/routes.rb',
    2,
    {},
    does('config/routes.rb', '', { redirects: true }),
  ],
  [
    "Laravel: [Controller::class, 'method'] and 'Controller@method'",
    {
      'routes/web.php':
        "<?php\nRoute::get('/items', [ItemController::class, 'index']);\nRoute::post('/items', 'ItemController@store');",
      'app/Http/Controllers/ItemController.php':
        '<?php\nclass ItemController extends Controller\n{\n    public function index()\n    {\n        return view("items", ["items" => Item::all()]);\n    }\n    public function store()\n    {\n        $item = new Item;\n        $item->save();\n        return redirect()->route("items");\n    }\n}',
    },
    'routes/web.php',
    3,
    {},
    does('app/Http/Controllers/ItemController.php', 'store', { writes: true, redirects: true }),
  ],
  [
    'Spring: the annotated method, one record through a repository',
    {
      'src/main/java/x/OwnerController.java': [
        'class OwnerController {',
        '  private final OwnerRepository owners;',
        '  @GetMapping("/owners/{id}")',
        '  public String showOwner(@PathVariable int id, Model model) {',
        '    model.addAttribute(this.owners.findById(id));',
        '    return "owners/details";',
        '  }',
        '}',
      ].join('\n'),
    },
    'src/main/java/x/OwnerController.java',
    3,
    {},
    does('src/main/java/x/OwnerController.java', 'showOwner', { reads: true, many: false }),
  ],
  [
    'Go: a method value on a handler, the database method it calls found by name',
    {
      'router/router.go':
        'func Create(r *gin.Engine, h *api.UserAPI) {\n\tr.POST("/user", h.CreateUser)\n}',
      'api/user.go':
        'func (a *UserAPI) CreateUser(ctx *gin.Context) {\n\ta.DB.CreateUser(&user)\n\tctx.JSON(200, user)\n}',
      'database/user.go':
        'func (d *GormDatabase) CreateUser(user *model.User) error {\n\treturn d.DB.Create(user).Error\n}',
    },
    'router/router.go',
    2,
    {},
    does('api/user.go', 'CreateUser', { writes: true }),
  ],
  [
    'NestJS: the decorated method with decorated parameters, the injected service typed by its class',
    {
      'src/users/users.controller.ts': [
        "@Controller('users')",
        'export class UsersController {',
        '  constructor(private readonly usersService: UsersService) {}',
        '  @Get()',
        '  findAll(@Query() query: QueryUserDto) {',
        '    return this.usersService.findAll(query);',
        '  }',
        '}',
      ].join('\n'),
      'src/files/files.service.ts':
        'export class FilesService {\n  findAll() {\n    return [];\n  }\n}',
      'src/users/users.service.ts':
        'export class UsersService {\n  findAll() {\n    return this.usersRepository.find({});\n  }\n}',
    },
    'src/users/users.controller.ts',
    4,
    {
      'src/users/users.controller.ts': ['src/files/files.service.ts', 'src/users/users.service.ts'],
    },
    does('src/users/users.controller.ts', 'findAll', { reads: true, many: true }),
  ],
  // A Python body runs to the first line indented no deeper that is code outside brackets.
  [
    'Python: a dedented multi-line string is inside the body',
    {
      'app/routes.py': [
        '@app.route("/report", methods=["POST"])',
        'def report():',
        '    db.session.execute(text("""',
        'UPDATE orders SET seen = 1',
        '"""))',
        '    db.session.commit()',
        '    return redirect(url_for("main.index"))',
      ].join('\n'),
    },
    'app/routes.py',
    1,
    {},
    does('app/routes.py', 'report', { writes: true, redirects: true }),
  ],
  [
    'Python: a dedented line inside brackets, and one after a backslash, are inside the body',
    {
      'app/routes.py': [
        '@bp.route("/export", methods=["POST"])',
        'def export():',
        '    current_app.task_queue.enqueue(',
        '"app.tasks.export", timeout=600)',
        '    done = True and \\',
        'True',
        '    return redirect(url_for("main.index"))',
      ].join('\n'),
    },
    'app/routes.py',
    1,
    {},
    does('app/routes.py', 'export', { queues: true, redirects: true }),
  ],
  [
    'Python: a bracket in a string or an f-string opens nothing, so the body ends',
    {
      'app/routes.py': [
        '@app.get("/items")',
        'def items():',
        '    note = f"{names["items"]} (beta"',
        '    return {"hint": "call me (maybe", "note": note}',
        '',
        'def purge():',
        '    db.session.commit()',
      ].join('\n'),
    },
    'app/routes.py',
    1,
    {},
    does('app/routes.py', 'items'),
  ],
  [
    "Python: a method's body ends at the next method of its class, not at the class's end",
    {
      'shop/urls.py': "urlpatterns = [\n    path('<int:pk>/view/', views.view),\n]",
      'shop/views.py': [
        'def view(request, pk):',
        '    item = get_object_or_404(Item, pk=pk)',
        '    item.get_image(request)',
        '    return render(request, "item.html", {"item": item})',
      ].join('\n'),
      'shop/models.py': [
        'class Item(models.Model):',
        '    def get_image(self, request):',
        '        return self.image',
        '',
        '    def sync_units(self):',
        '        Unit.objects.create(item=self)',
        '        fetch_task.delay(self.pk)',
      ].join('\n'),
    },
    'shop/urls.py',
    2,
    { 'shop/urls.py': ['shop/views.py'], 'shop/views.py': ['shop/models.py'] },
    does('shop/views.py', 'view', { reads: true, many: false }),
  ],
  [
    'a handler named but defined nowhere in the repository',
    { 'src/routes.js': "router.get('/things', things.list);" },
    'src/routes.js',
    1,
    {},
    null,
  ],
];

describe('the handler a route names', () => {
  it.each(cases)('%s', (_name, files, route, line, imports, expected) => {
    expect(handlerIn(files, route, line, imports)).toEqual(expected);
  });
});
