// The analysis pipeline: a repository's tree and the texts chosen from it become the project
// model, in a fixed order of steps (imports, routes and mounts, components, endpoints and
// links, outside services and agents, code details and pages, features, scenes, summary, then
// the author's script and the requirement documents). Synchronous and pure apart from the
// clock used for `generatedAt` when the caller gives none; every per-file reader is guarded.
import type {
  Agent,
  Endpoint,
  ExternalService,
  Guide,
  ModelComponent,
  ModelDependency,
  Page,
  ProjectModel,
  RepoRef,
} from '../model';
import { countLanguages, lineCount } from '../model';
import type { Flow } from '../scene';
import {
  componentOf,
  dirOf,
  guideFromFeature,
  languageOf,
  requirementDefaults,
  stripComments,
} from '../text/text';
import { agentLabel, screenLabel, subjectWord } from '../text/labels';
import { isRequirementDoc, isTestPath, readmePattern } from '../readers/fileChoice';
import { makeResolver, normalizePath, readImports, type Resolver } from '../readers/imports';
import { readMounts, readRoutes, withHandlers } from '../readers/routes';
import { applyGoMounts, goRepositoryConstants } from '../readers/routes/go';
import {
  mountPrefixes,
  pythonOriginalName,
  resolveMountFile,
  scriptMountPath,
} from '../readers/routes/mounts';
import {
  nestApplications,
  nestModulePrefixes,
  importFollower,
  nestFilePathConstants,
  nestPathBindings,
  nestUnservedControllers,
  servedByNest,
  type NestServing,
} from '../readers/routes/nest';
import { filePrefixes } from '../readers/routes/php';
import {
  deviseModules,
  railsDrawnPrefixes,
  railsMountedEngines,
  type DeviseModel,
} from '../readers/routes/ruby';
import {
  springInterfacePrefixes,
  springPathConstants,
  springPlaceholders,
  springServedPaths,
} from '../readers/routes/jvm';
import {
  prefixOf,
  pythonBoundAttribute,
  pythonClassRouterPrefix,
  pythonOwnPrefix,
  pythonRouteReceivers,
  pythonTextConstants,
  pythonViewMethods,
  pythonViewsetRoutes,
  type PyOutside,
  type ViewsetRoutes,
} from '../readers/routes/python';
import {
  joinRoute,
  joinServed,
  normMountPrefix,
  normRoutePath,
  type RouteFound,
  type RouteMount,
} from '../readers/routes/shared';
import type { CodeDetails } from '../readers/codeDetails';
import { matchEndpoint, readCalls } from '../readers/calls';
import { readCodeDetails } from '../readers/codeDetails';
import { readScreen } from '../readers/screens';
import { readAgents } from '../readers/agents';
import { buildExternals, composeImages, databaseLabel } from '../readers/services';
import { pageRecords, readPages } from '../readers/pages';
import { readFeatures } from '../readers/features';
import { buildComponents, isEntryFile, type SourceFile } from '../readers/components';
import { type HandlerServices, handlerKey } from '../story/storyContext';
import { type HandlerFacts, type HandlerSearch, findHandler } from '../readers/handlers';
import { writeScenes } from '../story/story';
import { projectSummary } from '../story/summary';
import { mergeScript, readScript, type ScriptReading } from '../script/script';
import { scriptFileName } from '../script/scriptFormat';
import { attachRequirements } from '../requirements/requirements';
import { readRepository, type AnalysisProgress, type RepoSource } from './readingPlan';
import { guard } from '../guard';

export type { AnalysisProgress };
export { scriptRequirementDocs } from './readingPlan';

export interface AnalysisInput {
  repo: RepoRef;
  tree: unknown;
  files: unknown;
  truncated: boolean;
  generatedAt?: string;
  authored?: string;
  requirementsSkipped?: string[];
}

type Stage = 'graph' | 'flows';

const cmp = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

const composeFile = /(^|\/)(docker-)?compose[\w.-]*\.ya?ml$/;

/**
 * The files the analysis works on, sorted out of the input once. Tests and their fixtures are
 * read and counted but kept apart: what they hold is made up for the tests, so they feed no
 * component, service, agent, feature or scene, and only form the components of layer tests.
 */
interface WorkingSets {
  /** the tree's files */
  blobs: { path: string }[];
  /** every text read */
  files: Record<string, string>;
  /** the texts read without the tests and fixtures */
  product: Record<string, string>;
  /** the product's texts without the READMEs, HTML pages and the author's script */
  analysed: Record<string, string>;
  /** the analysed files in a known source language, in code-point order */
  sourcePaths: string[];
  sourceSet: Set<string>;
  /** the tests and fixtures in a known source language, in code-point order */
  testPaths: string[];
  /** the line count of every text read but the READMEs, HTML pages and the author's script */
  linesOf: Map<string, number>;
  /** every path of the tree and of the texts read */
  allPaths: Set<string>;
}

function workingSets(input: AnalysisInput): WorkingSets {
  const blobs = (Array.isArray(input.tree) ? input.tree : []).filter(
    (e): e is { path: string } =>
      e !== null &&
      typeof e === 'object' &&
      (e as { type?: unknown }).type === 'blob' &&
      typeof (e as { path?: unknown }).path === 'string',
  );
  const files: Record<string, string> = {};
  if (input.files && typeof input.files === 'object' && !Array.isArray(input.files)) {
    for (const [p, t] of Object.entries(input.files as Record<string, unknown>))
      if (typeof t === 'string') files[p] = t;
  }
  const isNonCode = (p: string) =>
    readmePattern.test(p.slice(p.lastIndexOf('/') + 1)) ||
    /\.html?$/i.test(p) ||
    p === scriptFileName;
  const product: Record<string, string> = {};
  const analysed: Record<string, string> = {};
  // Lines per file, counted once: the components and the stats both need them.
  const linesOf = new Map<string, number>();
  const sourcePaths: string[] = [];
  const testPaths: string[] = [];
  for (const [p, t] of Object.entries(files)) {
    const test = isTestPath(p);
    if (!test) product[p] = t;
    if (isNonCode(p)) continue;
    linesOf.set(p, lineCount(t));
    if (!test) analysed[p] = t;
    if (languageOf(p) !== null) (test ? testPaths : sourcePaths).push(p);
  }
  sourcePaths.sort(cmp);
  testPaths.sort(cmp);
  const allPaths = new Set<string>();
  for (const b of blobs) allPaths.add(b.path);
  for (const p of Object.keys(files)) allPaths.add(p);
  return {
    blobs,
    files,
    product,
    analysed,
    sourcePaths,
    sourceSet: new Set(sourcePaths),
    testPaths,
    linesOf,
    allPaths,
  };
}

/** What each source file imports: other source files, any file read, outside packages. */
interface ImportGraph {
  importedSource: Map<string, string[]>;
  importedRead: Map<string, string[]>;
  packages: Map<string, string[]>;
}

function importGraph(ws: WorkingSets, resolver: Resolver): ImportGraph {
  const graph: ImportGraph = {
    importedSource: new Map(),
    importedRead: new Map(),
    packages: new Map(),
  };
  for (const path of ws.sourcePaths) {
    const src = new Set<string>();
    const read = new Set<string>();
    const pkgs = new Set<string>();
    guard(() => {
      for (const imp of readImports(path, ws.analysed[path]!)) {
        const r = resolver(path, imp.spec);
        if (!r) continue;
        if ('file' in r) {
          if (r.file === path) continue;
          if (ws.sourceSet.has(r.file)) src.add(r.file);
          if (Object.hasOwn(ws.files, r.file)) read.add(r.file);
        } else pkgs.add(r.package);
      }
    }, undefined);
    graph.importedSource.set(path, [...src]);
    graph.importedRead.set(path, [...read]);
    graph.packages.set(path, [...pkgs]);
  }
  return graph;
}

/** Each source file's routes, with the prefixes of the routers that mount them. */
function mountedRoutes(ws: WorkingSets, resolver: Resolver): Map<string, RouteFound[]> {
  const { sourcePaths, analysed, sourceSet } = ws;
  const routes = new Map<string, RouteFound[]>();
  const goTexts = new Map<string, string>();
  for (const path of sourcePaths) if (path.endsWith('.go')) goTexts.set(path, analysed[path]!);
  const goConstants =
    goTexts.size === 0
      ? undefined
      : guard(() => goRepositoryConstants(goTexts), new Map<string, string>());
  const rubySources = sourcePaths
    .filter((path) => path.endsWith('.rb'))
    .map((path) => ({ path, text: analysed[path]! }));
  const devise =
    rubySources.length === 0
      ? undefined
      : guard(() => deviseModules(rubySources), new Map<string, DeviseModel>());
  const engines =
    rubySources.length === 0
      ? undefined
      : guard(() => railsMountedEngines(rubySources), new Map<string, string>());
  const jsSources = sourcePaths
    .filter((path) => languageOf(path) === 'js')
    .map((path) => ({ path, text: analysed[path]! }));
  // NestJS modules, controllers and path names are what their naming files import.
  const nestResolve = (importer: string, spec: string): string | null => {
    const r = resolver(importer, spec);
    return r !== null && 'file' in r ? r.file : null;
  };
  const nestBindings = jsSources.some((f) => f.text.includes('@Controller'))
    ? guard(() => nestPathBindings(jsSources), { texts: new Map(), byFile: new Map() })
    : undefined;
  const nestFollow = importFollower(jsSources, nestResolve);
  const nestConstants = (path: string) =>
    nestBindings === undefined || !analysed[path]!.includes('@Controller')
      ? undefined
      : guard(() => nestFilePathConstants(path, nestBindings, nestFollow), nestBindings.texts);
  const jvmSources = sourcePaths
    .filter((path) => languageOf(path) === 'jvm')
    .map((path) => ({ path, text: stripComments(analysed[path]!, 'slash') }));
  const springSettingsFiles = Object.keys(analysed)
    .filter((p) => /(?:^|\/)application(?:-[\w.-]+)?\.(?:properties|ya?ml)$/.test(p))
    .map((p) => ({ path: p, text: analysed[p]! }));
  // Spring mapping paths may name text constants of other classes, and settings by `${name}`.
  const jvmConstants = jvmSources.some((f) => f.text.includes('Mapping'))
    ? guard(
        () =>
          new Map([...springPathConstants(jvmSources), ...springPlaceholders(springSettingsFiles)]),
        new Map<string, string>(),
      )
    : undefined;
  const goMounts = new Map<string, RouteMount[]>();
  const sources = sourcePaths.map((path) => ({ path, text: analysed[path]! }));
  // Python prefixes written as expressions are read through the repository's text constants.
  let pyConstants: Map<string, string> | null = null;
  const constants = () =>
    (pyConstants ??= guard(() => pythonTextConstants(sources), new Map<string, string>()));
  // The repository's text constants a file's route paths may name, by the file's language.
  const constantsFor = (path: string) =>
    path.endsWith('.py') ? constants() : languageOf(path) === 'jvm' ? jvmConstants : goConstants;
  for (const path of sourcePaths) {
    const text = analysed[path]!;
    const found = guard(
      () => readRoutes(path, text, constantsFor(path), devise, nestConstants(path), engines),
      [],
    );
    routes.set(
      path,
      guard(() => withHandlers(path, text, found), []),
    );
  }
  const mounted = new Map<string, { file: string; prefix: string }[]>();
  const read = (file: string): string | undefined => analysed[file];
  // A JavaScript route path written with a constant another module exports
  // (`` `${API_PREFIX}/health` ``) takes that constant's text; any other name stays a parameter.
  for (const [path, found] of routes) {
    if (!found.some((r) => r.written !== undefined)) continue;
    const text = analysed[path]!;
    routes.set(
      path,
      found.map(({ written, ...r }) => {
        if (written === undefined) return r;
        // A name left unknown that the route's path does not hold as a parameter is a
        // prefix that cannot be told: the route keeps the certain path it was read with.
        let known = false;
        let unknown = false;
        const substituted = written.replace(
          /\$\{\s*([\w$]+(?:\.[\w$]+)*)\s*\}/g,
          (whole, name: string) => {
            const value = guard(() => scriptMountPath(path, text, name, resolver, read), null);
            if (value !== null && value !== '') {
              known = true;
              return value;
            }
            if (!r.path.split('/').includes(`:${name}`)) unknown = true;
            return whole;
          },
        );
        return known && !unknown ? { ...r, path: normRoutePath(substituted) } : r;
      }),
    );
  }
  const ownReplaced = new Map<string, string>();
  // The files mounted with a prefix given in place of their router's own.
  const replacedAt = new Set<string>();
  // Python mounts served under a blueprint of another module, placed once its own is known.
  const underOthers: { path: string; mount: RouteMount; target: string }[] = [];
  for (const path of sourcePaths) {
    const text = analysed[path]!;
    if (path.endsWith('.go')) {
      goMounts.set(
        path,
        guard(() => readMounts(path, text, goConstants), []),
      );
      continue;
    }
    const py = path.endsWith('.py');
    for (const mount of guard(() => readMounts(path, text, py ? constants() : undefined), [])) {
      if (py && mount.servedUnder !== undefined) {
        const at =
          mount.name === null
            ? path
            : guard(() => resolveMountFile(path, text, mount, resolver, read), null);
        if (at !== null && sourceSet.has(at)) underOthers.push({ path, mount, target: at });
        continue;
      }
      const target = guard(() => resolveMountFile(path, text, mount, resolver, read), null);
      if (!target || target === path || !sourceSet.has(target)) continue;
      if (mount.func) continue;
      let prefix = mount.prefix;
      if (mount.prefixExpr !== undefined && path.endsWith('.py'))
        prefix += guard(() => prefixOf(mount.prefixExpr!, constants()), null) ?? '';
      else if (mount.prefixExpr !== undefined)
        prefix += normMountPrefix(
          guard(() => scriptMountPath(path, text, mount.prefixExpr!, resolver, read), null) ?? '',
        );
      // A Flask `url_prefix` or RESTX namespace `path` given where it is mounted replaces the
      // one the blueprint or namespace is made with, which its routes were read under.
      if (mount.replacesOwn) replacedAt.add(target);
      if (mount.replacesOwn && mount.name !== null) {
        const name = mount.name.includes('.')
          ? mount.name.split('.').pop()!
          : guard(() => pythonOriginalName(text, mount.name!), mount.name);
        const own = guard(() => pythonOwnPrefix(analysed[target] ?? '', name, constants()), '');
        if (own !== '') ownReplaced.set(target, own);
      }
      mounted.set(path, [...(mounted.get(path) ?? []), { file: target, prefix }]);
    }
  }
  // What a replaced blueprint or namespace mounts in turn is under the prefix that replaced
  // its own, not under its own.
  for (const [file, own] of ownReplaced) {
    const edges = mounted.get(file);
    if (edges === undefined) continue;
    mounted.set(
      file,
      edges.map((e) =>
        e.prefix === own || e.prefix.startsWith(own + '/')
          ? { ...e, prefix: e.prefix.slice(own.length) }
          : e,
      ),
    );
  }
  for (const [file, own] of ownReplaced)
    routes.set(
      file,
      (routes.get(file) ?? []).map((r) =>
        r.path === own
          ? { ...r, path: '/', bare: true }
          : r.path.startsWith(own + '/')
            ? { ...r, path: r.path.slice(own.length) }
            : r,
      ),
    );
  // Where a Python router used in `file` under `name` is made, and the prefix it is made with,
  // followed through imports and class attributes a few files deep.
  const routerOrigin = (
    file: string,
    name: string,
    depth: number,
  ): { maker: string; own: string } | null => {
    const text = analysed[file] ?? '';
    const bound = pythonBoundAttribute(text, name);
    const named = {
      prefix: '',
      line: 0,
      name: bound ? `${bound.owner}.${bound.attr}` : name,
      spec: null,
      func: '',
    };
    const maker = resolveMountFile(file, text, named, resolver);
    if (maker === null || !sourceSet.has(maker)) return null;
    const there = analysed[maker] ?? '';
    if (bound) {
      const owner = pythonOriginalName(text, bound.owner);
      const own = pythonClassRouterPrefix(there, owner, bound.attr, constants());
      // `api = dto.ns` of a module imported whole names the module's own router.
      return { maker, own: own ?? pythonOwnPrefix(there, bound.attr, constants()) };
    }
    const original = pythonOriginalName(text, name);
    const own = pythonOwnPrefix(there, original, constants());
    if (own !== '' || depth >= 3) return { maker, own };
    // The file that makes it may have it from another in turn.
    const further = routerOrigin(maker, original, depth + 1);
    return further === null ? { maker, own } : { maker, own: further.own };
  };
  const putUnder = (file: string, prefix: string, served = false) => {
    if (!prefix) return;
    routes.set(
      file,
      (routes.get(file) ?? []).map((r) => ({
        ...r,
        path: served && !r.bare ? joinServed(prefix, r.path) : joinRoute(prefix, r.path),
      })),
    );
  };
  // An Api bound to a blueprint made in another module (and what it mounts) serves where the
  // blueprint does: under the file that makes it, after its own prefix unless a registration
  // replaced it.
  for (const { path, mount, target } of underOthers) {
    const origin = guard(() => routerOrigin(path, mount.servedUnder!, 0), null);
    if (origin === null || origin.maker === target) continue;
    const own = replacedAt.has(origin.maker) ? '' : origin.own;
    const edge = { file: target, prefix: own + mount.prefix };
    mounted.set(origin.maker, [...(mounted.get(origin.maker) ?? []), edge]);
  }
  // Python's frameworks join a mount's prefix and a route's path as texts.
  const prefixes = guard(() => mountPrefixes(mounted), new Map<string, string>());
  // Routes declared on a router that another file makes (`from app.api import bp`, or `api =
  // UserDto.api` of a class that makes a namespace) are served under that router's own prefix:
  // where the file is mounted itself (a namespace added to an Api) after the mount's prefix,
  // unless the mount gave a prefix of its own in place of it; else where the file that makes
  // the router is mounted.
  for (const path of sourcePaths) {
    if (!path.endsWith('.py') || (routes.get(path) ?? []).length === 0) continue;
    const mountedHere = prefixes.has(path);
    if (mountedHere && replacedAt.has(path)) continue;
    const text = analysed[path]!;
    for (const name of guard(() => pythonRouteReceivers(text), [])) {
      const origin = guard(() => routerOrigin(path, name, 0), null);
      if (origin === null) continue;
      const prefix = mountedHere
        ? origin.own
        : (prefixes.get(origin.maker) ?? '') + (ownReplaced.has(origin.maker) ? '' : origin.own);
      if (prefix !== '') putUnder(path, prefix, true);
      break;
    }
  }
  for (const [file, prefix] of prefixes) putUnder(file, prefix, file.endsWith('.py'));
  for (const [file, prefix] of guard(() => filePrefixes(sources), new Map<string, string>()))
    putUnder(file, prefix);
  if (engines !== undefined)
    for (const [file, prefix] of guard(
      () => railsDrawnPrefixes(sources, engines),
      new Map<string, string>(),
    ))
      putUnder(file, prefix);
  // A Spring Boot application serves every mapping under its context path and servlet path.
  const jvmRouted = sourcePaths.filter(
    (p) => languageOf(p) === 'jvm' && (routes.get(p) ?? []).length > 0,
  );
  if (jvmRouted.length > 0) {
    // An interface's mappings come under the class path of the controller implementing it.
    const implemented = guard(
      () => springInterfacePrefixes(jvmSources, jvmConstants),
      new Map<string, { prefix: string; own: string }>(),
    );
    for (const [file, { prefix, own }] of implemented) {
      // The interface's routes were read under its own class path, which the controller's replaces.
      const base = own.replace(/\/+$/, '');
      const found = routes.get(file) ?? [];
      if (base !== '')
        routes.set(
          file,
          found.map((r) =>
            r.path === base || r.path.startsWith(`${base}/`)
              ? { ...r, path: r.path.slice(base.length) || '/', bare: r.path === base }
              : r,
          ),
        );
      putUnder(file, prefix, true);
    }
    const served = guard(() => springServedPaths(springSettingsFiles), new Map<string, string>());
    for (const file of jvmRouted) {
      let root: string | null = null;
      for (const r of served.keys())
        if (file.startsWith(r) && (root === null || r.length > root.length)) root = r;
      if (root !== null) putUnder(file, served.get(root)!, true);
    }
  }
  for (const file of guard(() => nestUnservedControllers(sources, nestResolve), new Set<string>()))
    routes.set(file, []);
  // A module's prefix from the routes tree comes after the global prefix and the version.
  for (const [file, prefix] of guard(
    () =>
      nestModulePrefixes(
        sources,
        nestResolve,
        ws.blobs.map((b) => b.path),
      ),
    new Map<string, string>(),
  ))
    putUnder(file, prefix);
  const treePaths = ws.blobs.map((b) => b.path);
  const nest = guard(() => nestApplications(sources, treePaths), new Map<string, NestServing>());
  for (const [file, serving] of nest)
    routes.set(
      file,
      (routes.get(file) ?? []).flatMap((r) => guard(() => servedByNest(serving, r), [r])),
    );
  // A Django URL serves the methods its view does, also through base classes of other modules.
  const outsideOf =
    (from: string): PyOutside =>
    (local) => {
      const text = analysed[from] ?? '';
      const named = { prefix: '', line: 0, name: local, spec: null, func: '' };
      const file = resolveMountFile(from, text, named, resolver);
      if (file === null || !sourceSet.has(file)) return null;
      return {
        text: analysed[file] ?? '',
        name: pythonOriginalName(text, local),
        outside: outsideOf(file),
      };
    };
  for (const path of sourcePaths) {
    const found = routes.get(path) ?? [];
    if (!found.some((r) => r.view !== undefined)) continue;
    const text = analysed[path]!;
    routes.set(
      path,
      found.flatMap((r) => {
        if (r.view === undefined) return [r];
        const { view, viewset, ...route } = r;
        const named = { prefix: '', line: 0, name: view, spec: null, func: '' };
        // A view named by its module's path (`'shop.views.page'`, as Django's early URL lists
        // wrote it) is found in that module.
        const byPath = () => {
          const r = view.includes('.') ? resolver(path, view.replace(/\.\w+$/, '')) : null;
          return r && 'file' in r && sourceSet.has(r.file) ? r.file : null;
        };
        const file =
          guard(() => resolveMountFile(path, text, named, resolver), null) ??
          guard(byPath, null) ??
          path;
        const name = view.includes('.')
          ? view.split('.').pop()!
          : guard(() => pythonOriginalName(text, view), view);
        const outside = outsideOf(file);
        if (viewset !== undefined) {
          const served = guard(
            () => pythonViewsetRoutes(analysed[file] ?? '', name, outside),
            null,
          );
          return served === null ? [route] : viewsetServes(route, viewset.slash, served);
        }
        const methods = guard(() => pythonViewMethods(analysed[file] ?? '', name, outside), []);
        return methods.length === 0 ? [route] : methods.map((method) => ({ ...route, method }));
      }),
    );
  }
  // A Go router handed to a function serves the function's routes under its prefix.
  guard(() => {
    applyGoMounts(goTexts, goMounts, routes, (file, spec) => {
      const r = resolver(file, spec);
      return r && 'file' in r && sourceSet.has(r.file) ? r.file : null;
    });
  }, undefined);
  return routes;
}

/**
 * The routes a viewset registered at `route` serves: its list route there, its detail route
 * one lookup segment below, and its extra actions under either, each URL ending in "/" where
 * the router's do.
 */
function viewsetServes(route: RouteFound, slash: boolean, served: ViewsetRoutes): RouteFound[] {
  const end = slash ? '/' : '';
  const list = slash ? route.path : route.path + '/';
  const detail = `${list}<${served.lookup}>`;
  const at = (path: string, methods: readonly string[]) =>
    methods.map((method) => ({ ...route, method, path }));
  return [
    ...at(route.path, served.list),
    ...at(detail + end, served.detail),
    ...served.extra.flatMap((e) =>
      at(`${e.detail ? detail + '/' : list}${e.path}${end}`, e.methods),
    ),
  ];
}

/** The entry files that package.json files name as `main` or `bin`. */
function packageEntryFiles(files: Record<string, string>): Set<string> {
  const entryFiles = new Set<string>();
  for (const [path, text] of Object.entries(files)) {
    if (path !== 'package.json' && !path.endsWith('/package.json')) continue;
    guard(() => {
      const pkg = JSON.parse(text) as { main?: unknown; bin?: unknown };
      const dir = path.slice(0, path.lastIndexOf('/') + 1);
      const named = [
        pkg.main,
        ...(typeof pkg.bin === 'string' ? [pkg.bin] : Object.values(pkg.bin ?? {})),
      ];
      for (const n of named) if (typeof n === 'string') entryFiles.add(normalizePath(dir + n));
    }, undefined);
  }
  return entryFiles;
}

/** The components, and which component of the product's code holds a file. */
interface Parts {
  components: ModelComponent[];
  compOf: (file: string) => string | null;
}

function groupComponents(
  input: AnalysisInput,
  ws: WorkingSets,
  graph: ImportGraph,
  routes: Map<string, RouteFound[]>,
): Parts {
  const { analysed, sourcePaths, linesOf } = ws;
  const sources: SourceFile[] = sourcePaths.map((path) => ({
    path,
    lines: linesOf.get(path)!,
    text: analysed[path]!,
    packages: graph.packages.get(path) ?? [],
    routes: (routes.get(path) ?? []).map((r) => `${r.method} ${r.path}`),
  }));
  const entryFiles = packageEntryFiles(ws.product);
  const grouped = buildComponents({ files: sources, repoName: input.repo.name, entryFiles });
  // Which component holds each folder's files, looked up once: every step below asks again
  // and again, and the answer depends on the folder only.
  const owners = new Map<string, string | null>();
  const compOf = (f: string) => {
    const dir = dirOf(f);
    let id = owners.get(dir);
    if (id === undefined) {
      id = componentOf(f, grouped)?.id ?? null;
      owners.set(dir, id);
    }
    return id;
  };
  const labelled = screenTitleLabels(grouped, analysed, compOf);
  return {
    components: [...labelled, ...testComponents(input, ws, sources, labelled)],
    compOf,
  };
}

/**
 * The components of layer tests, which the map shows on request: the repository is grouped
 * again with its tests and fixtures, and the groups that hold nothing but those are kept after
 * the product's components, within the same cap of 16.
 */
function testComponents(
  input: AnalysisInput,
  ws: WorkingSets,
  sources: SourceFile[],
  product: ModelComponent[],
): ModelComponent[] {
  const room = 16 - product.length;
  if (room <= 0 || ws.testPaths.length === 0) return [];
  const tests: SourceFile[] = ws.testPaths.map((path) => ({
    path,
    lines: ws.linesOf.get(path)!,
    text: ws.files[path]!,
    packages: [],
    routes: [],
  }));
  const whole = buildComponents({
    files: [...sources, ...tests],
    repoName: input.repo.name,
    entryFiles: new Set(),
  });
  const holding = new Set(sources.map((f) => componentOf(f.path, whole)?.id));
  const taken = new Set(product.map((c) => c.id));
  return whole
    .filter((c) => c.layer === 'tests' && !holding.has(c.id))
    .slice(0, room)
    .map((c) => (taken.has(c.id) ? { ...c, id: `${c.id}#tests` } : c));
}

function endpointsOf(
  ws: WorkingSets,
  routes: Map<string, RouteFound[]>,
  compOf: Parts['compOf'],
): Endpoint[] {
  const endpoints: Endpoint[] = [];
  for (const path of ws.sourcePaths) {
    const component = compOf(path);
    if (!component) continue;
    for (const r of routes.get(path) ?? [])
      endpoints.push({ method: r.method, path: r.path, file: path, line: r.line, component });
  }
  return endpoints;
}

/** Links between components, weighted by imports and by calls to the project's own endpoints. */
function componentLinks(
  ws: WorkingSets,
  graph: ImportGraph,
  parts: Parts,
  endpoints: Endpoint[],
): ModelDependency[] {
  const { compOf } = parts;
  const weights = new Map<string, number>();
  const layerOf = new Map(parts.components.map((c) => [c.id, c.layer]));
  const link = (from: string | null, to: string | null) => {
    if (!from || !to || from === to) return;
    if (layerOf.get(from) === 'tests' || layerOf.get(to) === 'tests') return;
    const key = `${from}\u0000${to}`;
    weights.set(key, (weights.get(key) ?? 0) + 1);
  };
  for (const path of ws.sourcePaths) {
    const from = compOf(path);
    for (const target of graph.importedSource.get(path) ?? []) link(from, compOf(target));
    for (const call of guard(() => readCalls(path, ws.analysed[path]!), [])) {
      const e = guard(() => matchEndpoint(call.url, endpoints, call.method), null);
      if (e) link(from, e.component);
    }
  }
  return [...weights]
    .map(([key, weight]) => {
      const [from, to] = key.split('\u0000') as [string, string];
      return { from, to, weight };
    })
    .sort((a, b) => b.weight - a.weight || cmp(a.from + a.to, b.from + b.to));
}

/** Databases, caches, queues, AI models and the rest, from packages, code and compose files. */
function outsideServices(ws: WorkingSets, graph: ImportGraph, parts: Parts): ExternalService[] {
  const { compOf, components } = parts;
  const layerOf = new Map(components.map((c) => [c.id, c.layer]));
  const usages = ws.sourcePaths
    .map((path) => ({ path, component: compOf(path) }))
    .filter(
      (u): u is { path: string; component: string } =>
        u.component !== null && layerOf.get(u.component) !== 'tests',
    )
    .map((u) => ({
      component: u.component,
      packages: graph.packages.get(u.path) ?? [],
      text: ws.analysed[u.path]!,
    }));
  const images = Object.entries(ws.product)
    .filter(([p]) => composeFile.test(p))
    .flatMap(([, t]) => guard(() => composeImages(t), []));
  const serviceIds = components
    .filter((c) => ['data', 'logic', 'api', 'jobs', 'ai'].includes(c.layer))
    .map((c) => c.id);
  const dbLabel = guard(() => databaseLabel(Object.entries(ws.analysed)), null);
  return guard(() => buildExternals({ usages, images, serviceIds, databaseLabel: dbLabel }), []);
}

// A file that makes the application object (a Flask or FastAPI application factory, an Express
// or Nest application) wires every service the application has.
const buildsApplication =
  /\bFlask\(\s*__name__|\bFastAPI\(|\bexpress\(\s*\)|\bNestFactory\.create\(/;

/**
 * The outside services each file that serves an endpoint reaches (what the scenes of its
 * requests may tell of), found in the code of the files themselves: an entry file that builds
 * the whole application is passed by, as importing one thing from it uses none of the rest.
 */
function handlerReach(ws: WorkingSets, graph: ImportGraph, endpoints: Endpoint[]): HandlerServices {
  const entryFiles = packageEntryFiles(ws.product);
  const usages = ws.sourcePaths.map((path) => ({
    component: path,
    packages: graph.packages.get(path) ?? [],
    text: ws.analysed[path]!,
  }));
  const dbLabel = guard(() => databaseLabel(Object.entries(ws.analysed)), null);
  const byFile = new Map<string, string[]>();
  for (const s of guard(
    () => buildExternals({ usages, images: [], serviceIds: [], databaseLabel: dbLabel }),
    [],
  ))
    for (const f of s.usedBy) byFile.set(f, [...(byFile.get(f) ?? []), s.id]);
  const passedBy = (f: string) =>
    buildsApplication.test(ws.analysed[f]!) ||
    guard(() => isEntryFile({ path: f, text: ws.analysed[f]! }, entryFiles), false);
  const files: HandlerServices['files'] = {};
  for (const file of new Set(endpoints.map((e) => e.file))) {
    const near = new Set(byFile.get(file) ?? []);
    const far = new Set(near);
    const reached = new Set([file]);
    const queue = [file];
    // A bounded walk: the scenes need what is near, and a repository's whole graph is not.
    for (let i = 0; i < queue.length && reached.size < 2000; i++) {
      const from = queue[i]!;
      for (const f of graph.importedSource.get(from) ?? []) {
        if (reached.has(f) || passedBy(f)) continue;
        reached.add(f);
        queue.push(f);
        for (const id of byFile.get(f) ?? []) {
          far.add(id);
          if (from === file) near.add(id);
        }
      }
    }
    files[file] = { near: [...near], far: [...far] };
  }
  return { files, seen: [...new Set([...byFile.values()].flat())] };
}

/**
 * The handler of each endpoint, found by the name its route gives, with what its code does;
 * an endpoint whose handler is named but not found has null, one whose form names none none.
 */
function handlersOf(
  ws: WorkingSets,
  graph: ImportGraph,
  routes: Map<string, RouteFound[]>,
): Map<string, HandlerFacts | null> {
  const clean = new Map<string, string>();
  const search: HandlerSearch = {
    texts: (f) => {
      const text = ws.analysed[f];
      if (text === undefined) return undefined;
      let c = clean.get(f);
      if (c === undefined) {
        const kind = languageOf(f);
        c = stripComments(text, kind === 'py' || kind === 'rb' ? 'hash' : 'slash');
        clean.set(f, c);
      }
      return c;
    },
    sourcePaths: ws.sourcePaths,
    importsOf: (f) => graph.importedSource.get(f) ?? [],
    kindOf: languageOf,
  };
  const facts = new Map<string, HandlerFacts | null>();
  for (const [file, found] of routes)
    for (const r of found) {
      if (!r.handler) continue;
      const key = handlerKey({ method: r.method, path: r.path, file, line: r.line });
      facts.set(
        key,
        guard(() => findHandler(search, file, r.handler!), null),
      );
      for (const [method, ref] of Object.entries(r.byMethod ?? {}))
        facts.set(
          handlerKey({ method, path: r.path, file, line: r.line }),
          guard(() => findHandler(search, file, ref), null),
        );
    }
  return facts;
}

/** The AI agents that live in a component. */
function agentsOf(ws: WorkingSets, graph: ImportGraph, compOf: Parts['compOf']): Agent[] {
  return guard(
    () =>
      readAgents(
        ws.sourcePaths.map((path) => ({
          path,
          text: ws.analysed[path]!,
          packages: graph.packages.get(path) ?? [],
          imports: graph.importedRead.get(path) ?? [],
        })),
        compOf,
      ),
    [],
  ).filter((a) => compOf(a.file) !== null);
}

/** The components each source file reaches through its imports. */
function fileReach(
  ws: WorkingSets,
  graph: ImportGraph,
  compOf: Parts['compOf'],
): Record<string, string[]> {
  const fileDeps: Record<string, string[]> = {};
  for (const path of ws.sourcePaths) {
    fileDeps[path] = [
      ...new Set(
        (graph.importedSource.get(path) ?? []).map(compOf).filter((c): c is string => c !== null),
      ),
    ];
  }
  return fileDeps;
}

/** The details the scenes act out (calls, screens, models, mail, tasks) and the pages. */
function codeDetailsOf(
  ws: WorkingSets,
  graph: ImportGraph,
  compOf: Parts['compOf'],
  endpoints: Endpoint[],
  resolver: Resolver,
): { details: CodeDetails; pages: Page[] } {
  const targetsOf = (f: string) => graph.importedSource.get(f) ?? [];
  const read = guard(() => readCodeDetails({ files: ws.analysed, targetsOf, compOf, endpoints }), {
    models: [],
    calls: new Map(),
    screens: new Map(),
    subjects: new Map(),
    tasks: [],
    actions: [],
  });
  const pages = guard(() => readPages(ws.sourcePaths, ws.analysed, resolver), []);
  const details: CodeDetails = {
    ...read,
    pages: guard(() => pageRecords(pages, read.screens, targetsOf), new Map()),
  };
  return { details, pages };
}

/** The author's script, read and merged when the repository has one or the caller gave one. */
function withScript(
  model: ProjectModel,
  input: AnalysisInput,
  ws: WorkingSets,
): { model: ProjectModel; reading: ScriptReading | null } {
  const scriptText = input.authored ?? ws.files[scriptFileName];
  if (typeof scriptText !== 'string') return { model, reading: null };
  const reading = readScript(scriptText, ws.allPaths);
  const source = input.authored !== undefined ? 'import' : 'repo';
  return { model: mergeScript(model, reading, source), reading };
}

/** The requirement documents, attached when there are any (or some were skipped). */
function withRequirements(
  model: ProjectModel,
  input: AnalysisInput,
  ws: WorkingSets,
  reading: ScriptReading | null,
): ProjectModel {
  const config = reading?.script?.requirements ?? requirementDefaults;
  const skipped = input.requirementsSkipped ?? [];
  const anyDoc = Object.keys(ws.files).some((p) => isRequirementDoc(p, config));
  if (!anyDoc && skipped.length === 0) return model;
  return attachRequirements(model, ws.files, config, skipped);
}

/**
 * The project model of a repository from its tree and the texts read from it. A missing or odd
 * tree, file map or script gives a smaller model, never an error.
 */
export function analyzeProject(
  input: AnalysisInput,
  onStage: (stage: Stage) => void = () => {},
): ProjectModel {
  const ws = workingSets(input);

  // The graph: imports, routes under their mounts, components, endpoints and their links.
  onStage('graph');
  const resolver = makeResolver(ws.allPaths, ws.analysed);
  const graph = importGraph(ws, resolver);
  const routes = mountedRoutes(ws, resolver);
  const parts = groupComponents(input, ws, graph, routes);
  const { compOf } = parts;
  const endpoints = endpointsOf(ws, routes, compOf);
  const dependencies = componentLinks(ws, graph, parts, endpoints);
  const externals = outsideServices(ws, graph, parts);
  const agents = agentsOf(ws, graph, compOf);
  const fileDeps = fileReach(ws, graph, compOf);
  const handlerServices = guard(() => handlerReach(ws, graph, endpoints), null);
  const handlers = guard(() => handlersOf(ws, graph, routes), null);

  // The scenes: what the code shows of screens and requests, the features, the story.
  onStage('flows');
  const { details, pages } = codeDetailsOf(ws, graph, compOf, endpoints, resolver);
  const components = agentLabels(parts.components, agents);
  const found = guard(() => readFeatures(ws.product, input.repo.description ?? null), {
    about: null,
    features: [],
  });
  const flows: Flow[] = writeScenes({
    components,
    dependencies,
    externals,
    endpoints,
    agents,
    fileDeps,
    details,
    handlerServices,
    handlers,
    features: found.features,
  });

  // The model, then the author's script and the requirement documents over it.
  const guides = found.features
    .slice(0, 6)
    .map((f) => guideFromFeature(f, null))
    .filter((g): g is Guide => g !== null);
  const generated: ProjectModel = {
    version: 1,
    repo: input.repo,
    generatedAt: input.generatedAt ?? new Date().toISOString(),
    stats: {
      files: ws.blobs.length,
      analyzed: ws.linesOf.size,
      lines: [...ws.linesOf.values()].reduce((n, lines) => n + lines, 0),
      truncated: input.truncated === true,
      languages: countLanguages([...ws.sourcePaths, ...ws.testPaths]),
    },
    summary: projectSummary({
      name: input.repo.name,
      about: found.about,
      components,
      pages,
      externals,
      agents,
    }),
    components,
    dependencies,
    externals,
    endpoints,
    agents,
    ...(pages.length > 0 ? { pages } : {}),
    flows,
    ...(guides.length > 0 ? { guides } : {}),
  };
  const { model, reading } = withScript(generated, input, ws);
  return withRequirements(model, input, ws, reading);
}

function screenTitleLabels(
  components: ModelComponent[],
  analysed: Record<string, string>,
  compOf: (file: string) => string | null,
): ModelComponent[] {
  const out = [...components];
  const filesOf = new Map<string, string[]>();
  for (const path of Object.keys(analysed)) {
    const id = compOf(path);
    if (id === null || isTestPath(path)) continue;
    const list = filesOf.get(id);
    if (list) list.push(path);
    else filesOf.set(id, [path]);
  }
  out.forEach((c, i) => {
    if (c.layer !== 'interface' || subjectWord(c.path) !== null) return;
    const titles = new Set<string>();
    for (const path of filesOf.get(c.id) ?? []) {
      const title = guard(() => readScreen(path, analysed[path]!).title, null)?.trim();
      if (title) titles.add(title);
    }
    if (titles.size !== 1) return;
    const label = screenLabel([...titles][0]!);
    if (label && !out.some((o) => o.label.pt === label.pt)) out[i] = { ...c, label };
  });
  return out;
}

function agentLabels(components: ModelComponent[], agents: Agent[]): ModelComponent[] {
  const out = [...components];
  out.forEach((c, i) => {
    if (subjectWord(c.path) !== null) return;
    const own = agents.filter((a) => a.component === c.id);
    if (own.length !== 1) return;
    const label = agentLabel(c, own[0]!.name);
    if (label.pt === 'Assistente de IA' || out.some((o) => o.label.pt === label.pt)) return;
    out[i] = { ...c, label };
  });
  return out;
}

// ---------------------------------------------------------------------------------------------
// Repositories on the code-hosting service

export interface GitHubReader {
  get(path: string, query?: Record<string, string>): Promise<{ data: unknown }>;
  fetchFileTexts(
    owner: string,
    repo: string,
    sha: string,
    paths: string[],
    onProgress: (done: number, total: number) => void,
  ): Promise<Record<string, string>>;
}

// The analyser imports nothing from outside its folder, so it reads the client's code itself.
const codeOf = (e: unknown) =>
  e && typeof e === 'object' ? (e as { code?: unknown }).code : undefined;

/**
 * Reads a repository on the code-hosting service and analyses it. An empty repository (no
 * commit on its default branch) gives the empty model instead of failing; other errors of the
 * client pass through unchanged.
 */
export async function analyzeGitHubRepo(
  client: GitHubReader,
  owner: string,
  repo: string,
  branch: string,
  onProgress: (p: AnalysisProgress) => void,
  authored?: string,
): Promise<ProjectModel> {
  const base = `/repos/${encodeURIComponent(owner)}/${encodeURIComponent(repo)}`;
  let sha = '';
  let meta: { default_branch?: unknown; private?: unknown; description?: unknown } = {};
  let name = branch;
  const source: RepoSource = {
    async tree() {
      meta = ((await client.get(base)).data ?? {}) as typeof meta;
      name = branch || (typeof meta.default_branch === 'string' && meta.default_branch) || 'main';
      try {
        const commit = (await client.get(`${base}/commits/${encodeURIComponent(name)}`)).data as {
          sha?: unknown;
        };
        sha = typeof commit?.sha === 'string' ? commit.sha : '';
      } catch (e) {
        // The default branch of a repository without commits does not exist yet.
        if (branch !== '' || codeOf(e) !== 'not-found') throw e;
        sha = '';
      }
      if (sha === '') return { entries: [], truncated: false };
      const tree = (await client.get(`${base}/git/trees/${sha}`, { recursive: '1' })).data as {
        tree?: unknown;
        truncated?: unknown;
      };
      return {
        entries: Array.isArray(tree?.tree) ? tree.tree : [],
        truncated: tree?.truncated === true,
      };
    },
    async read(paths, progress) {
      if (paths.length === 0 || sha === '') return {};
      return client.fetchFileTexts(owner, repo, sha, paths, (done) => progress?.(done));
    },
  };
  const reading = await readRepository(source, onProgress, authored);
  return analyzeProject(
    {
      repo: {
        owner,
        name: repo,
        branch: name,
        sha,
        private: meta.private === true,
        description: typeof meta.description === 'string' ? meta.description : null,
      },
      tree: reading.tree,
      files: reading.files,
      truncated: reading.truncated,
      ...(authored !== undefined ? { authored } : {}),
      ...(reading.requirementsSkipped ? { requirementsSkipped: reading.requirementsSkipped } : {}),
    },
    (stage) => onProgress({ stage }),
  );
}
