// A written requirement as a scene: each name a step uses becomes a resident, tied to one of
// the project's parts when the name matches it, and each main step a call or a thought. Also
// which residents were tied only uncertainly, kept as a flag beside the scene so that no view
// has to guess it back from a note's words.
import type {
  BilingualText,
  ExternalService,
  ModelComponent,
  ProjectModel,
  Requirement,
  RequirementStep,
} from '../analysis/model';
import { participantKey, requirementKey } from '../analysis/requirements/requirements';
import { componentActor, type Actor, type ActorRole, type Flow } from '../analysis/scene';

export interface ParticipantMatch {
  id: string;
  kind: 'component' | 'external';
  certain: boolean;
}

export const uncertainNote: BilingualText = { pt: 'Ligação incerta', en: 'Uncertain link' };
export const unspecifiedName: BilingualText = {
  pt: 'Ator não informado',
  en: 'Actor not specified',
};

type Candidate = { id: string; kind: 'component' | 'external'; keys: string[] };

function candidates(model: ProjectModel): Candidate[] {
  const out: Candidate[] = [];
  const keysOf = (names: (string | undefined)[]) =>
    names.filter((n): n is string => typeof n === 'string' && n !== '').map(participantKey);
  for (const c of model.components) {
    const last = c.path
      .split('/')
      .filter((s) => s !== '')
      .pop();
    out.push({
      id: c.id,
      kind: 'component',
      keys: keysOf([c.label?.pt, c.label?.en, c.name, last]),
    });
  }
  for (const e of model.externals) out.push({ id: e.id, kind: 'external', keys: keysOf([e.name]) });
  return out;
}

/**
 * The part a participant's name stands for: the first whose name has exactly its key (certain),
 * else the first whose name key and the participant's, both of 4 characters or more, contain
 * one another (uncertain); null for an empty key or no match.
 */
export function matchParticipant(name: string, model: ProjectModel): ParticipantMatch | null {
  return matchAmong(name, candidates(model));
}

function matchAmong(name: string, all: Candidate[]): ParticipantMatch | null {
  const key = participantKey(name);
  if (key === '') return null;
  for (const c of all) {
    if (c.keys.includes(key)) return { id: c.id, kind: c.kind, certain: true };
  }
  const keyLength = Array.from(key).length;
  if (keyLength < 4) return null;
  for (const c of all) {
    for (const k of c.keys) {
      if (Array.from(k).length >= 4 && (k.includes(key) || key.includes(k))) {
        return { id: c.id, kind: c.kind, certain: false };
      }
    }
  }
  return null;
}

const both = (text: string): BilingualText => ({ pt: text, en: text });
const empty: BilingualText = { pt: '', en: '' };
const ownKinds = new Set<string>(['database', 'cache', 'queue', 'llm']);

export interface RequirementScene {
  flow: Flow;
  /** Ids of the residents tied to a part only uncertainly. */
  uncertain: Set<string>;
}

/** Builds the residents of a requirement's scenes, one per name, in the order first named. */
export class Cast {
  readonly actors: Actor[] = [];
  readonly uncertain = new Set<string>();
  private readonly byKey = new Map<string, Actor>();
  private readonly all: Candidate[];
  private readonly components: Map<string, ModelComponent>;
  private readonly externals: Map<string, ExternalService>;

  constructor(model: ProjectModel) {
    this.all = candidates(model);
    this.components = new Map(model.components.map((c) => [c.id, c]));
    this.externals = new Map(model.externals.map((e) => [e.id, e]));
  }

  /** The resident a name stands for (created on first mention); no name is "unspecified". */
  mention(name: string | null): string {
    const written = name?.trim() ?? '';
    if (written === '')
      return this.add('unspecified', () => ({
        id: 'unspecified',
        name: { ...unspecifiedName },
        kind: 'person',
        component: null,
        external: null,
        note: { ...empty },
      }));
    const match = matchAmong(written, this.all);
    let key: string;
    let make: () => Actor;
    const component = match?.kind === 'component' ? this.components.get(match.id) : undefined;
    const external = match?.kind === 'external' ? this.externals.get(match.id) : undefined;
    if (component) {
      key = `c:${component.id}`;
      make = () => componentActor(component);
    } else if (external) {
      key = `e:${external.id}`;
      const kind: ActorRole = ownKinds.has(external.kind)
        ? (external.kind as ActorRole)
        : 'external';
      make = () => ({
        id: key,
        name: both(written),
        kind,
        component: null,
        external: external.id,
        note: { ...empty },
      });
    } else {
      const k = participantKey(written);
      key = `name:${k === '' ? written : k}`;
      make = () => ({
        id: key,
        name: both(written),
        kind: 'person',
        component: null,
        external: null,
        note: { ...empty },
      });
    }
    this.add(key, make);
    if (match && !match.certain && !this.uncertain.has(key)) {
      this.uncertain.add(key);
      this.byKey.get(key)!.note = { ...uncertainNote };
    }
    return key;
  }

  private add(key: string, make: () => Actor): string {
    if (!this.byKey.has(key)) {
      const actor = make();
      this.byKey.set(key, actor);
      this.actors.push(actor);
    }
    return key;
  }

  /** Steps as calls between residents, each sender the named one or the last receiver. */
  steps(list: readonly RequirementStep[], start: string | null): Flow['steps'] {
    let current = start;
    return list.map((s) => {
      const from = s.from?.trim() ? this.mention(s.from) : (current ?? this.mention(null));
      const to = s.to?.trim() ? this.mention(s.to) : from;
      current = to;
      return { from, to, action: from === to ? 'think' : 'call', text: both(s.text) };
    });
  }
}

/** The title of a requirement: its identifier and name, those not empty, joined by " · ". */
export function requirementTitle(r: Pick<Requirement, 'id' | 'name'>): string {
  return [r.id, r.name].filter((s) => s !== '').join(' · ');
}

/** The scene of a requirement's main flow with the residents tied uncertainly. */
export function requirementScene(r: Requirement, model: ProjectModel): RequirementScene {
  const cast = new Cast(model);
  const start = r.actor?.trim() ? cast.mention(r.actor) : null;
  const steps = cast.steps(r.main, start);
  const title = requirementTitle(r);
  return {
    flow: {
      id: `requirement:${requirementKey(r)}`,
      kind: 'journey',
      title: both(title),
      summary: both(r.acceptance ?? r.name),
      actors: cast.actors,
      steps,
    },
    uncertain: cast.uncertain,
  };
}

/** The scene of a requirement's main flow, every step kept. */
export function requirementFlow(r: Requirement, model: ProjectModel): Flow {
  return requirementScene(r, model).flow;
}
