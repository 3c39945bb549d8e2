// The story writer: tells what the analyser found as at most six scenes in plain Portuguese
// and English (features, journeys, AI agents, requests, background work, or an overview).
// Pure and deterministic: no clock, no randomness, no input or output.
import type {
  Agent,
  BilingualText,
  Endpoint,
  ExternalService,
  ModelComponent,
  ModelDependency,
} from '../model';
import type { Actor, Flow, Step } from '../scene';
import {
  componentActor,
  externalActor,
  personActor as makePersonActor,
  shortSay,
  sendingKinds,
  sentThing,
  systemActor as makeSystemActor,
} from '../scene';
import type { FoundFeature, ScriptFeature } from '../text/text';
import {
  capitalize,
  componentOf,
  firstSentence,
  joinList,
  languageOf,
  shorten,
} from '../text/text';
import { purposeLabel } from '../text/words';
import type { CodeDetails } from '../readers/codeDetails';
import type { HandlerFacts } from '../readers/handlers';
import { actionLabel, agentLabel, serviceKindLabel } from '../text/labels';
import {
  type HandlerServices,
  type StoryContext,
  handWork,
  leaveTask,
  makeContext,
  serviceUsedBy,
  step,
  upstream,
} from './storyContext';
import { write } from './grammar';
import { agentPhrases, featurePhrases, jobPhrases, overviewPhrases, storyTexts } from './phrases';
import {
  endpointMeaning,
  expandAnyMethod,
  isActionWord,
  isSignUpWord,
  isTechnicalEndpoint,
  journeyCandidates,
  journeyScene,
  meaningfulSegments,
  requestPlan,
  requestScene,
  type RequestPlan,
} from './requestScenes';
import { both, bilingual as pair } from '../bilingual';

const personActor = makePersonActor();
const systemActor = makeSystemActor();

export interface StoryInput {
  components: ModelComponent[];
  dependencies: ModelDependency[];
  externals: ExternalService[];
  endpoints: Endpoint[];
  agents: Agent[];
  fileDeps?: Record<string, string[]> | Map<string, string[]>;
  details?: CodeDetails | null;
  handlerServices?: HandlerServices | null;
  handlers?: Map<string, HandlerFacts | null> | null;
  features?: (FoundFeature | ScriptFeature)[];
}

// ---------------------------------------------------------------------------------------------
// Features scene

const viaVerb: Record<FoundFeature['via'], BilingualText> = {
  button: pair('clicks', 'clica em'),
  command: pair('sends', 'manda'),
  readme: pair('uses', 'usa'),
};

const bothOf = (text: string | null | undefined): BilingualText | null =>
  text ? pair(text, text) : null;

function featuresScene(
  components: ModelComponent[],
  features: readonly (FoundFeature | ScriptFeature)[],
  minimum: number,
): Flow | null {
  if (features.length < minimum) return null;
  let fallback: ModelComponent | null = null;
  for (const c of components) {
    if (c.layer !== 'interface') continue;
    if (!fallback || c.files > fallback.files) fallback = c;
  }
  const cast: Actor[] = [personActor];
  const steps: Step[] = [];
  for (const f of features) {
    const actor = featureHolder(f, components, fallback, cast);
    const text = 'text' in f ? f.text : undefined;
    const label = text?.label ?? bothOf(f.label);
    const detail = text?.detail ?? bothOf(f.detail);
    const result = detail
      ? both((l) => shorten(capitalize(detail[l]), 120))
      : write(featurePhrases.shows, { R: actor.name });
    if (label) {
      if (steps.length >= 13) break;
      const verb = viaVerb[f.via] ?? viaVerb.readme;
      const does = write(featurePhrases.does, { user: storyTexts.user, verb, label });
      steps.push(
        step(
          personActor.id,
          actor.id,
          'ask',
          both((l) => shorten(does[l], 120)),
          both((l) => shorten(shortSay(label[l]), 18)),
          f.ref,
        ),
        step(actor.id, personActor.id, 'show', result, storyTexts.done),
      );
    } else {
      if (steps.length >= 14) break;
      steps.push(step(actor.id, personActor.id, 'show', result, storyTexts.look));
    }
  }
  if (steps.length < 2) return null;
  return {
    id: 'features',
    kind: 'features',
    title: { ...storyTexts.featuresTitle },
    summary: { ...storyTexts.featuresSummary },
    actors: cast,
    steps,
  };
}

/**
 * The resident that shows a feature: the part holding the feature's file, else the largest
 * screen part, else the system; joined to the cast while it has room for seven.
 */
function featureHolder(
  f: FoundFeature | ScriptFeature,
  components: ModelComponent[],
  fallback: ModelComponent | null,
  cast: Actor[],
): Actor {
  let holder: ModelComponent | null = null;
  if (f.ref && languageOf(f.ref.file)) {
    const c = componentOf(f.ref.file, components);
    if (c && c.layer !== 'tests') holder = c;
  }
  holder ??= fallback;
  const actor = holder ? componentActor(holder) : systemActor;
  const present = cast.find((a) => a.id === actor.id);
  if (present) return present;
  if (cast.length >= 7) return cast[1]!;
  cast.push(actor);
  return actor;
}

/** The features scene of an author's script over its renamed components: one feature is enough. */
export function scriptFeaturesScene(
  components: ModelComponent[],
  features: readonly ScriptFeature[],
): Flow | null {
  const ctx = makeContext({ components, dependencies: [], externals: [] });
  return featuresScene(ctx.components, features, 1);
}

// ---------------------------------------------------------------------------------------------
// AI agent scene

function agentScene(ctx: StoryContext, agent: Agent): Flow | null {
  let shown = Math.min(2, agent.tools.length);
  let flow = buildAgent(ctx, agent, shown);
  while (flow.steps.length > 14 && shown > 0) {
    shown--;
    flow = buildAgent(ctx, agent, shown);
  }
  return flow;
}

/** Who takes part in an agent's scene: its part, the part that calls it, the model it asks. */
interface AgentParts {
  agent: Agent;
  component: ModelComponent | null;
  caller: ModelComponent | null;
  /** the caller's resident, when a screen or an API calls the assistant */
  callerActor: Actor | null;
  model: ExternalService | null;
  /** the assistant's resident id */
  a: string;
  words: { A: BilingualText; M: BilingualText; C: BilingualText; K: number };
}

function agentParts(ctx: StoryContext, agent: Agent): AgentParts {
  const component = agent.component ? (ctx.byId.get(agent.component) ?? null) : null;
  const caller = component
    ? upstream(ctx, component.id, (c) => c.layer === 'interface' || c.layer === 'api')
    : null;
  const model =
    ctx.externals.find(
      (e) =>
        e.kind === 'llm' &&
        e.name === agent.provider &&
        (!component || e.usedBy.includes(component.id)),
    ) ??
    (component
      ? ctx.externals.find((e) => e.kind === 'llm' && e.usedBy.includes(component.id))
      : undefined) ??
    null;
  const callerActor = caller ? componentActor(caller) : null;
  return {
    agent,
    component,
    caller,
    callerActor,
    model,
    a: `a:${agent.id}`,
    words: {
      A: agentLabel(component, agent.name),
      M: serviceKindLabel('llm'),
      C: callerActor?.name ?? pair('', ''),
      K: agent.tools.length,
    },
  };
}

/** The user, the caller, the assistant, the AI model and the first `shown` tools. */
function agentCast(parts: AgentParts, shown: number): Actor[] {
  const { agent, component, callerActor, model, a, words } = parts;
  const K = words.K;
  const modelName = agent.model ?? agent.provider;
  const fromProvider = agent.model && agent.provider;
  const technical = component ? component.name : agent.name;
  const cast: Actor[] = [personActor];
  if (callerActor) cast.push(callerActor);
  cast.push(
    {
      id: a,
      name: words.A,
      technical: pair(technical, technical),
      kind: 'agent',
      component: component?.id ?? null,
      external: null,
      note: write(agentPhrases.note, {
        tools: K > 0 ? write(agentPhrases.toolCount, { K }) : null,
      }),
    },
    {
      id: 'm',
      name: words.M,
      technical: pair(modelName, modelName),
      kind: 'llm',
      component: null,
      external: model?.id ?? null,
      note: write(agentPhrases.modelNote, {
        model: modelName,
        provider: fromProvider ? agent.provider : null,
      }),
    },
  );
  for (const t of agent.tools.slice(0, shown)) {
    cast.push({
      id: `t:${t.name}`,
      name: actionLabel(t.name),
      technical: pair(t.name, t.name),
      kind: 'tool',
      component: null,
      external: null,
      note: t.description ? pair(t.description, t.description) : { ...storyTexts.toolNote },
    });
  }
  return cast;
}

/** The user's message reaching the assistant, through its caller when it has one. */
function messageSteps(parts: AgentParts): Step[] {
  const { callerActor, a, words } = parts;
  if (!callerActor) {
    const text = write(agentPhrases.userMessages, { to: words.A });
    return [step(personActor.id, a, 'ask', text, storyTexts.hi)];
  }
  return [
    step(
      personActor.id,
      callerActor.id,
      'ask',
      write(agentPhrases.userMessages, { to: words.C }),
      storyTexts.hi,
    ),
    step(callerActor.id, a, 'call', write(agentPhrases.callerHands, words), storyTexts.theMessage),
  ];
}

/** The assistant reading its instructions (or the chat) and asking the model what to do. */
function thinkingSteps(parts: AgentParts): Step[] {
  const { agent, a, words } = parts;
  const read = agent.instructions
    ? step(
        a,
        a,
        'think',
        write(agentPhrases.readsInstructions, {
          ...words,
          sentence: firstSentence(agent.instructions, 90),
        }),
        storyTexts.instructions,
      )
    : step(a, a, 'think', write(agentPhrases.readsChat, words), storyTexts.theChat);
  const firstTool = agent.tools[0];
  return [
    read,
    step(a, 'm', 'ask', write(agentPhrases.asksModel, words), storyTexts.nowWhat),
    step(
      'm',
      a,
      'reply',
      write(agentPhrases.modelSuggests, words),
      firstTool
        ? write(agentPhrases.toolQuestion, { tool: actionLabel(firstTool.name) })
        : storyTexts.answerDirectly,
    ),
  ];
}

/** The choice between tools, then each shown tool used and answering. */
function toolSteps(parts: AgentParts, shown: number): Step[] {
  const { agent, a, words } = parts;
  if (words.K === 0) return [];
  const steps = [step(a, a, 'decide', decisionText(agent, words.A), storyTexts.whichOne)];
  for (const t of agent.tools.slice(0, shown)) {
    const tool = actionLabel(t.name);
    const ref = { file: t.file, line: t.line };
    steps.push(
      step(
        a,
        `t:${t.name}`,
        'use-tool',
        write(agentPhrases.usesTool, { ...words, tool }),
        tool,
        ref,
      ),
      step(
        `t:${t.name}`,
        a,
        'reply',
        write(agentPhrases.toolReturns, { ...words, tool }),
        storyTexts.doneResult,
        ref,
      ),
    );
  }
  return steps;
}

/** A looping assistant asking the model again with the result. */
function loopSteps(parts: AgentParts): Step[] {
  const { agent, a, words } = parts;
  if (!agent.loop) return [];
  return [
    step(a, 'm', 'ask', write(agentPhrases.asksAgain, words), storyTexts.again),
    step('m', a, 'reply', write(agentPhrases.writesAnswer, words), storyTexts.finalAnswer),
  ];
}

/** The answer reaching the user: shown by a calling screen, passed on by a calling API, or direct. */
function agentAnswerSteps(parts: AgentParts): Step[] {
  const { agent, caller, callerActor, a, words } = parts;
  const llmNode = agent.graph?.nodes?.find((n) => n.kind === 'llm');
  const where = { file: agent.file, line: llmNode?.line ?? 1 };
  const answers = (who: BilingualText) => write(agentPhrases.answersUser, { who });
  if (!callerActor) {
    return [step(a, personActor.id, 'reply', answers(words.A), storyTexts.answer, where)];
  }
  if (caller?.layer === 'interface') {
    return [
      step(a, callerActor.id, 'reply', answers(words.A), storyTexts.answer, where),
      step(
        callerActor.id,
        callerActor.id,
        'show',
        write(agentPhrases.showsAnswer, words),
        storyTexts.onScreen,
      ),
    ];
  }
  return [
    step(
      a,
      callerActor.id,
      'reply',
      write(agentPhrases.returnsAnswer, words),
      storyTexts.answer,
      where,
    ),
    step(callerActor.id, personActor.id, 'reply', answers(words.C), storyTexts.answer),
  ];
}

function buildAgent(ctx: StoryContext, agent: Agent, shown: number): Flow {
  const parts = agentParts(ctx, agent);
  const summary = write(agentPhrases.summary, parts.words);
  return {
    id: `agent:${agent.id}`,
    kind: 'agent',
    title: write(agentPhrases.title, parts.words),
    summary: both((l) => shorten(summary[l], 400)),
    actors: agentCast(parts, shown),
    steps: [
      ...messageSteps(parts),
      ...thinkingSteps(parts),
      ...toolSteps(parts, shown),
      ...loopSteps(parts),
      ...agentAnswerSteps(parts),
    ],
  };
}

function decisionText(agent: Agent, A: BilingualText): BilingualText {
  const graph = agent.graph;
  const K = agent.tools.length;
  if (graph?.explicit) {
    for (const node of graph.nodes) {
      const out = graph.links.filter((k) => k.from === node.id && k.condition);
      if (out.length < 2) continue;
      const label = (id: string) => actionLabel(graph.nodes.find((n) => n.id === id)?.label ?? id);
      const branches = out
        .slice(0, 3)
        .map((k) => write(agentPhrases.branch, { condition: k.condition, to: label(k.to) }));
      const joined = both((l) => branches.map((b) => b[l]).join('; '));
      return write(agentPhrases.pathChoice, { A, branches: joined });
    }
  }
  const tools = both((l) =>
    joinList(
      agent.tools.slice(0, 3).map((t) => actionLabel(t.name)[l]),
      l,
    ),
  );
  return write(K === 1 ? agentPhrases.oneTool : agentPhrases.someTools, { A, K, tools });
}

// ---------------------------------------------------------------------------------------------
// Background job scene

function jobScene(ctx: StoryContext): Flow | null {
  const jobs = ctx.components.filter((c) => c.layer === 'jobs');
  if (jobs.length === 0) return null;
  const inbound = (id: string) =>
    ctx.dependencies.filter((d) => d.to === id).reduce((n, d) => n + d.weight, 0);
  let worker = jobs[0]!;
  for (const c of jobs) if (inbound(c.id) > inbound(worker.id)) worker = c;
  const queues = ctx.externals.filter((e) => e.kind === 'queue');
  const queue = queues.find((q) => q.usedBy.some((u) => u !== worker.id)) ?? queues[0] ?? null;
  const producer = queue
    ? (ctx.components.find(
        (c) => c.id !== worker.id && queue.usedBy.includes(c.id) && c.layer !== 'jobs',
      ) ?? null)
    : upstream(ctx, worker.id, (c) => c.layer !== 'jobs' && c.layer !== 'tests');
  if (!producer) return null;
  const around = [
    worker.id,
    ...ctx.dependencies.filter((d) => d.from === worker.id).map((d) => d.to),
  ];
  const database = serviceUsedBy(ctx, around, ['database']);
  const sender = serviceUsedBy(ctx, around, sendingKinds);
  const taskName = ctx.details?.tasks[0];
  const task = taskName !== undefined ? purposeLabel(taskName) : null;
  const subject = ctx.details?.subjects.get(worker.id)?.[0] ?? null;

  const p = componentActor(producer);
  const w = componentActor(worker);
  const q = queue ? externalActor(queue) : null;
  const d = database ? externalActor(database) : null;
  const s = sender ? externalActor(sender) : null;
  const cast = [p, q, w, d, s].filter((x): x is Actor => x !== null);
  const P = p.name;
  const W = w.name;
  const steps: Step[] = [];
  if (q) {
    const taken = write(jobPhrases.taken, { W, Q: q.name, task });
    steps.push(leaveTask(p, q, task), step(q.id, w.id, 'call', taken, storyTexts.task));
  } else {
    steps.push(step(p.id, w.id, 'call', write(jobPhrases.asksTask, { P, W }), storyTexts.task));
  }
  if (d)
    steps.push(step(w.id, d.id, 'save', write(jobPhrases.saved, { D: d.name }), storyTexts.store));
  if (s && sender) {
    const thing = sentThing(sender.kind);
    const text = subject
      ? write(jobPhrases.mailSent, { S: s.name, subject })
      : write(jobPhrases.thingSent, { S: s.name, thing: both((l) => capitalize(thing[l])) });
    steps.push(step(w.id, s.id, 'send', text, storyTexts.sent));
  }
  steps.push(step(w.id, w.id, 'reply', write(jobPhrases.finished, { W }), storyTexts.done));
  return {
    id: 'job',
    kind: 'job',
    title: { ...storyTexts.jobTitle },
    summary: { ...storyTexts.jobSummary },
    actors: cast,
    steps,
  };
}

// ---------------------------------------------------------------------------------------------
// Overview scene

function overviewScene(ctx: StoryContext): Flow | null {
  const notTests = ctx.components.filter((c) => c.layer !== 'tests');
  const entries = notTests.filter((c) => c.entry);
  const pool = entries.length > 0 ? entries : notTests;
  const outgoing = (id: string) => ctx.dependencies.filter((d) => d.from === id).length;
  let hub: ModelComponent | null = null;
  for (const c of pool) if (!hub || outgoing(c.id) > outgoing(hub.id)) hub = c;
  if (!hub) return null;
  const targets: ModelComponent[] = [];
  const deps = ctx.dependencies
    .map((d, i) => [d, i] as const)
    .filter(([d]) => d.from === hub!.id)
    .sort((a, b) => b[0].weight - a[0].weight || a[1] - b[1]);
  for (const [d] of deps) {
    const c = ctx.byId.get(d.to);
    if (c && c.id !== hub.id && !targets.includes(c) && targets.length < 5) targets.push(c);
  }
  if (targets.length === 0) return null;
  const h = componentActor(hub);
  const H = h.name;
  const cast = [h, ...targets.map((t) => componentActor(t))];
  const steps = cast.slice(1).map((t) => handWork(h, t));
  return {
    id: 'overview',
    kind: 'overview',
    title: { ...storyTexts.overviewTitle },
    summary: write(overviewPhrases.summary, { H }),
    actors: cast,
    steps,
  };
}

// ---------------------------------------------------------------------------------------------
// Choosing the scenes

const methodWeight = (m: string) => ({ POST: 3, PUT: 2, PATCH: 2, GET: 1 })[m.toUpperCase()] ?? 0;

function planScore(p: RequestPlan): number {
  return [p.screen, p.security, p.service, p.data, p.database, p.sender, p.queue].filter(
    (x) => x !== null,
  ).length;
}

/** The scenes of a model: features, journeys, agents, requests, background work, overview. */
export function writeScenes(input: StoryInput): Flow[] {
  const ctx = makeContext(input);
  const scenes: Flow[] = [];
  const features = featuresScene(ctx.components, input.features ?? [], 2);
  if (features) scenes.push(features);

  const journeys = journeyCandidates(ctx, input.endpoints);
  for (const j of journeys) scenes.push(journeyScene(j));
  const journeyKeys = new Set(journeys.map((j) => j.key));

  const agents = input.agents.filter((a) => !a.component || ctx.byId.has(a.component)).slice(0, 2);
  for (const a of agents) {
    const s = agentScene(ctx, a);
    if (s) scenes.push(s);
  }

  const candidates: {
    plan: RequestPlan;
    business: number;
    score: number;
    weight: number;
    word: string | null;
  }[] = [];
  for (const e of input.endpoints) {
    if (isTechnicalEndpoint(e.path)) continue;
    for (const x of expandAnyMethod(e, ctx.details)) {
      if (journeyKeys.has(`${x.method} ${x.path}`)) continue;
      const meaning = endpointMeaning(x.method, x.path);
      const seg = meaningfulSegments(x.path);
      const last = (seg[seg.length - 1] ?? '').toLowerCase();
      if (meaning.word === null && !isActionWord(last)) continue;
      const plan = requestPlan(ctx, x);
      if (!plan) continue;
      // A page that only sends the browser on elsewhere shows nothing to tell.
      const h = plan.handler;
      if (h && x.method.toUpperCase() === 'GET' && h.redirects && !h.renders) continue;
      candidates.push({
        plan,
        business: (meaning.word !== null ? 2 : 0) + (isSignUpWord(last) ? 0 : 1),
        score: planScore(plan),
        weight: methodWeight(x.method),
        word: meaning.word?.toLowerCase() ?? null,
      });
    }
  }
  const ranked = candidates
    .map((c, i) => [c, i] as const)
    .sort(
      (a, b) =>
        b[0].business - a[0].business ||
        b[0].score - a[0].score ||
        b[0].weight - a[0].weight ||
        a[1] - b[1],
    )
    .map(([c]) => c);
  const taken = new Set<(typeof ranked)[number]>();
  const keys = new Set<string>();
  const words = new Set<string>();
  let requests = 0;
  // Two files may serve the same method and path; a scene id names one of them only.
  const told = new Set<string>();
  const sceneKey = (c: (typeof ranked)[number]) =>
    `${c.plan.endpoint.method} ${c.plan.endpoint.path}`;
  for (const c of ranked) {
    if (requests >= 3) break;
    const key = `${c.plan.api.id}|${c.plan.endpoint.method.toUpperCase() === 'GET' ? 'read' : 'write'}`;
    if (keys.has(key) || told.has(sceneKey(c))) continue;
    told.add(sceneKey(c));
    keys.add(key);
    taken.add(c);
    if (c.word) words.add(c.word);
    scenes.push(requestScene(c.plan));
    requests++;
  }
  const agentComponents = new Set(
    input.agents
      .slice(0, 2)
      .map((a) => a.component)
      .filter(Boolean),
  );
  for (const c of ranked) {
    if (requests >= 3) break;
    if (taken.has(c) || !c.word || words.has(c.word) || told.has(sceneKey(c))) continue;
    const reached = ctx.fileDeps[c.plan.endpoint.file] ?? [];
    if (
      agentComponents.has(c.plan.endpoint.component) ||
      reached.some((r) => agentComponents.has(r))
    )
      continue;
    taken.add(c);
    told.add(sceneKey(c));
    words.add(c.word);
    scenes.push(requestScene(c.plan));
    requests++;
  }

  const job = jobScene(ctx);
  if (job) scenes.push(job);
  if (scenes.length === 0) {
    const overview = overviewScene(ctx);
    if (overview) scenes.push(overview);
  }
  return scenes.slice(0, 6);
}
