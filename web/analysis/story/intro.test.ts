import { describe, expect, it } from 'vitest';
import type { Layer, ModelComponent, ProjectModel, Requirement } from '../model';
import type { Flow } from '../scene';
import { introScene, presentationFlows } from './intro';

const comp = (id: string, layer: Layer, files: number): ModelComponent => ({
  id,
  name: id,
  path: id,
  direct: false,
  layer,
  files,
  lines: 1,
  tech: [],
  entry: false,
  summary: { pt: `Faz ${id}.`, en: `Does ${id}.` },
  label: { pt: id.toUpperCase(), en: id.toUpperCase() },
});

function model(
  components: ModelComponent[],
  flows: Flow[] = [],
  requirements?: ProjectModel['requirements'],
): ProjectModel {
  return {
    version: 1,
    repo: { owner: 'o', name: 'loja', branch: '', sha: '', private: false, description: null },
    generatedAt: '',
    stats: { files: 0, analyzed: 0, lines: 0, truncated: false, languages: [] },
    summary: { pt: 'Resumo', en: 'Summary' },
    components,
    dependencies: [],
    externals: [],
    endpoints: [],
    agents: [],
    flows,
    ...(requirements ? { requirements } : {}),
  };
}

const picked = (m: ProjectModel) =>
  introScene(m)
    ?.actors.slice(1)
    .map((a) => a.component);

describe('introScene', () => {
  it('shows the two largest screen parts and then the front desk', () => {
    const m = model([
      comp('ui1', 'interface', 3),
      comp('ui2', 'interface', 9),
      comp('ui3', 'interface', 5),
      comp('api', 'api', 1),
    ]);
    expect(picked(m)).toEqual(['ui2', 'ui3', 'api']);
    const scene = introScene(m)!;
    expect(scene.steps).toHaveLength(5);
    expect(scene.steps[0]!.text.en).toBe(
      "Welcome to loja: let's meet the 3 main parts that run it",
    );
    expect(scene.steps[1]!.text.pt).toBe('UI2: Faz ui2.');
    expect(scene.steps[3]!.say).toEqual({ pt: 'a API', en: 'the API' });
  });

  it.each([
    [
      1,
      'Bem-vindo ao loja: vamos conhecer a 1 parte principal que faz ele funcionar',
      "Welcome to loja: let's meet the 1 main part that runs it",
    ],
    [
      2,
      'Bem-vindo ao loja: vamos conhecer as 2 partes principais que fazem ele funcionar',
      "Welcome to loja: let's meet the 2 main parts that run it",
    ],
  ])('welcomes %i part(s) with the article and noun agreeing', (n, pt, en) => {
    const parts = [comp('ui', 'interface', 3), comp('api', 'api', 2)].slice(0, n);
    expect(introScene(model(parts))!.steps[0]!.text).toEqual({ pt, en });
  });

  it('takes only the first pick of six layers when seven have two parts each', () => {
    const layers: Layer[] = ['interface', 'api', 'logic', 'ai', 'data', 'security', 'jobs'];
    const m = model(layers.flatMap((l) => [comp(`${l}1`, l, 2), comp(`${l}2`, l, 1)]));
    expect(picked(m)).toEqual(['interface1', 'api1', 'security1', 'logic1', 'ai1', 'data1']);
  });

  it('has no welcome scene when only helpers, setup and tests exist', () => {
    const flow = {
      id: 'x',
      kind: 'overview',
      title: { pt: 't', en: 't' },
      summary: { pt: 's', en: 's' },
      actors: [],
      steps: [],
    } as Flow;
    const m = model([comp('a', 'shared', 1), comp('b', 'infra', 1), comp('c', 'tests', 1)], [flow]);
    expect(introScene(m)).toBeNull();
    expect(presentationFlows(m).map((f) => f.id)).toEqual(['x']);
  });

  it('plays the first 14 steps of a requirement scene with only the residents in them', () => {
    const actor = (id: string) => ({
      id,
      name: { pt: id, en: id },
      kind: 'service' as const,
      component: null,
      external: null,
      note: { pt: '', en: '' },
    });
    const steps = Array.from({ length: 20 }, (_, i) => ({
      from: 'a',
      to: i < 14 ? 'b' : 'late',
      action: 'call' as const,
      text: { pt: 't', en: 't' },
    }));
    const req = { main: [{ n: '1', from: 'a', to: 'b', text: 't' }] } as Requirement;
    const m = model([], [], {
      items: [req, { main: [] } as unknown as Requirement],
      links: [],
      unwritten: [],
      skipped: [],
      truncated: false,
    });
    const flows = presentationFlows(m, () => ({
      id: 'requirement:r.md:1',
      kind: 'journey',
      title: { pt: 't', en: 't' },
      summary: { pt: 's', en: 's' },
      actors: [actor('a'), actor('late'), actor('b')],
      steps,
    }));
    expect(flows).toHaveLength(1);
    expect(flows[0]!.steps).toHaveLength(14);
    expect(flows[0]!.actors.map((a) => a.id)).toEqual(['a', 'b']);
  });
});
