import { describe, expect, it } from 'vitest';
import {
  fieldAllowed,
  mailSubjects,
  matchEndpoint,
  readActions,
  readCalls,
  readCodeDetails,
  readModels,
  readScreen,
  sentFields,
  workerNames,
} from './codeDetails';

const ep = (method: string, path: string) => ({
  method,
  path,
  file: 'api/x.py',
  line: 1,
  component: 'api',
});

describe('readCalls', () => {
  it.each([
    ["fetch(`${API}/orders/${id}`, {method: 'DELETE'})", [['DELETE', '/orders/{param}']]],
    ["fetch('orders')", []],
    ["api('orders')", [['GET', '/orders']]],
    ["await fetch('https://shop.example.com/api/items?x=1')", [['GET', '/api/items?x=1']]],
    ["axios.post('/users', {name, email, password})", [['POST', '/users']]],
    ["ordersApi.del('/orders/' + id)", [['DELETE', '/orders/{param}']]],
    ["api.get('/items/' + id)", [['GET', '/items/{param}']]],
    ["cache.get('/x'); myfetch('/y'); obj.fetch('/z')", []],
    ["// fetch('/commented')", []],
    ['useFetch(\'/a\', { method: "post" })', [['POST', '/a']]],
  ])('%s', (text, expected) => {
    expect(readCalls('web/src/a.ts', text).map((c) => [c.method, c.url])).toEqual(expected);
  });

  it('reads only script files', () => expect(readCalls('a.py', "fetch('/x')")).toEqual([]));
});

describe('matchEndpoint', () => {
  const endpoints = [
    ep('GET', '/api/orders/:id'),
    ep('DELETE', '/api/orders/:id'),
    ep('ANY', '/items/<pk>'),
    ep('POST', '/cart/'),
  ];
  it.each([
    ['/orders/{param}', 'DELETE', 'DELETE /api/orders/:id'],
    ['/orders/{param}', 'PATCH', 'GET /api/orders/:id'],
    ['/api/items/{param}?q=1', 'POST', 'ANY /items/<pk>'],
    ['/cart', 'GET', 'POST /cart/'],
    ['/nothing', 'GET', null],
  ])('%s %s', (url, method, out) => {
    const e = matchEndpoint(url, endpoints, method);
    expect(e ? `${e.method} ${e.path}` : null).toBe(out);
  });
});

describe('fields', () => {
  it.each([
    ['name', true],
    ['customerName', true],
    ['password', false],
    ['userPasswordHash', false],
    ['createdAt', false],
    ['csrf_token', false],
    ['stripeApiKey', false],
    ['api_key', false],
    ['cardNumber', false],
  ])('fieldAllowed(%s)', (n, ok) => expect(fieldAllowed(n)).toBe(ok));

  it('reads the sent object of a call, leaving sensitive fields out', () => {
    const text =
      "async function save() {\n  await axios.post('/users', {name, email, password})\n}";
    expect(sentFields(text, 2)).toEqual(['name', 'email']);
    const body =
      "fetch('/orders', {\n  method: 'POST',\n  body: JSON.stringify({ 'item': x, qty: 2, nested: { a: 1 }, ...rest })\n})";
    expect(sentFields(body, 1)).toEqual(['item', 'qty', 'nested']);
  });
});

describe('readModels', () => {
  it.each([
    [
      'schema.prisma',
      'model User {\n  id Int @id\n  email String @unique\n  name String?\n  createdAt DateTime\n  posts Post[]\n}',
      [{ name: 'User', fields: ['email', 'name'], line: 1 }],
    ],
    [
      'shop/models.py',
      'class Order(models.Model):\n    total = models.DecimalField()\n    user = models.ForeignKey(User)\n    # note = models.TextField()\n\nclass Helper(object):\n    x = models.IntegerField()\n',
      [{ name: 'Order', fields: ['total'], line: 1 }],
    ],
    [
      'later.py',
      'import x\n  class Inner(Base):\n    a = Column(Integer)\nsubclass B(Base):\nclass Late(Base):\n\n  b = Column(Integer)\n\nclass Next(Base):\n',
      [
        { name: 'Late', fields: ['b'], line: 5 },
        { name: 'Next', fields: [], line: 9 },
      ],
    ],
    [
      'db.py',
      'class Item(Base):\n    __tablename__ = "items"\n    id = Column(Integer)\n    title: Mapped[str] = mapped_column(String)\n    price = sa.Column(Float)\nx = 1\n',
      [{ name: 'Item', fields: ['title', 'price'], line: 1 }],
    ],
    [
      'models.js',
      "const userSchema = new mongoose.Schema({ name: String, email: String });\nmodule.exports = mongoose.model('Order', new Schema({ total: Number }));\nsequelize.define('Tag', { label: DataTypes.STRING });",
      [
        { name: 'User', fields: ['name', 'email'], line: 1 },
        { name: 'Order', fields: ['total'], line: 2 },
        { name: 'Tag', fields: ['label'], line: 3 },
      ],
    ],
    // A declaration that holds only one of the words a model needs is still read.
    [
      'user.js',
      '// the user\nconst userSchema = new Schema({ name: String, email: String });',
      [{ name: 'User', fields: ['name', 'email'], line: 2 }],
    ],
    [
      'tag.js',
      "sequelize.define('Tag', { label: DataTypes.STRING });",
      [{ name: 'Tag', fields: ['label'], line: 1 }],
    ],
    [
      'entity.ts',
      '@Entity()\nexport class Product {\n  @PrimaryGeneratedColumn()\n  id: number;\n  @Column()\n  @Index()\n  title: string;\n  other: string;\n}',
      [{ name: 'Product', fields: ['title'], line: 1 }],
    ],
    // Blocks inside blocks: the outer one holds the inner one's lines too, its first and last
    // lines count up to its braces, and a block that never closes has no fields.
    [
      'nested.prisma',
      [
        'model Shop { email String',
        'model Inner {',
        '    name String',
        '  }',
        '  phone String }',
        'model One { code Int }',
        'model Open {',
        '  title String',
      ].join('\n'),
      [
        { name: 'Shop', fields: ['email', 'name', 'phone'], line: 1 },
        { name: 'Inner', fields: ['name'], line: 2 },
        { name: 'One', fields: ['code'], line: 6 },
        { name: 'Open', fields: [], line: 7 },
      ],
    ],
    // A column is read within its class's braces, even where the same text read past them
    // would make one (a "(" whose ")" stands after the class's "}").
    [
      'across.ts',
      '@Entity() class Tag { @Column( } ) title: string; }\n@Entity() class Note {\n  @Column() body: string;\n}',
      [
        { name: 'Tag', fields: [], line: 1 },
        { name: 'Note', fields: ['body'], line: 2 },
      ],
    ],
    // An object that never closes is no object literal: it has no keys.
    [
      'open.js',
      "sequelize.define('Tag', { label: DataTypes.STRING,\nsequelize.define('Note', { body: 1 });",
      [
        { name: 'Tag', fields: [], line: 1 },
        { name: 'Note', fields: ['body'], line: 2 },
      ],
    ],
  ])('%s', (path, text, expected) => expect(readModels(path, text)).toEqual(expected));
});

describe('readScreen', () => {
  it.each([
    [
      'a heading, buttons and labelled fields',
      'Orders.tsx',
      '<h1>Meus pedidos</h1><form><label>Nome <input name="n"/></label><input placeholder="E-mail" />' +
        '<input type="hidden" name="h"/><button>Salvar</button><button>Salvar</button><input type="submit" value="Enviar"/></form>',
      { title: 'Meus pedidos', buttons: ['Salvar', 'Enviar'], fields: ['Nome', 'E-mail'] },
    ],
    [
      'field names when nothing else labels them',
      'Form.jsx',
      '<h2>1. Passo</h2><h2>Cadastro</h2><input name="customerName"/><input name="zipCode"/><input name="password"/><select name="x" tabIndex={-1}></select>',
      { title: 'Cadastro', buttons: [], fields: ['customer name', 'CEP'] },
    ],
    [
      'an h1 with an expression stops the heading search',
      'P.tsx',
      '<h1>{title}</h1><h2>Ignored</h2>\n document.title = "Painel"',
      { title: 'Painel', buttons: [], fields: [] },
    ],
    [
      'tags in any letter case, in a text with accents',
      'Login.tsx',
      '<H1>Entrar</H1>\n<Button onClick={go}>Acessar é fácil</Button></BUTTON>\n<Label>Senha <Input type="password"/></Label>',
      { title: 'Entrar', buttons: ['Acessar é fácil'], fields: ['Senha'] },
    ],
    ['not an interface file', 'a.py', '<h1>X</h1>', { title: null, buttons: [], fields: [] }],
  ])('%s', (_n, path, text, expected) => expect(readScreen(path, text)).toEqual(expected));
});

describe('readActions', () => {
  const file = (remove: string) =>
    [
      'export function Orders({ id }) {',
      '  const handleDelete = () => {',
      '    remove(id);',
      '  };',
      remove,
      '  return <button onClick={handleDelete}>Excluir</button>;',
      '}',
    ].join('\n');
  it.each([
    [
      'one function between the handler and the request',
      file("  function remove(id) {\n    api.delete('/orders/' + id);\n  }"),
      [{ button: 'Excluir', line: 8, method: 'DELETE', url: '/orders/{param}', confirm: false }],
    ],
    [
      'two functions between them',
      file(
        "  function remove(id) {\n    really(id);\n  }\n  function really(id) {\n    api.delete('/orders/' + id);\n  }",
      ),
      [],
    ],
    [
      'a confirmation on the way',
      file(
        "  function remove(id) {\n    if (!window.confirm('ok?')) return;\n    api.delete('/orders/' + id);\n  }",
      ),
      [{ button: 'Excluir', line: 9, method: 'DELETE', url: '/orders/{param}', confirm: true }],
    ],
  ])('%s', (_n, text, expected) => expect(readActions('web/Orders.tsx', text)).toEqual(expected));

  it('gives a submit button the handler of its form', () => {
    const text =
      "function Form() {\n  const send = async () => { await api.post('/contact', {name}); };\n" +
      '  return <form onSubmit={send}><button type="submit">Enviar</button></form>;\n}';
    expect(readActions('Form.tsx', text)).toEqual([
      { button: 'Enviar', line: 3, method: 'POST', url: '/contact', confirm: false },
    ]);
  });
});

describe('subjects and workers', () => {
  it('keeps plain subjects once', () => {
    expect(
      mailSubjects(
        "subject: `Pedido ${n}`\nsubject = 'Seu pedido chegou'\nsubject: \"Seu pedido chegou\"\nsubject: ''",
      ),
    ).toEqual(['Seu pedido chegou']);
    expect(
      workerNames("new Worker('./a.js'); new Worker(\"./a.js\"); // new Worker('./b.js')"),
    ).toEqual(['./a.js']);
  });
});

describe('readCodeDetails', () => {
  it('assembles calls, screens, subjects and actions, keeping the call that sends something', () => {
    const files = new Map([
      [
        'web/List.tsx',
        "import { Row } from './Row';\nexport const List = () => { fetch('/api/orders'); return <h1>Pedidos</h1>; };",
      ],
      ['web/Row.tsx', '<button>Abrir pedido</button>'],
      [
        'web/New.tsx',
        "const save = () => axios.post('/orders', {total, email});\nconst B = () => <button onClick={save}>Criar</button>;",
      ],
      ['api/mail.js', "send({ subject: 'Pedido criado' })"],
      ['tests/x.test.ts', "fetch('/orders', {method: 'POST'})"],
    ]);
    const details = readCodeDetails({
      files,
      targetsOf: (f) => (f === 'web/List.tsx' ? ['web/Row.tsx'] : []),
      compOf: (f) => f.split('/')[0] ?? null,
      endpoints: [ep('GET', '/orders'), ep('POST', '/orders')],
    });
    expect(Object.fromEntries(details.calls)).toEqual({
      'GET /orders': { file: 'web/List.tsx', sent: [] },
      'POST /orders': { file: 'web/New.tsx', sent: ['total', 'email'] },
    });
    expect(Object.fromEntries(details.screens)).toEqual({
      'web/List.tsx': { title: 'Pedidos', buttons: ['Abrir pedido'], fields: [] },
      'web/Row.tsx': { title: null, buttons: ['Abrir pedido'], fields: [] },
      'web/New.tsx': { title: null, buttons: ['Criar'], fields: [] },
    });
    expect(Object.fromEntries(details.subjects)).toEqual({ api: ['Pedido criado'] });
    expect(details.actions).toEqual([
      { file: 'web/New.tsx', button: 'Criar', method: 'POST', path: '/orders', confirm: false },
    ]);
  });
});
