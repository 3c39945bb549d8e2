// Cuts a repository's analysed source files into at most 16 components (one apartment each):
// groups by folder, splitting container and oversized folders while the count allows, then
// gives each group a layer scored from folder words, file kinds and content, a code-style
// name, its technologies, an entry flag and a one-sentence summary.
import type { BilingualText, Layer, ModelComponent } from '../model';
import { shorten, titleCase } from '../text/text';
import { componentLabels, subjectOfPath } from '../text/labels';
import { isTestPath } from './fileChoice';
import { aiStack, packageTable, usesAi } from './services';
import { patternSetByFirst } from '../text/scan';

export interface SourceFile {
  path: string;
  lines: number;
  text: string;
  packages: string[];
  routes: string[];
}

interface Group {
  path: string;
  direct: boolean;
  files: SourceFile[];
}

const containers = new Set(['src', 'app', 'lib', 'packages', 'apps', 'internal', 'pkg', 'source']);
const roleWords = new Set(
  'components pages routes services modules features views screens api controllers handlers middleware lib utils helpers hooks models db agent agents jobs workers tests prompts tools'.split(
    ' ',
  ),
);
const tieOrder: Layer[] = [
  'api',
  'data',
  'ai',
  'jobs',
  'security',
  'interface',
  'logic',
  'shared',
  'infra',
  'tests',
];

const layerWords: [Layer, string][] = [
  [
    'interface',
    'components component pages page views view screens screen ui layouts layout templates template',
  ],
  [
    'api',
    'routes route router routers controllers controller handlers handler endpoints endpoint resolvers resolver graphql urls api',
  ],
  ['security', 'auth middleware permissions permission guards guard security jwt login'],
  ['logic', 'services service domain usecases usecase use_cases core business logic'],
  ['ai', 'agents agent llm ai prompts prompt chains chain tools tool'],
  ['jobs', 'tasks task jobs job workers worker queues queue cron consumers consumer celery'],
  [
    'data',
    'models model entities entity repositories repository db database schema schemas migrations migration dao prisma',
  ],
  ['shared', 'utils util helpers helper common shared types type constants lib'],
  ['infra', 'config settings infra deploy scripts'],
];
const wordLayers = new Map<string, Layer[]>();
for (const [layer, words] of layerWords) {
  for (const w of words.split(' ')) wordLayers.set(w, [...(wordLayers.get(w) ?? []), layer]);
}

const contentRules: [Layer, number, RegExp][] = [
  [
    'api',
    3,
    /@app\.(get|post|put|patch|delete|route)\(|@router\.(get|post|put|patch|delete)\(|\bapp\.(get|post|put|patch|delete)\(\s*['"`]|\brouter\.(get|post|put|patch|delete)\(\s*['"`]|@(Get|Post|Put|Patch|Delete|Controller|RestController|RequestMapping)\b|@api_view|JsonResponse|\bRoute::(get|post|put|patch|delete)\(|export\s+(async\s+)?function\s+(GET|POST|PUT|PATCH|DELETE)\b/,
  ],
  [
    'data',
    3,
    /models\.Model|\bdb\.Model|@Entity\b|mongoose\.Schema|declarative_base|new PrismaClient|@Table\b/,
  ],
  ['jobs', 3, /@shared_task|@app\.task|@celery|new Worker\(/],
  ['security', 1, /\bjwt\.|passport\.|bcrypt/],
  ['interface', 2, /createRoot\(|ReactDOM\.render|from\s+['"]react['"]/],
  ['infra', 2, /\bapp\.listen\(|uvicorn\.run\(|http\.ListenAndServe\(/],
];
const entryText =
  /if\s+__name__\s*==\s*['"]__main__['"]|createRoot\(|ReactDOM\.render\(|app\.listen\(|uvicorn\.run\(|http\.ListenAndServe\(/;
// The content rules and the entry test in one search of the text: the last answer is the entry's.
const contentTests = patternSetByFirst([...contentRules.map(([, , re]) => re), entryText]);
const toolConfig =
  /^([\w-]+\.config|\.?eslintrc|\.?prettierrc|gulpfile|gruntfile|karma\.conf|protractor\.conf)\.[cm]?[jt]s$/i;

const aiPackages = new Map<string, boolean>();

/** Whether a package is an AI one (memoised: the same packages recur in every file). */
function isAiPackage(p: string): boolean {
  let ai = aiPackages.get(p);
  if (ai === undefined) {
    ai = usesAi([p]);
    if (aiPackages.size > 10_000) aiPackages.clear();
    aiPackages.set(p, ai);
  }
  return ai;
}

// Scores are kept per layer in tie order, so the first highest one wins.
const layerAt = new Map<Layer, number>(tieOrder.map((l, i) => [l, i]));
const at = (l: Layer): number => layerAt.get(l) as number;
const wordScores = new Map<string, [number, number][]>();
for (const [w, layers] of wordLayers)
  wordScores.set(
    w,
    layers.map((l) => [at(l), w === 'api' ? 1 : 2]),
  );
const interfaceAt = at('interface');
const apiAt = at('api');
const infraAt = at('infra');
const aiAt = at('ai');
const ruleScores = contentRules.map(([l, w]) => [at(l), w] as const);
const groupedFolder = /^\(.+\)$/;

/** Adds what one lower-cased folder or file name says about the layer. */
function addWord(score: number[], word: string): void {
  if (groupedFolder.test(word)) score[interfaceAt]! += 1;
  const found = wordScores.get(word);
  if (found !== undefined) for (const [i, n] of found) score[i]! += n;
}

/** The scores that the words of a lower-cased folder path give every file in it. */
function folderScores(dir: string): number[] {
  const score = tieOrder.map(() => 0);
  for (const part of dir.split('/')) addWord(score, part);
  return score;
}

/**
 * What a file's path and text say about it: the layer it leans to, how strongly, and whether
 * its text starts the program (null when that was not read).
 */
interface FileFacts {
  path: string;
  layer: Layer;
  score: number;
  entryText: boolean | null;
}

/**
 * The facts of one file. `folders` remembers the folder scores of the caller's files: the
 * files of a folder share them.
 */
function fileFacts(
  path: string,
  text: string,
  packages: string[],
  folders: Map<string, number[]>,
): FileFacts {
  if (isTestPath(path)) return { path, layer: 'tests', score: 1, entryText: null };
  const lower = path.toLowerCase();
  const cut = lower.lastIndexOf('/');
  let score: number[];
  if (cut < 0) score = tieOrder.map(() => 0);
  else {
    const dir = lower.slice(0, cut);
    let shared = folders.get(dir);
    if (shared === undefined) {
      shared = folderScores(dir);
      folders.set(dir, shared);
    }
    score = shared.slice();
  }
  const lastName = lower.slice(cut + 1);
  addWord(score, lastName.replace(/\.[^.]*$/, ''));
  const name = path.slice(path.lastIndexOf('/') + 1);
  // The name patterns hold no "/", so they are tried on the name alone.
  if (/\.(tsx|jsx|vue|svelte)$/i.test(name)) score[interfaceAt]! += 3;
  if (lastName === 'urls.py') score[apiAt]! += 3;
  if (lastName === 'views.py') score[apiAt]! += 2;
  if (/^settings(\.[^/.]+)?$/i.test(name)) score[infraAt]! += 2;
  if (lastName === 'wsgi.py' || lastName === 'asgi.py') score[infraAt]! += 3;
  if (toolConfig.test(name)) score[infraAt]! += 3;
  if (packages.some(isAiPackage)) score[aiAt]! += 4;
  const found = contentTests(text);
  for (let i = 0; i < ruleScores.length; i++) {
    if (!found[i]) continue;
    const [l, w] = ruleScores[i]!;
    score[l]! += w;
  }
  let best: Layer = 'logic';
  let top = 0;
  for (let i = 0; i < tieOrder.length; i++) {
    if (score[i]! > top) {
      best = tieOrder[i]!;
      top = score[i]!;
    }
  }
  return { path, layer: best, score: top, entryText: found[contentRules.length]! };
}

/** The layer a file leans to, and how strongly. */
export function fileLayer(
  path: string,
  text: string,
  packages: string[],
): { layer: Layer; score: number } {
  const { layer, score } = fileFacts(path, text, packages, new Map());
  return { layer, score };
}

/** The layer of a group of files from their own layers. */
export function groupLayer(files: readonly { path: string; layer: Layer; score: number }[]): Layer {
  const others = files.filter((f) => f.layer !== 'tests');
  const tests = files.length - others.length;
  if (others.length === 0 || tests > others.length) return 'tests';
  const total = new Map<Layer, number>();
  for (const f of others)
    total.set(f.layer, (total.get(f.layer) ?? 0) + (f.score === 0 ? 1 : f.score));
  let best = others[0]!.layer;
  for (const l of tieOrder) if ((total.get(l) ?? 0) > (total.get(best) ?? 0)) best = l;
  return best;
}

const technologies: [string, string][] = [
  ['react', 'React'],
  ['@react-three/fiber', 'React Three Fiber'],
  ['next', 'Next.js'],
  ['vue', 'Vue'],
  ['nuxt', 'Nuxt'],
  ['svelte', 'Svelte'],
  ['@angular/core', 'Angular'],
  ['three', 'Three.js'],
  ['tailwindcss', 'Tailwind CSS'],
  ['django', 'Django'],
  ['flask', 'Flask'],
  ['fastapi', 'FastAPI'],
  ['sqlalchemy', 'SQLAlchemy'],
  ['express', 'Express'],
  ['@nestjs/core', 'NestJS'],
  ['fastify', 'Fastify'],
  ['hono', 'Hono'],
  ['koa', 'Koa'],
  ['org.springframework', 'Spring'],
  ['org.mybatis', 'MyBatis'],
  ['org.apache.ibatis', 'MyBatis'],
  ['illuminate/database/eloquent', 'Eloquent'],
  ['illuminate', 'Laravel'],
  ['rails', 'Rails'],
  ['typeorm', 'TypeORM'],
  ['@nestjs/typeorm', 'TypeORM'],
  ['@prisma/client', 'Prisma'],
  ['prisma', 'Prisma'],
  ['mongoose', 'Mongoose'],
  ['celery', 'Celery'],
  ['github.com/gin-gonic/gin', 'Gin'],
  ['github.com/gofiber/fiber', 'Fiber'],
  ['github.com/labstack/echo', 'Echo'],
  ['github.com/go-chi/chi', 'chi'],
  ['gorm.io/gorm', 'GORM'],
  ['github.com/jinzhu/gorm', 'GORM'],
];

const technologyOf = packageTable(technologies);

// The names one package stands for; the same packages recur in every file of a repository.
const namesOfPackage = new Map<string, string[]>();

function packageNames(p: string): string[] {
  let names = namesOfPackage.get(p);
  if (names === undefined) {
    const ai = aiStack([p]);
    names = [technologyOf(p), ai?.provider, ai?.framework].filter(
      (n): n is string => typeof n === 'string' && n !== '',
    );
    if (namesOfPackage.size > 10_000) namesOfPackage.clear();
    namesOfPackage.set(p, names);
  }
  return names;
}

/** Technology names of the packages a file imports, each once. */
export function techOf(packages: string[]): string[] {
  const out: string[] = [];
  for (const p of packages) for (const n of packageNames(p)) if (!out.includes(n)) out.push(n);
  return out;
}

/** Whether a file's path alone says it starts the program. */
function isEntryPath(path: string, entryFiles: ReadonlySet<string>): boolean {
  if (entryFiles.has(path)) return true;
  const slash = path.lastIndexOf('/');
  const name = path.slice(slash + 1);
  const dir = slash < 0 ? '' : path.slice(0, slash);
  const parent = dir.slice(dir.lastIndexOf('/') + 1);
  if (/^(main|index)\.[^.]+$/i.test(name) && (dir === '' || containers.has(parent))) return true;
  if (/^(app|manage|wsgi|asgi)\.py$/.test(name)) return true;
  return /^server\.(ts|tsx|js|mjs|cjs|py|go)$/.test(name);
}

/** Whether a file starts the program. */
export function isEntryFile(
  file: { path: string; text: string },
  entryFiles: ReadonlySet<string>,
): boolean {
  return isEntryPath(file.path, entryFiles) || entryText.test(file.text);
}

const summaries: Record<Layer, [BilingualText, BilingualText | null]> = {
  interface: [
    { pt: 'Mostra as telas que a pessoa usa.', en: 'Shows the screens the person uses.' },
    {
      pt: 'Mostra as telas de {s} que a pessoa usa.',
      en: 'Shows the {s} screens the person uses.',
    },
  ],
  api: [
    {
      pt: 'Recebe os pedidos das telas e encaminha cada um para quem resolve.',
      en: 'Takes the requests from the screens and passes each one to whoever handles it.',
    },
    {
      pt: 'Recebe os pedidos sobre {s} e encaminha para quem resolve.',
      en: 'Takes the requests about {s} and passes each one to whoever handles it.',
    },
  ],
  security: [
    {
      pt: 'Confere quem pode entrar e o que cada pessoa pode fazer.',
      en: 'Checks who can get in and what each person may do.',
    },
    {
      pt: 'Confere quem pode entrar em {s} e o que cada pessoa pode fazer.',
      en: 'Checks who can get into {s} and what each person may do.',
    },
  ],
  logic: [
    { pt: 'Aplica as regras do negócio.', en: 'Applies the business rules.' },
    { pt: 'Aplica as regras de {s}.', en: 'Applies the rules for {s}.' },
  ],
  ai: [
    {
      pt: 'Conversa com um modelo de IA para decidir o que fazer.',
      en: 'Talks to an AI model to decide what to do.',
    },
    {
      pt: 'Conversa com um modelo de IA para decidir o que fazer com {s}.',
      en: 'Talks to an AI model to decide what to do about {s}.',
    },
  ],
  jobs: [
    {
      pt: 'Faz os trabalhos demorados nos bastidores, sem a pessoa esperar.',
      en: 'Does the slow work behind the scenes, so the person does not have to wait.',
    },
    {
      pt: 'Faz os trabalhos demorados sobre {s} nos bastidores, sem a pessoa esperar.',
      en: 'Does the slow work on {s} behind the scenes, so the person does not have to wait.',
    },
  ],
  data: [
    {
      pt: 'Guarda e encontra as informações do sistema.',
      en: "Keeps and finds the system's information.",
    },
    {
      pt: 'Guarda e encontra as informações sobre {s}.',
      en: 'Keeps and finds the information about {s}.',
    },
  ],
  shared: [
    {
      pt: 'Funções de apoio usadas em várias partes.',
      en: 'Support functions used in many parts.',
    },
    null,
  ],
  infra: [{ pt: 'Configura e publica o sistema.', en: 'Sets up and publishes the system.' }, null],
  tests: [
    {
      pt: 'Testes que garantem que o resto funciona.',
      en: 'Tests that check the rest keeps working.',
    },
    null,
  ],
};

/** One sentence on what a layer does, about a subject when one is given and the layer has it. */
export function layerSummary(layer: Layer, subject: BilingualText | null): BilingualText {
  const [plain, withSubject] = summaries[layer];
  if (!withSubject || !subject) return { ...plain };
  return {
    pt: shorten(withSubject.pt.replace('{s}', subject.pt), 140),
    en: shorten(withSubject.en.replace('{s}', subject.en), 140),
  };
}

// ---------------------------------------------------------------------------------------------
// Grouping

// The building has one apartment per component.
const maxComponents = 16;
const dirOfPath = (p: string) => (p.lastIndexOf('/') < 0 ? '' : p.slice(0, p.lastIndexOf('/')));
const lastFolder = (p: string) => p.slice(p.lastIndexOf('/') + 1);

/**
 * The folder below `groupPath` that a file of folder `dir` goes to: the first one down that is
 * not a container, or `dir` when every one is.
 */
function childKey(groupPath: string, dir: string): string {
  let from = groupPath === '' ? 0 : groupPath.length + 1;
  for (;;) {
    const slash = dir.indexOf('/', from);
    const end = slash < 0 ? dir.length : slash;
    if (!containers.has(dir.slice(from, end))) return dir.slice(0, end);
    if (slash < 0) return dir;
    from = slash + 1;
  }
}

function split(g: Group, dirs: ReadonlyMap<SourceFile, string>): Group[] {
  const direct: SourceFile[] = [];
  const children = new Map<string, SourceFile[]>();
  for (const f of g.files) {
    const dir = dirs.get(f)!;
    if (dir === g.path) {
      direct.push(f);
      continue;
    }
    const key = childKey(g.path, dir);
    const list = children.get(key);
    if (list) list.push(f);
    else children.set(key, [f]);
  }
  const out: Group[] = [...children].map(([path, files]) => ({ path, direct: false, files }));
  if (direct.length > 0) out.push({ path: g.path, direct: true, files: direct });
  return out;
}

/**
 * Whether a folder too wide to split within the limit is cut like a container anyway: it holds
 * more than half of all files, in more sibling packages than there are apartments (a folder of
 * drivers, plugins or providers, laid out as a monorepo's packages are). Such a folder never
 * fits split, and left whole one apartment would stand for most of the repository; cut, its
 * largest packages are shown beside the rest. A folder of siblings that holds less stays one
 * part among the others.
 */
function holdsMostPackages(g: Group, parts: readonly Group[], total: number): boolean {
  return g.files.length * 2 > total && parts.filter((p) => !p.direct).length > maxComponents;
}

// The words a folder or repository name is written in: "django-locallibrary-tutorial",
// "flask_restx" and "My App" are all cut at their separators.
const nameWords = (name: string) =>
  name
    .toLowerCase()
    .split(/[^\p{L}\p{N}]+/u)
    .filter((w) => w !== '');

/**
 * Whether a folder is named like the project, as the package holding a project's code is: the
 * repository's name or a run of its words, written with any separators ("wger" in wger,
 * "locallibrary" in django-locallibrary-tutorial, "petclinic" in spring-petclinic-rest). A single
 * word that says what code does ("api" in shop-api) names a part, not the project.
 */
function namedLikeProject(folder: string, repoWords: readonly string[]): boolean {
  const words = nameWords(folder);
  if (words.length === 0) return false;
  const name = words.join('');
  for (let from = 0; from < repoWords.length; from++) {
    let run = '';
    for (let to = from; to < repoWords.length && run.length < name.length; to++) {
      run += repoWords[to]!;
      if (run === name) return to > from || !(wordLayers.has(name) || roleWords.has(name));
    }
  }
  return false;
}

function groupFiles(files: SourceFile[], repoName: string): Group[] {
  const groups: Group[] = [];
  const byFirst = new Map<string, Group>();
  // Each file's folder, cut from its path once: every split asks for it again.
  const dirs = new Map<SourceFile, string>();
  for (const f of files) {
    const dir = dirOfPath(f.path);
    dirs.set(f, dir);
    const slash = dir.indexOf('/');
    const first = slash < 0 ? dir : dir.slice(0, slash);
    let g = byFirst.get(first);
    if (!g) {
      g = { path: first, direct: first === '', files: [] };
      byFirst.set(first, g);
      groups.push(g);
    }
    g.files.push(f);
  }
  const total = files.length;
  const repoWords = nameWords(repoName);
  const marked = new Set<Group>();
  // A group's files never change once it exists, and every round weighs the open groups again.
  // Each split is kept with the folder it was cut at.
  const partsOf = new Map<Group, { parts: Group[]; at: string }>();
  const splitOnce = (g: Group): { parts: Group[]; at: string } => {
    let cut = partsOf.get(g);
    if (cut === undefined) {
      let at = g.path;
      let parts = split(g, dirs);
      // A folder that only holds one folder (src/main/java/io/shop/…) says nothing about how
      // its code is cut: the split is judged where the folders first branch, or where files lie.
      if (!containers.has(lastFolder(g.path)))
        while (parts.length === 1 && !parts[0]!.direct) {
          at = parts[0]!.path;
          parts = split(parts[0]!, dirs);
        }
      cut = { parts, at };
      partsOf.set(g, cut);
    }
    return cut;
  };
  // The package a project's code sits in (wger/ beside manage.py, src/shop/, a Java package
  // path ending in shop/) holds most of the files and is named like the project: like src/, its
  // name says nothing of how the code is cut, so it is cut like a container.
  const isContainer = (g: Group): boolean =>
    containers.has(lastFolder(g.path)) ||
    (g.files.length * 2 > total &&
      splitOnce(g).parts.length >= 2 &&
      (namedLikeProject(lastFolder(g.path), repoWords) ||
        namedLikeProject(lastFolder(splitOnce(g).at), repoWords)));
  for (let iteration = 0; iteration < 500; iteration++) {
    const open = groups
      .filter((g) => !g.direct && !marked.has(g))
      .sort(
        (a, b) =>
          b.files.length - a.files.length || (a.path < b.path ? -1 : a.path > b.path ? 1 : 0),
      );
    let chosen: { group: Group; parts: Group[]; container: boolean } | null = null;
    for (const g of open) {
      const container = isContainer(g);
      const { parts } = splitOnce(g);
      if (
        container ||
        ((g.files.length > 0.3 * total || g.files.length > 40) && parts.length >= 2)
      ) {
        chosen = { group: g, parts, container };
        break;
      }
    }
    if (!chosen) break;
    const { group, parts, container } = chosen;
    if (
      !container &&
      (parts.length < 2 ||
        (groups.length - 1 + parts.length > maxComponents &&
          !holdsMostPackages(group, parts, total)))
    ) {
      marked.add(group);
      continue;
    }
    groups.splice(groups.indexOf(group), 1);
    groups.push(...parts);
  }
  if (groups.length <= maxComponents) return groups;
  return [...groups].sort((a, b) => b.files.length - a.files.length).slice(0, maxComponents);
}

function baseName(path: string, repoName: string): string {
  if (path === '') return titleCase(repoName);
  const folders = path.split('/');
  const plain = folders.filter((f) => !containers.has(f));
  if (plain.length === 0) return titleCase(repoName);
  const last = folders[folders.length - 1]!;
  const lastPlain = plain[plain.length - 1]!;
  if (containers.has(last) && !['src', 'app', 'source'].includes(last))
    return titleCase(`${lastPlain} ${last}`);
  if (roleWords.has(lastPlain.toLowerCase()) && plain.length >= 2)
    return titleCase(`${plain[plain.length - 2]!} ${lastPlain}`);
  return titleCase(lastPlain);
}

/**
 * The components of a repository (at most 16) from its analysed source files, with layers,
 * names, technologies, entry flags, summaries and labels.
 */
export function buildComponents(input: {
  files: SourceFile[];
  repoName: string;
  entryFiles: ReadonlySet<string> | string[];
}): ModelComponent[] {
  const entryFiles = input.entryFiles instanceof Set ? input.entryFiles : new Set(input.entryFiles);
  if (input.files.length === 0) return [];
  const groups = groupFiles(input.files, input.repoName);
  const folders = new Map<string, number[]>();
  const given = new Set<string>();
  const components = groups.map((g): ModelComponent => {
    let name = baseName(g.path, input.repoName);
    if (given.has(name)) {
      const plain = g.path.split('/').filter((f) => f !== '' && !containers.has(f));
      const previous = plain.length >= 2 ? plain[plain.length - 2]! : null;
      let candidate = previous ? `${titleCase(previous)} ${name}` : null;
      for (let n = 2; candidate === null || given.has(candidate); n++) candidate = `${name} ${n}`;
      name = candidate;
    }
    given.add(name);
    const facts = g.files.map((f) => fileFacts(f.path, f.text, f.packages, folders));
    const layer = groupLayer(facts);
    const counted = facts.some((l) => l.layer === layer || l.score === 0)
      ? g.files.filter((_, i) => facts[i]!.layer === layer || facts[i]!.score === 0)
      : g.files;
    const tally = new Map<string, number>();
    for (const f of counted)
      for (const t of techOf(f.packages)) tally.set(t, (tally.get(t) ?? 0) + 1);
    const tech = [...tally]
      .sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0))
      .slice(0, 5)
      .map(([t]) => t);
    return {
      id: g.direct ? `${g.path}#direct` : g.path,
      name,
      path: g.path,
      direct: g.direct,
      layer,
      files: g.files.length,
      lines: g.files.reduce((n, f) => n + f.lines, 0),
      tech,
      entry: g.files.some(
        (f, i) =>
          isEntryPath(f.path, entryFiles) || (facts[i]!.entryText ?? entryText.test(f.text)),
      ),
      summary: layerSummary(layer, subjectOfPath(g.path)),
      label: { pt: '', en: '' },
    };
  });
  const labels = componentLabels(components);
  return components.map((c, i) => ({ ...c, label: labels[i]! }));
}
