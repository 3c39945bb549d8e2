// A model read from a file or the session cache passes the sound-model checks, which look only
// at what every reader relies on; its other lists may still hold nulls or half-built parts
// (`externals: [null]`, an agent without an id). This gives every part the shape the views
// expect, dropping what cannot be repaired, so a bad part never breaks a view.
import type {
  Agent,
  BilingualText,
  Endpoint,
  ExternalService,
  Guide,
  ModelComponent,
  ModelDependency,
  ProjectModel,
} from '../analysis/model';
import {
  actorRoles,
  sceneKinds,
  stepActions,
  type Actor,
  type Flow,
  type Step,
} from '../analysis/scene';

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const isBilingual = (v: unknown): v is BilingualText =>
  isObject(v) && typeof v.pt === 'string' && typeof v.en === 'string';
const str = (v: unknown, fallback = '') => (typeof v === 'string' ? v : fallback);
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const texts = (v: unknown) =>
  Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : [];
const both = (v: unknown, fallback: string): BilingualText =>
  isBilingual(v) ? { pt: v.pt, en: v.en } : { pt: fallback, en: fallback };
const objects = (v: unknown): Obj[] => (Array.isArray(v) ? v.filter(isObject) : []);

const roles = new Set<string>(actorRoles);
const kinds = new Set<string>(sceneKinds);
const actions = new Set<string>(stepActions);

function actor(a: Obj): Actor {
  const name = both(a.name, '');
  return {
    ...(a as unknown as Actor),
    id: str(a.id),
    name,
    kind: (roles.has(a.kind as string) ? a.kind : 'service') as Actor['kind'],
    component: typeof a.component === 'string' ? a.component : null,
    external: typeof a.external === 'string' ? a.external : null,
    note: both(a.note, ''),
    ...(isBilingual(a.technical) ? { technical: a.technical } : { technical: undefined }),
  };
}

function step(s: Obj): Step {
  const out: Step = {
    ...(s as unknown as Step),
    from: str(s.from),
    to: str(s.to),
    text: both(s.text, ''),
  };
  if (!actions.has(s.action as string)) delete out.action;
  if (!isBilingual(s.say)) delete out.say;
  if (!isObject(s.ref) || typeof s.ref.file !== 'string') delete out.ref;
  return out;
}

/** A scene whose cast and steps all have their fields, steps naming no one outside it dropped. */
export function normalizeFlow(f: Obj): Flow {
  const actors = objects(f.actors).map(actor);
  for (const a of actors) if (a.technical === undefined) delete a.technical;
  const cast = new Set(actors.map((a) => a.id));
  return {
    ...(f as unknown as Flow),
    id: str(f.id),
    kind: (kinds.has(f.kind as string) ? f.kind : 'overview') as Flow['kind'],
    title: both(f.title, ''),
    summary: both(f.summary, ''),
    actors,
    steps: objects(f.steps)
      .map(step)
      .filter((s) => cast.has(s.from) && cast.has(s.to)),
  };
}

function component(c: Obj): ModelComponent {
  return {
    ...(c as unknown as ModelComponent),
    id: str(c.id),
    name: str(c.name),
    path: str(c.path),
    direct: c.direct === true,
    layer: (typeof c.layer === 'string' ? c.layer : 'shared') as ModelComponent['layer'],
    files: num(c.files),
    lines: num(c.lines),
    tech: texts(c.tech),
    entry: c.entry === true,
    summary: both(c.summary, ''),
    label: both(c.label, str(c.name)),
  };
}

function guide(g: Obj): Guide {
  return {
    ...(g as unknown as Guide),
    name: both(g.name, ''),
    does: isBilingual(g.does) ? g.does : null,
    why: isBilingual(g.why) ? g.why : null,
    use: Array.isArray(g.use) ? g.use.filter(isBilingual) : [],
    scene: typeof g.scene === 'string' ? g.scene : null,
  };
}

function agent(a: Obj): Agent {
  const graph: Obj = isObject(a.graph) ? a.graph : {};
  return {
    ...(a as unknown as Agent),
    id: str(a.id),
    name: str(a.name, str(a.id)),
    tools: objects(a.tools).map((t) => ({
      ...t,
      name: str(t.name),
      description: str(t.description),
    })),
    graph: {
      ...(graph as unknown as Agent['graph']),
      nodes: objects(graph.nodes).filter(
        (n) => typeof n.id === 'string',
      ) as unknown as Agent['graph']['nodes'],
      links: objects(graph.links).filter(
        (l) => typeof l.from === 'string' && typeof l.to === 'string',
      ) as unknown as Agent['graph']['links'],
      explicit: graph.explicit === true,
    },
  } as Agent;
}

/**
 * The model with every list element in the shape the views expect. Elements that are not
 * objects, and parts without the id that others refer to them by, are dropped.
 */
export function normalizeModel(model: ProjectModel): ProjectModel {
  const m = model as unknown as Obj;
  const repo: Obj = isObject(m.repo) ? m.repo : {};
  const stats: Obj = isObject(m.stats) ? m.stats : {};
  const out: Obj = {
    ...m,
    repo: {
      ...repo,
      owner: str(repo.owner),
      name: str(repo.name),
      branch: str(repo.branch),
      sha: str(repo.sha),
      private: repo.private === true,
      description: typeof repo.description === 'string' ? repo.description : null,
    },
    generatedAt: str(m.generatedAt),
    stats: {
      ...stats,
      files: num(stats.files),
      analyzed: num(stats.analyzed),
      lines: num(stats.lines),
      truncated: stats.truncated === true,
      languages: objects(stats.languages)
        .filter((l) => typeof l.name === 'string')
        .map((l) => ({ name: l.name as string, files: num(l.files) })),
    },
    components: objects(m.components).map(component),
    dependencies: objects(m.dependencies)
      .filter((d) => typeof d.from === 'string' && typeof d.to === 'string')
      .map((d) => ({ ...d, weight: num(d.weight) }) as unknown as ModelDependency),
    externals: objects(m.externals)
      .filter((e) => typeof e.id === 'string')
      .map(
        (e) =>
          ({
            ...e,
            name: str(e.name, e.id as string),
            kind: str(e.kind, 'http'),
            usedBy: texts(e.usedBy),
          }) as unknown as ExternalService,
      ),
    endpoints: objects(m.endpoints)
      .filter((e) => typeof e.method === 'string' && typeof e.path === 'string')
      .map((e) => ({ ...e, file: str(e.file), line: num(e.line) }) as unknown as Endpoint),
    agents: objects(m.agents)
      .filter((a) => typeof a.id === 'string')
      .map(agent),
    flows: objects(m.flows).map(normalizeFlow),
  };
  if ('pages' in m) {
    out.pages = objects(m.pages)
      .filter((p) => typeof p.path === 'string')
      .map((p) => ({ ...p, name: str(p.name, p.path as string) }));
  }
  if ('guides' in m) out.guides = objects(m.guides).map(guide);
  if (Array.isArray(m.automatic)) out.automatic = objects(m.automatic).map(normalizeFlow);
  if (isObject(m.authored)) {
    const a = m.authored;
    out.authored = {
      ...a,
      source: a.source === 'repo' ? 'repo' : 'import',
      commit: typeof a.commit === 'string' ? a.commit : null,
      writtenAt: typeof a.writtenAt === 'string' ? a.writtenAt : null,
      stale: a.stale === true,
      verified: num(a.verified),
      unverified: num(a.unverified),
      problems: objects(a.problems).map((p) => ({
        ...p,
        where: str(p.where),
        level: p.level === 'error' ? 'error' : 'warning',
        message: both(p.message, ''),
      })),
    };
  }
  return out as unknown as ProjectModel;
}
