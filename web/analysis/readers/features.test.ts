import { describe, expect, it } from 'vitest';
import {
  attributeValue,
  buttonFeatures,
  cleanFeatureName,
  commandFeatures,
  hasWord,
  htmlTitle,
  mergeFeatures,
  normKey,
  parseReadme,
  readFeatures,
  splitFeature,
  stripMarkdown,
  tagEnd,
  visibleText,
} from './features';

describe('text cleaners', () => {
  it.each([
    ['![logo](x.png) See [the docs](http://d) **now** and _here_.', 'See the docs now and here.'],
    ['a <b>bold</b> `code` **x', 'a bold code **x'],
    ['snake_case_word stays', 'snake_case_word stays'],
  ])('stripMarkdown(%j)', (t, out) => expect(stripMarkdown(t)).toBe(out));

  it.each([
    ['🚀 **Agenda** —', 'Agenda'],
    ['(Relatórios)', 'Relatórios'],
    ['- /start:', '/start'],
    ['-- 2 Export ::', '2 Export'],
    ['© ® Exportar', 'Exportar'],
    ['²x', '²x'],
    ['→ Salvar 😀 pedido', 'Salvar pedido'],
  ])('cleanFeatureName(%j)', (t, out) => expect(cleanFeatureName(t)).toBe(out));

  it.each([
    ['ab', true],
    ['a1', false],
    ['-- x y', false],
    ['çã', true],
    ['日本', true],
    ['é', false],
  ])('hasWord(%j) is %s', (t, word) => expect(hasWord(t)).toBe(word));

  it('normKey folds accents, case and punctuation', () =>
    expect(normKey(' Relatórios (PDF)! ')).toBe('relatorios pdf'));

  it('visibleText drops expressions, tags and entities', () => {
    expect(visibleText('Salvar {{ n }} <b>pedido</b>&nbsp;&amp; {x} () sair &copy; .')).toBe(
      'Salvar pedido & sair.',
    );
  });

  // Text inside braces, nested or left open, is dropped; a stray closing brace is dropped alone.
  it.each([
    ['a{b{c}d}e', 'ae'],
    ['}a} b', 'a b'],
    ['a {b', 'a'],
    ['{x}Enviar 😀 agora', 'Enviar 😀 agora'],
    ['Ver {n > 1 ? "itens" : "item"} 😀', 'Ver 😀'],
    ['Back to "{{ target }}"', 'Back to'],
    ["Abrir '{{ nome }}' agora", 'Abrir agora'],
    ['Voltar a «{{ g }}»', 'Voltar a'],
    ['Open “{name}”', 'Open'],
    ['Say "hi" to \'{{ n }}\'', 'Say "hi" to'],
  ])('visibleText(%j)', (markup, text) => expect(visibleText(markup)).toBe(text));

  it.each([
    ['**Agenda** — marca consultas.', { label: 'Agenda', detail: 'marca consultas.' }],
    ['**Relatórios (PDF)**: exporta', { label: 'Relatórios (PDF)', detail: 'exporta' }],
    ['**Export** (CSV): baixa tudo', { label: 'Export (CSV)', detail: 'baixa tudo' }],
    ['Login: entra com e-mail', { label: 'Login', detail: 'entra com e-mail' }],
    ['See https://x.y for more', { label: null, detail: 'See https://x.y for more' }],
  ])('splitFeature(%j)', (line, out) => expect(splitFeature(line)).toEqual(out));
});

describe('parseReadme', () => {
  it('reads the about sentence and features under feature headings only', () => {
    const text = [
      '# Loja',
      '',
      'Badge line',
      'A loja online que vende livros usados. Outra frase.',
      '',
      '## Funcionalidades',
      '- **Agenda** — marca consultas.',
      '- **Relatórios (PDF)**: exporta',
      '  em várias páginas',
      '- plain item',
      '',
      '| Nome | Faz |',
      '|---|:---:|',
      '| **Busca** | procura livros |',
      '',
      '```',
      '- **Inside** fence',
      '```',
      '## Installation',
      '- **npm** install',
      '## Features and setup',
      '- **Docker** compose',
    ].join('\n');
    expect(parseReadme(text)).toEqual({
      about: 'Badge line A loja online que vende livros usados.',
      features: [
        { label: 'Agenda', detail: 'marca consultas.', via: 'readme', ref: null },
        {
          label: 'Relatórios (PDF)',
          detail: 'exporta em várias páginas',
          via: 'readme',
          ref: null,
        },
        { label: 'Busca', detail: 'procura livros', via: 'readme', ref: null },
      ],
    });
  });

  it('takes bold items before the first subheading', () => {
    expect(
      parseReadme('# X\n- **Chat** fala\n- **Chat** again\n## Other\n- **Late** item').features,
    ).toEqual([{ label: 'Chat', detail: 'fala', via: 'readme', ref: null }]);
  });
});

describe('attributeValue', () => {
  // The name is matched in any letter case, its value in the case it is written; texts beyond
  // Latin-1 read the same.
  it.each([
    [' role="button"', 'role', 'button'],
    [' ROLE="Button"', 'role', 'Button'],
    [' Aria-Label={ "Salvar pedido" }', 'aria-label', 'Salvar pedido'],
    [" data.x = 'y' ", 'data.x', 'y'],
    [' dataxx="y"', 'data.x', null],
    [' title="Título — ✓"', 'TITLE', 'Título — ✓'],
    [' subtitle="a"', 'title', null],
    [' title=" a "', 'title', 'a'],
    [' title={x}', 'title', null],
    [' ſtyle="a"', 'style', null],
  ] as const)('%j %s', (attrs, name, value) => {
    expect(attributeValue(attrs, name)).toBe(value);
  });
});

describe('tagEnd', () => {
  // A ">" inside quotes or braces does not close a tag; the search stops at the limit.
  it.each([
    ['<a href="x>y">t', 0, 10_000, 14],
    ["<b c='>'>", 0, 10_000, 9],
    ['<c d={{ e: "}" }}>x', 0, 10_000, 18],
    ['<d {>', 0, 10_000, -1],
    ['<e }}>', 0, 10_000, 6],
    ['<f "open', 0, 10_000, -1],
    ['<g x=`a>b`>', 0, 10_000, 11],
    ['x <h>', 2, 10_000, 5],
    ['<i a=">', 0, 10_000, -1],
    ['<j xxxxxxxxxxxxxxxxxxxx>', 0, 10, -1],
    ['<j xxxxxxxxxxxxxxxxxxxx>', 0, 30, 24],
  ] as const)('%j from %d', (text, from, limit, end) => {
    expect(tagEnd(text, from, limit)).toBe(end);
  });
});

describe('buttons and commands', () => {
  it('keeps meaningful buttons and skips generic ones and containers', () => {
    const text = [
      '<button>Cancelar</button> <button>OK</button> <button className="x">Ver mais</button>',
      '<button aria-label="Salvar pedido"><Icon/></button>',
      '<div onClick={open}><form><input/></form></div>',
      '<a role="button" title="Exportar">{icon}</a>',
      '<input type="submit" value="Enviar pedido" />',
    ].join('\n');
    expect(buttonFeatures('src/Orders.tsx', text)).toEqual([
      {
        label: 'Salvar pedido',
        detail: null,
        via: 'button',
        ref: { file: 'src/Orders.tsx', line: 2 },
      },
      { label: 'Exportar', detail: null, via: 'button', ref: { file: 'src/Orders.tsx', line: 4 } },
      {
        label: 'Enviar pedido',
        detail: null,
        via: 'button',
        ref: { file: 'src/Orders.tsx', line: 5 },
      },
    ]);
    expect(buttonFeatures('src/a.ts', '<button>Salvar</button>')).toEqual([]);
  });

  // A label the page computes when it runs is not written in the file: no feature is named
  // after its expressions, whatever the attribute.
  it.each([
    '<button aria-label={`${T.speed[lang]}: ${rateLabel(rate)}`} onClick={next}>{rate}x</button>',
    '<a href="/" title={`${productName} ${t.studio[lang]}`} role="button"><Logo /></a>',
    '<button title={label}><Icon /></button>',
    '<button aria-label="{{ $t(\'save\') }}"><i /></button>',
  ])('names no feature after a computed label: %s', (text) => {
    expect(buttonFeatures('web/studio/top.tsx', text)).toEqual([]);
  });

  // Files are passed over when they lack the words every kind of button needs: each kind alone.
  it.each([
    ['<input type="submit" value="Enviar pedido">', 'Enviar pedido'],
    ['<p>x</p>\n<a href="#" onclick="go()">Abrir painel</a>', 'Abrir painel'],
    ['<div role="BUTTON" tabIndex={0}>Baixar relatório</div>', 'Baixar relatório'],
    ['<span @click="save">Salvar rascunho</span>', 'Salvar rascunho'],
    ['<p>x</p><BUTTON>Enviar convite</BUTTON>', 'Enviar convite'],
  ])('finds the only button of %j', (text, label) => {
    expect(buttonFeatures('web/page.html', text).map((f) => f.label)).toEqual([label]);
  });

  it.each([
    [
      "const { Telegraf } = require('telegraf');\nbot.command('start', 'Começa')",
      [['/start', 'Começa', 2]],
    ],
    ["program.command('start', 'Começa')", [['start', 'Começa', 1]]],
    [
      "program.command('build <dir>').description('Builds it. Fast.')",
      [['build', 'Builds it.', 1]],
    ],
    [
      "app.add_handler(CommandHandler('help', h))\nsub.add_parser('init', help='Creates files')",
      [
        ['/help', null, 1],
        ['init', 'Creates files', 2],
      ],
    ],
    [
      '@cli.command()\n@click.option("--n")\ndef sync_all(n):\n    """Syncs everything."""',
      [['sync-all', 'Syncs everything.', 1]],
    ],
    [
      '@bot.tree.command(name="ping", description="Pong back")\nasync def ping(i): ...',
      [['/ping', 'Pong back', 1]],
    ],
    ["@dp.message_handler(commands=['start'])\nasync def start(m): ...", [['/start', null, 1]]],
    ["sub.add_parser('init', help='Creates files')", [['init', 'Creates files', 1]]],
    [
      '@bot.slash_command(name="hello", description="Says hi")\nasync def hello(c): ...',
      [['/hello', 'Says hi', 1]],
    ],
  ])('commandFeatures %#', (text, expected) => {
    expect(
      commandFeatures('bot/main.py', text).map((f) => [f.label, f.detail, f.ref?.line]),
    ).toEqual(expected);
  });
});

describe('together', () => {
  it.each([
    ['<title>Vite + React</title>', null],
    ['<title>React App</title>', null],
    ['<title>My React App</title>', 'My React App'],
    ['<TITLE>Loja &amp; Café</TITLE>', 'Loja & Café'],
  ])('htmlTitle(%j)', (t, out) => expect(htmlTitle(t)).toBe(out));

  it('puts README features that code shows first, with the code place', () => {
    const merged = mergeFeatures(
      [
        { label: 'Agenda', detail: 'marca', via: 'readme', ref: null },
        { label: 'Relatórios', detail: null, via: 'readme', ref: null },
      ],
      [
        { label: 'Exportar', detail: null, via: 'button', ref: { file: 'b.tsx', line: 1 } },
        { label: 'agenda', detail: null, via: 'button', ref: { file: 'src/Agenda.tsx', line: 12 } },
        { label: '/start', detail: null, via: 'command', ref: { file: 'bot.py', line: 3 } },
      ],
    );
    expect(merged).toEqual([
      {
        label: 'agenda',
        detail: 'marca',
        via: 'button',
        ref: { file: 'src/Agenda.tsx', line: 12 },
      },
      { label: 'Relatórios', detail: null, via: 'readme', ref: null },
      { label: '/start', detail: null, via: 'command', ref: { file: 'bot.py', line: 3 } },
      { label: 'Exportar', detail: null, via: 'button', ref: { file: 'b.tsx', line: 1 } },
    ]);
  });

  it.each([
    [
      'a state of the repository',
      '# App\n\nThis repo is functionality complete -- PRs and issues welcome!\n\nA blog where people write and share posts.\n',
      'A blog where people write and share posts.',
    ],
    [
      'a pointer to a site',
      '# Heim\n\nVisit the website - https://example.org for more about it.\n\nAn application dashboard that links to every web service you run.',
      'An application dashboard that links to every web service you run.',
    ],
    [
      'a pointer in Portuguese',
      'Acesse o site da loja para ver o exemplo completo.\n\nUma loja que vende livros usados pela internet.',
      'Uma loja que vende livros usados pela internet.',
    ],
    ['nothing else', 'Check out online example: https://example.org, it is all here.\n', null],
    [
      'a sentence that describes, with a link in it',
      'See also: the docs.\n\nA tool that reads feeds (see https://example.org) and mails them.',
      'A tool that reads feeds (see https://example.org) and mails them.',
    ],
  ])('passes over a README line that describes nothing: %s', (_name, readme, about) => {
    const files = { 'README.md': readme, 'ui/index.html': '<title>Gotify</title>' };
    expect(readFeatures(files, null)).toEqual({ about, features: [] });
  });

  it('takes the first README of a depth in code-point order', () => {
    const files = {
      '\u{1F600}/README.md': 'Um painel que mostra as vendas da loja.',
      '\uFF41/README.md': 'Uma loja que vende livros usados pela internet.',
    };
    expect(readFeatures(files, null).about).toBe('Uma loja que vende livros usados pela internet.');
  });

  it('reads the shallowest README, the first index.html title and the description fallback', () => {
    const files = new Map([
      ['docs/README.md', '# Deep\n\nThis deeper readme should never be the one that is read.'],
      ['web/index.html', '<title>Painel da loja</title>'],
      ['README.md', '# Short\n'],
    ]);
    expect(readFeatures(files, null)).toEqual({ about: 'Painel da loja', features: [] });
    expect(readFeatures(files, '  A shop.  ')).toEqual({ about: 'A shop.', features: [] });
  });
});
