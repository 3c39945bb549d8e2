// The built-in example: a small made-up shop, analysed like any repository and opened as a
// ready presentation file with a few renamed residents, titles, guide texts and commits, so a
// new user sees what the studio makes without signing in anywhere.
import type { Guide, ProjectModel } from '../analysis/model';
import { analyzeProject } from '../analysis/pipeline/pipeline';
import { emptyEdits, type Override, type StudioEdits } from '../analysis/edits';
import { exampleFiles } from './example-files';
import { buildPresentation, githubWebUrl, type PresentationFile } from './presentation';
import type { CommitDetail, CommitFile } from './records';
import { bilingual as t } from '../analysis/bilingual';
import { requirementKey } from '../analysis/requirements/requirements';

const actorNames: Record<string, Override> = {
  'frontend/src/pages': t('Shop screens', 'Telas da loja'),
  'frontend/src/components': t('Product shelf', 'Prateleira de produtos'),
  'frontend/src#direct': t('Shop app', 'App da loja'),
  'frontend/src/lib#direct': t('Calculator', 'Calculadora'),
  'backend/src/routes': t('Checkout counter', 'Balcão'),
  'backend/src/middleware': t('Doorman', 'Porteiro'),
  'backend/src/services': t('Shop rules', 'Regras da loja'),
  'backend/src/db': t('Stockroom', 'Estoque'),
  'backend/src#direct': t('Server', 'Servidor'),
  'backend/tests': t('Inspector', 'Inspetor'),
  // The requirement document's actor.
  'person:Cliente': t('Customer', 'Cliente'),
};

const titles: Record<string, Override> = {
  'journey:POST /cart': t('Add to cart', 'Adicionar ao carrinho'),
  'journey:POST /orders': t('Check out', 'Finalizar compra'),
};

// The requirement document is written in Portuguese, like the shop's own texts; its scenes
// get English titles and steps here, keyed by the requirement's identifier.
const requirementTexts: Record<string, { title: Override; steps: Override[] }> = {
  RF01: {
    title: t('RF01 · Check out', 'RF01 · Finalizar compra'),
    steps: [
      t('taps Check out', 'toca em Finalizar compra'),
      t('sends the order with the address', 'envia o pedido com o endereço'),
      t('asks for the purchase', 'solicita a compra'),
      t('charges it by Pix', 'cobra pelo Pix'),
      t('creates the order and takes it off the stock', 'cria o pedido e baixa o estoque'),
      t('e-mails the receipt', 'envia o recibo por e-mail'),
    ],
  },
  RF02: {
    title: t('RF02 · Add to cart', 'RF02 · Adicionar ao carrinho'),
    steps: [
      t('taps Add to cart', 'toca em Adicionar ao carrinho'),
      t('sends the product and the quantity', 'envia o produto e a quantidade'),
      t('asks to add it to the cart', 'solicita a inclusão no carrinho'),
      t('keeps the item for the customer', 'guarda o item para o cliente'),
    ],
  },
  RF03: { title: t('RF03 · Look up orders', 'RF03 · Consultar pedidos'), steps: [] },
};

/** The edits that give the example's requirement scenes their English texts. */
function requirementEdits(model: ProjectModel): Pick<StudioEdits, 'titles' | 'steps'> {
  const titles: Record<string, Override> = {};
  const steps: Record<string, Override> = {};
  for (const r of model.requirements?.items ?? []) {
    const texts = requirementTexts[r.id];
    if (!texts) continue;
    const id = `requirement:${requirementKey(r)}`;
    titles[id] = texts.title;
    texts.steps.forEach((step, i) => (steps[`${id}#${i}`] = step));
  }
  return { titles, steps };
}

const guideTexts: Record<string, Pick<Guide, 'name' | 'does' | 'why' | 'use' | 'scene'>> = {
  'Finalizar compra': {
    name: t('Check out', 'Finalizar compra'),
    does: t(
      'Places the order, charges it by Pix through Mercado Pago, updates the stock and e-mails the receipt.',
      'Fecha o pedido, cobra pelo Pix no Mercado Pago, baixa o estoque e manda o recibo por e-mail.',
    ),
    why: t(
      'It is where the sale happens: the customer pays without leaving the shop and gets the confirmation straight away.',
      'É o momento em que a venda acontece: o cliente paga sem sair da loja e já recebe a confirmação.',
    ),
    use: [
      t('Open the cart.', 'Abra o carrinho.'),
      t(
        'Check the products and the delivery address.',
        'Confira os produtos e o endereço de entrega.',
      ),
      t('Tap Check out and pay by Pix.', 'Toque em Finalizar compra e pague pelo Pix.'),
    ],
    scene: 'journey:POST /orders',
  },
  'Adicionar ao carrinho': {
    name: t('Add to cart', 'Adicionar ao carrinho'),
    does: t(
      'Keeps the chosen product in the signed-in customer’s cart.',
      'Guarda o produto escolhido no carrinho de quem está logado.',
    ),
    why: t(
      'The customer gathers what they want and pays for it all at once.',
      'O cliente junta o que quer comprar e fecha tudo de uma vez.',
    ),
    use: [
      t('Pick a product on the shelf.', 'Escolha um produto na prateleira.'),
      t('Tap Add to cart.', 'Toque em Adicionar ao carrinho.'),
    ],
    scene: 'journey:POST /cart',
  },
};

const authors = {
  A: { name: 'Marina Duarte', login: 'marinaduarte', avatarUrl: null },
  B: { name: 'Caio Ferraz', login: 'caioferraz', avatarUrl: null },
  C: { name: 'Lívia Sampaio', login: 'liviasampaio', avatarUrl: null },
};

type FileRow = [path: string, additions: number, deletions: number, added?: true];

const commitRows: [
  headline: string,
  author: keyof typeof authors,
  days: number,
  files: FileRow[],
][] = [
  [
    'feat: pagamento por Pix',
    'A',
    0.4,
    [
      ['backend/src/services/orders.ts', 28, 6],
      ['backend/package.json', 1, 0],
    ],
  ],
  [
    'fix: estoque ficava negativo em compras simultâneas',
    'B',
    1.2,
    [['backend/src/services/orders.ts', 9, 3]],
  ],
  ['feat: e-mail de pedido confirmado', 'C', 3.5, [['backend/src/services/orders.ts', 14, 1]]],
  ['style: carrinho mais claro no celular', 'C', 5, [['frontend/src/pages/CartPage.tsx', 33, 21]]],
  ['test: testes de finalizar compra', 'B', 8, [['backend/tests/orders.test.ts', 41, 0, true]]],
  [
    'perf: lista de produtos mais rápida',
    'A',
    11,
    [
      ['backend/src/services/products.ts', 6, 9],
      ['backend/prisma/schema.prisma', 2, 0],
    ],
  ],
  [
    'feat: loja com produtos e carrinho',
    'C',
    15,
    [
      ['frontend/src/pages/ProductsPage.tsx', 64, 0, true],
      ['frontend/src/pages/CartPage.tsx', 48, 0, true],
      ['backend/src/routes/orders.ts', 22, 0, true],
    ],
  ],
];

/** The example's commits, newest first, dated back from `now`. */
export function exampleCommits(now: Date): CommitDetail[] {
  return commitRows.map(([headline, author, days, rows], index) => {
    const files: CommitFile[] = rows.map(([path, additions, deletions, added]) => ({
      path,
      previousPath: null,
      status: added ? 'added' : 'modified',
      additions,
      deletions,
      patch: null,
      truncated: false,
    }));
    const additions = files.reduce((sum, f) => sum + f.additions, 0);
    const deletions = files.reduce((sum, f) => sum + f.deletions, 0);
    return {
      sha: (180_092_928 + 7_919 * index).toString(16).padEnd(40, '0'),
      headline,
      body: '',
      author: { ...authors[author] },
      date: new Date(now.getTime() - days * 86_400_000).toISOString(),
      parents: 1,
      url: githubWebUrl,
      stats: { additions, deletions, total: additions + deletions },
      files,
      filesTruncated: false,
    };
  });
}

/** The example's model as the analyser reads it at `now`, with the guide texts laid over. */
export function exampleProjectModel(now: Date): ProjectModel {
  const generatedAt = now.toISOString();
  const model = analyzeProject({
    repo: {
      owner: 'exemplo',
      name: 'mercado',
      branch: 'main',
      sha: 'm1e2r3c4',
      private: false,
      description: null,
    },
    tree: Object.entries(exampleFiles).map(([path, text]) => ({
      path,
      type: 'blob',
      size: text.length,
    })),
    files: exampleFiles,
    truncated: false,
    generatedAt,
  });
  const guides = model.guides?.map((g) => {
    const over = guideTexts[g.name.pt];
    return over ? { ...g, ...over } : g;
  });
  return { ...model, generatedAt, ...(guides ? { guides } : {}) };
}

/** The example presentation, built at `now`. */
export function exampleModel(now: Date = new Date()): PresentationFile {
  const model = exampleProjectModel(now);
  const requirements = requirementEdits(model);
  const edits: StudioEdits = {
    ...emptyEdits,
    actors: { ...actorNames },
    titles: { ...titles, ...requirements.titles },
    steps: requirements.steps,
    hidden: [],
  };
  return buildPresentation(model, edits, exampleCommits(now));
}
