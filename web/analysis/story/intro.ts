// The welcome scene that opens a presentation (a guide introduces the main parts), and the
// list of scenes a presentation plays: welcome, the model's scenes, then the requirement scenes.
import type { Layer, ModelComponent, ProjectModel, Requirement } from '../model';
import type { Actor, Flow, Step } from '../scene';
import { roleOfLayer } from '../scene';
import { write } from './grammar';
import { introPhrases, storyTexts } from './phrases';

const pickOrder: Layer[] = ['interface', 'api', 'logic', 'ai', 'data', 'security', 'jobs'];
const showOrder: Layer[] = ['interface', 'api', 'security', 'logic', 'ai', 'jobs', 'data'];

const tourWord: Partial<Record<Layer, { pt: string; en: string }>> = {
  interface: { pt: 'as telas', en: 'the screens' },
  api: { pt: 'a API', en: 'the API' },
  security: { pt: 'a segurança', en: 'security' },
  logic: { pt: 'as regras', en: 'the rules' },
  ai: { pt: 'a IA', en: 'the AI' },
  jobs: { pt: 'as tarefas', en: 'the jobs' },
  data: { pt: 'os dados', en: 'the data' },
};

/** The welcome scene, or null when the model has no part worth introducing. */
export function introScene(model: ProjectModel): Flow | null {
  const byLayer = new Map<Layer, ModelComponent[]>();
  for (const layer of pickOrder) {
    const list = model.components
      .filter((c) => c.layer === layer)
      .sort((a, b) => b.files - a.files || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    byLayer.set(layer, list);
  }
  const picked: { c: ModelComponent; pass: number }[] = [];
  for (const pass of [0, 1]) {
    for (const layer of pickOrder) {
      const c = byLayer.get(layer)![pass];
      if (c && picked.length < 6) picked.push({ c, pass });
    }
  }
  if (picked.length === 0) return null;
  picked.sort(
    (a, b) => showOrder.indexOf(a.c.layer) - showOrder.indexOf(b.c.layer) || a.pass - b.pass,
  );
  const parts = picked.map((p) => p.c);

  const guide: Actor = {
    id: 'guide',
    name: { ...storyTexts.guide },
    kind: 'person',
    component: null,
    external: null,
    note: { ...storyTexts.guideNote },
  };
  const nameOf = (c: ModelComponent) =>
    c.label && (c.label.pt || c.label.en) ? c.label : { pt: c.name, en: c.name };
  const cast: Actor[] = [
    guide,
    ...parts.map((c, i) => ({
      id: `part${i}`,
      name: nameOf(c),
      technical: { pt: c.name, en: c.name },
      kind: roleOfLayer[c.layer],
      component: c.id,
      external: null,
      note: c.summary,
    })),
  ];
  const count = parts.length;
  const repo = model.repo.name;
  const steps: Step[] = [
    {
      from: 'guide',
      to: 'guide',
      action: 'think',
      text: write(introPhrases.welcome, { repo, count }),
      say: { ...storyTexts.welcome },
    },
    ...parts.map((c, i): Step => ({
      from: 'guide',
      to: `part${i}`,
      action: 'ask',
      text: write(introPhrases.part, { name: nameOf(c), summary: c.summary }),
      say: { ...tourWord[c.layer]! },
    })),
    {
      from: 'guide',
      to: 'guide',
      action: 'reply',
      text: { ...storyTexts.introClosing },
      say: { ...storyTexts.letsGo },
    },
  ];
  return {
    id: 'intro',
    kind: 'overview',
    title: { ...storyTexts.introTitle },
    summary: model.summary,
    actors: cast,
    steps,
  };
}

/**
 * The scenes a presentation plays, in order. Requirement scenes are made by `requirementScene`
 * for each requirement with a main course; each plays at most 14 steps and only the residents
 * that act in them.
 */
export function presentationFlows(
  model: ProjectModel,
  requirementScene?: (requirement: Requirement, model: ProjectModel) => Flow | null,
): Flow[] {
  const out: Flow[] = [];
  const intro = introScene(model);
  if (intro) out.push(intro);
  out.push(...model.flows);
  const items = model.requirements?.items ?? [];
  if (!requirementScene) return out;
  for (const r of items) {
    if (r.main.length === 0) continue;
    const flow = requirementScene(r, model);
    if (!flow) continue;
    const steps = flow.steps.slice(0, 14);
    const acting = new Set(steps.flatMap((s) => [s.from, s.to]));
    out.push({ ...flow, steps, actors: flow.actors.filter((a) => acting.has(a.id)) });
  }
  return out;
}
