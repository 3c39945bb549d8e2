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
import { componentOf, firstSentence, joinList, languageOf, plural, shorten } from '../text/text';
import { purposeLabel } from '../text/words';
import type { CodeDetails } from '../readers/codeDetails';
import { actionLabel, agentLabel, serviceKindLabel } from '../text/labels';
import {
  type StoryContext,
  The,
  agree,
  both,
  handWork,
  makeContext,
  pair,
  serviceUsedBy,
  step,
  the,
  upstream,
} from './storyContext';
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
  features?: (FoundFeature | ScriptFeature)[];
}

const capFirst = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

// ---------------------------------------------------------------------------------------------
// Features scene

const viaVerb: Record<FoundFeature['via'], BilingualText> = {
  button: pair('clica em', 'clicks'),
  command: pair('manda', 'sends'),
  readme: pair('usa', 'uses'),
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
  const user = pair('Usuário', 'User');
  for (const f of features) {
    let holder: ModelComponent | null = null;
    if (f.ref && languageOf(f.ref.file)) {
      const c = componentOf(f.ref.file, components);
      if (c && c.layer !== 'tests') holder = c;
    }
    holder ??= fallback;
    let actor = holder ? componentActor(holder) : systemActor;
    const present = cast.find((a) => a.id === actor.id);
    if (present) actor = present;
    else if (cast.length >= 7) actor = cast[1]!;
    else cast.push(actor);
    const text = 'text' in f ? f.text : undefined;
    const label = text?.label ?? bothOf(f.label);
    const detail = text?.detail ?? bothOf(f.detail);
    const R = actor.name;
    const result = detail
      ? both((l) => shorten(capFirst(detail[l]), 120))
      : both((l) =>
          l === 'pt'
            ? `${The(R, l)} ${agree(R, l, 'mostra', 'mostram')} o resultado`
            : `${The(R, l)} ${agree(R, l, 'shows', 'show')} the result`,
        );
    if (label) {
      if (steps.length >= 13) break;
      const verb = viaVerb[f.via] ?? viaVerb.readme;
      steps.push(
        step(
          personActor.id,
          actor.id,
          'ask',
          both((l) => shorten(`${The(user, l)} ${verb[l]} «${label[l]}»`, 120)),
          both((l) => shorten(shortSay(label[l]), 18)),
          f.ref,
        ),
        step(actor.id, personActor.id, 'show', result, pair('pronto!', 'done!')),
      );
    } else {
      if (steps.length >= 14) break;
      steps.push(step(actor.id, personActor.id, 'show', result, pair('olha só', 'look')));
    }
  }
  if (steps.length < 2) return null;
  return {
    id: 'features',
    kind: 'features',
    title: pair('O que dá para fazer', 'What you can do'),
    summary: pair(
      'Cada coisa que dá para fazer com o sistema, com o nome que ela tem nele.',
      'Each thing you can do with the system, by the name it has in it.',
    ),
    actors: cast,
    steps,
  };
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

function buildAgent(ctx: StoryContext, agent: Agent, shown: number): Flow {
  const component = agent.component ? (ctx.byId.get(agent.component) ?? null) : null;
  const caller = component
    ? upstream(ctx, component.id, (c) => c.layer === 'interface' || c.layer === 'api')
    : null;
  const A = agentLabel(component, agent.name);
  const M = serviceKindLabel('llm');
  const C = caller?.label ?? null;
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
  const a = `a:${agent.id}`;
  const K = agent.tools.length;
  const callerActor = caller ? componentActor(caller) : null;
  const modelName = agent.model ?? agent.provider;
  const fromProvider = agent.model && agent.provider;
  const cast: Actor[] = [personActor];
  if (callerActor) cast.push(callerActor);
  const technical = component ? component.name : agent.name;
  cast.push({
    id: a,
    name: A,
    technical: pair(technical, technical),
    kind: 'agent',
    component: component?.id ?? null,
    external: null,
    note: pair(
      'Lê as instruções que recebeu, conversa com o modelo de IA' +
        (K > 0 ? ` e escolhe entre ${plural(K, 'ferramenta', 'ferramentas')}` : '') +
        '.',
      'Reads its instructions, talks to the AI model' +
        (K > 0 ? ` and picks among ${plural(K, 'tool', 'tools')}` : '') +
        '.',
    ),
  });
  cast.push({
    id: 'm',
    name: M,
    technical: pair(modelName, modelName),
    kind: 'llm',
    component: null,
    external: model?.id ?? null,
    note: pair(
      `${modelName}${fromProvider ? `, de ${agent.provider},` : ''} responde e decide.`,
      `${modelName}${fromProvider ? `, from ${agent.provider},` : ''} answers and decides.`,
    ),
  });
  const tools = agent.tools.slice(0, shown);
  for (const t of tools) {
    cast.push({
      id: `t:${t.name}`,
      name: actionLabel(t.name),
      technical: pair(t.name, t.name),
      kind: 'tool',
      component: null,
      external: null,
      note: t.description
        ? pair(t.description, t.description)
        : pair('Uma ferramenta que o assistente pode usar.', 'A tool the assistant can use.'),
    });
  }

  const steps: Step[] = [];
  if (callerActor && C) {
    steps.push(
      step(
        personActor.id,
        callerActor.id,
        'ask',
        both((l) =>
          l === 'pt'
            ? `O usuário manda uma mensagem ${the(C, l, 'para')}`
            : `The user sends a message ${the(C, l, 'para')}`,
        ),
        pair('oi!', 'hi!'),
      ),
      step(
        callerActor.id,
        a,
        'call',
        both((l) =>
          l === 'pt'
            ? `${The(C, l)} ${agree(C, l, 'entrega', 'entregam')} a mensagem ${the(A, l, 'para')}`
            : `${The(C, l)} ${agree(C, l, 'hands', 'hand')} the message ${the(A, l, 'para')}`,
        ),
        pair('a mensagem', 'the message'),
      ),
    );
  } else {
    steps.push(
      step(
        personActor.id,
        a,
        'ask',
        both((l) =>
          l === 'pt'
            ? `O usuário manda uma mensagem ${the(A, l, 'para')}`
            : `The user sends a message ${the(A, l, 'para')}`,
        ),
        pair('oi!', 'hi!'),
      ),
    );
  }
  if (agent.instructions) {
    const sentence = firstSentence(agent.instructions, 90);
    steps.push(
      step(
        a,
        a,
        'think',
        both((l) =>
          l === 'pt'
            ? `${The(A, l)} ${agree(A, l, 'lê', 'leem')} as instruções: “${sentence}”`
            : `${The(A, l)} ${agree(A, l, 'reads', 'read')} its instructions: “${sentence}”`,
        ),
        pair('instruções', 'instructions'),
      ),
    );
  } else {
    steps.push(
      step(
        a,
        a,
        'think',
        both((l) =>
          l === 'pt'
            ? `${The(A, l)} ${agree(A, l, 'lê', 'leem')} a conversa`
            : `${The(A, l)} ${agree(A, l, 'reads', 'read')} the conversation`,
        ),
        pair('a conversa', 'the chat'),
      ),
    );
  }
  steps.push(
    step(
      a,
      'm',
      'ask',
      both((l) =>
        l === 'pt'
          ? `${The(A, l)} ${agree(A, l, 'pergunta', 'perguntam')} ${the(M, l, 'a')} o que fazer`
          : `${The(A, l)} ${agree(A, l, 'asks', 'ask')} ${the(M, l, 'a')} what to do`,
      ),
      pair('e agora?', 'now what?'),
    ),
    step(
      'm',
      a,
      'reply',
      both((l) =>
        l === 'pt'
          ? `${The(M, l)} ${agree(M, l, 'sugere', 'sugerem')} ${the(A, l, 'a')} usar uma ferramenta ou responder direto`
          : `${The(M, l)} ${agree(M, l, 'suggests', 'suggest')} ${the(A, l)} using a tool or answering directly`,
      ),
      agent.tools[0]
        ? both((l) => `${actionLabel(agent.tools[0]!.name)[l]}?`)
        : pair('responder', 'answer'),
    ),
  );
  if (K > 0) {
    steps.push(step(a, a, 'decide', decisionText(agent, A), pair('qual delas?', 'which one?')));
    for (const t of tools) {
      const N = actionLabel(t.name);
      const ref = { file: t.file, line: t.line };
      steps.push(
        step(
          a,
          `t:${t.name}`,
          'use-tool',
          both((l) =>
            l === 'pt'
              ? `Se precisar, ${the(A, l)} ${agree(A, l, 'usa', 'usam')} a ferramenta “${N.pt}”`
              : `If needed, ${the(A, l)} ${agree(A, l, 'uses', 'use')} the “${N.en}” tool`,
          ),
          N,
          ref,
        ),
        step(
          `t:${t.name}`,
          a,
          'reply',
          both((l) =>
            l === 'pt'
              ? `A ferramenta “${N.pt}” devolve o resultado ${the(A, l, 'para')}`
              : `The “${N.en}” tool returns the result ${the(A, l, 'para')}`,
          ),
          pair('pronto', 'done'),
          ref,
        ),
      );
    }
  }
  if (agent.loop) {
    steps.push(
      step(
        a,
        'm',
        'ask',
        both((l) =>
          l === 'pt'
            ? `${The(A, l)} ${agree(A, l, 'pergunta', 'perguntam')} de novo ${the(M, l, 'a')}, com o resultado`
            : `${The(A, l)} ${agree(A, l, 'asks', 'ask')} ${the(M, l, 'a')} again, with the result`,
        ),
        pair('de novo!', 'again!'),
      ),
      step(
        'm',
        a,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(M, l)} ${agree(M, l, 'escreve', 'escrevem')} a resposta final ${the(A, l, 'para')}`
            : `${The(M, l)} ${agree(M, l, 'writes', 'write')} the final answer ${the(A, l, 'para')}`,
        ),
        pair('resposta', 'answer'),
      ),
    );
  }
  const llmNode = agent.graph?.nodes?.find((n) => n.kind === 'llm');
  const W = { file: agent.file, line: llmNode?.line ?? 1 };
  if (callerActor && C && caller?.layer === 'interface') {
    steps.push(
      step(
        a,
        callerActor.id,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(A, l)} ${agree(A, l, 'responde', 'respondem')} ao usuário`
            : `${The(A, l)} ${agree(A, l, 'answers', 'answer')} the user`,
        ),
        pair('resposta!', 'answer!'),
        W,
      ),
      step(
        callerActor.id,
        callerActor.id,
        'show',
        both((l) =>
          l === 'pt'
            ? `${The(C, l)} ${agree(C, l, 'mostra', 'mostram')} a resposta na tela`
            : `${The(C, l)} ${agree(C, l, 'shows', 'show')} the answer on the screen`,
        ),
        pair('na tela!', 'on screen!'),
      ),
    );
  } else if (callerActor && C) {
    steps.push(
      step(
        a,
        callerActor.id,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(A, l)} ${agree(A, l, 'devolve', 'devolvem')} a resposta ${the(C, l, 'para')}`
            : `${The(A, l)} ${agree(A, l, 'sends', 'send')} the answer back ${the(C, l, 'para')}`,
        ),
        pair('resposta!', 'answer!'),
        W,
      ),
      step(
        callerActor.id,
        personActor.id,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(C, l)} ${agree(C, l, 'responde', 'respondem')} ao usuário`
            : `${The(C, l)} ${agree(C, l, 'answers', 'answer')} the user`,
        ),
        pair('resposta!', 'answer!'),
      ),
    );
  } else {
    steps.push(
      step(
        a,
        personActor.id,
        'reply',
        both((l) =>
          l === 'pt'
            ? `${The(A, l)} ${agree(A, l, 'responde', 'respondem')} ao usuário`
            : `${The(A, l)} ${agree(A, l, 'answers', 'answer')} the user`,
        ),
        pair('resposta!', 'answer!'),
        W,
      ),
    );
  }
  return {
    id: `agent:${agent.id}`,
    kind: 'agent',
    title: both((l) => (l === 'pt' ? `Como ${the(A, l)} decide` : `How ${the(A, l)} decides`)),
    summary: both((l) =>
      shorten(
        l === 'pt'
          ? `${The(A, l)} ${agree(A, l, 'lê', 'leem')} o pedido, ${agree(A, l, 'pergunta', 'perguntam')} ${the(M, l, 'a')} e decide se precisa usar uma ferramenta${K > 0 ? ` entre ${K}` : ''}.`
          : `${The(A, l)} ${agree(A, l, 'reads', 'read')} the request, ${agree(A, l, 'asks', 'ask')} ${the(M, l, 'a')} and decides whether it needs a tool${K > 0 ? ` out of ${K}` : ''}.`,
        400,
      ),
    ),
    actors: cast,
    steps,
  };
}

function decisionText(agent: Agent, A: BilingualText): BilingualText {
  const graph = agent.graph;
  if (graph?.explicit) {
    for (const node of graph.nodes) {
      const out = graph.links.filter((k) => k.from === node.id && k.condition);
      if (out.length < 2) continue;
      const label = (id: string) => actionLabel(graph.nodes.find((n) => n.id === id)?.label ?? id);
      const parts = out.slice(0, 3);
      return both((l) =>
        l === 'pt'
          ? `${The(A, l)} ${agree(A, l, 'escolhe', 'escolhem')} o caminho: ` +
            parts.map((k) => `se ${k.condition}, vai para ${label(k.to).pt}`).join('; ')
          : `${The(A, l)} ${agree(A, l, 'picks', 'pick')} a path: ` +
            parts.map((k) => `if ${k.condition}, goes to ${label(k.to).en}`).join('; '),
      );
    }
  }
  const K = agent.tools.length;
  const L = both((l) =>
    joinList(
      agent.tools.slice(0, 3).map((t) => actionLabel(t.name)[l]),
      l,
    ),
  );
  return both((l) =>
    l === 'pt'
      ? K === 1
        ? `${The(A, l)} ${agree(A, l, 'escolhe', 'escolhem')} a ferramenta: ${L.pt}`
        : `${The(A, l)} ${agree(A, l, 'escolhe', 'escolhem')} entre ${K} ferramentas: ${L.pt}`
      : K === 1
        ? `${The(A, l)} ${agree(A, l, 'chooses', 'choose')} the tool: ${L.en}`
        : `${The(A, l)} ${agree(A, l, 'chooses', 'choose')} between ${K} tools: ${L.en}`,
  );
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
    const Q = q.name;
    steps.push(
      step(
        p.id,
        q.id,
        'queue',
        both((l) => {
          const t = task ? ` ${task[l]}` : '';
          return l === 'pt'
            ? `${The(P, l)} ${agree(P, l, 'deixa', 'deixam')} uma tarefa${t} ${the(Q, l, 'em')}`
            : `${The(P, l)} ${agree(P, l, 'leaves', 'leave')} a task${t} ${the(Q, l, 'em')}`;
        }),
        pair('pra depois', 'for later'),
      ),
      step(
        q.id,
        w.id,
        'call',
        both((l) => {
          const t = task ? ` ${task[l]}` : '';
          return l === 'pt'
            ? `A tarefa${t} é pega ${the(W, l, 'por')} ${the(Q, l, 'em')}`
            : `The task${t} is taken ${the(W, l, 'por')} from ${the(Q, l)}`;
        }),
        pair('tarefa!', 'task!'),
      ),
    );
  } else {
    steps.push(
      step(
        p.id,
        w.id,
        'call',
        both((l) =>
          l === 'pt'
            ? `${The(P, l)} ${agree(P, l, 'pede', 'pedem')} uma tarefa ${the(W, l, 'para')}`
            : `${The(P, l)} ${agree(P, l, 'asks', 'ask')} ${the(W, l)} for a task`,
        ),
        pair('tarefa!', 'task!'),
      ),
    );
  }
  if (d) {
    const D = d.name;
    steps.push(
      step(
        w.id,
        d.id,
        'save',
        both((l) =>
          l === 'pt'
            ? `O resultado é guardado ${the(D, l, 'em')}`
            : `The result is saved ${the(D, l, 'em')}`,
        ),
        pair('guardar', 'save'),
      ),
    );
  }
  if (s && sender) {
    const S = s.name;
    const thing = sentThing(sender.kind);
    steps.push(
      step(
        w.id,
        s.id,
        'send',
        both((l) =>
          subject
            ? l === 'pt'
              ? `O e-mail “${subject}” é enviado ${the(S, l, 'por')}`
              : `The e-mail “${subject}” is sent ${the(S, l, 'por')}`
            : l === 'pt'
              ? `${capFirst(thing.pt)} é enviado ${the(S, l, 'por')}`
              : `${capFirst(thing.en)} is sent ${the(S, l, 'por')}`,
        ),
        pair('enviado!', 'sent!'),
      ),
    );
  }
  steps.push(
    step(
      w.id,
      w.id,
      'reply',
      both((l) =>
        l === 'pt'
          ? `A tarefa é concluída ${the(W, l, 'por')}`
          : `The task is finished ${the(W, l, 'por')}`,
      ),
      pair('pronto!', 'done!'),
    ),
  );
  return {
    id: 'job',
    kind: 'job',
    title: pair('Tarefas em segundo plano', 'Background tasks'),
    summary: pair(
      'Tarefas demoradas vão para uma fila e são feitas depois, em segundo plano.',
      'Slow work goes into a queue and is done later, in the background.',
    ),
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
    title: pair('Visão geral', 'Overview'),
    summary: both((l) =>
      l === 'pt'
        ? `Mostra como ${the(H, l)} ${agree(H, l, 'conversa', 'conversam')} com as outras partes do sistema.`
        : `Shows how ${the(H, l)} ${agree(H, l, 'works', 'work')} with the other parts of the system.`,
    ),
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
