import { describe, expect, it } from 'vitest';
import type { Agent } from '../model';
import type { FoundFeature } from '../text/text';
import { scriptFeaturesScene, writeScenes, type StoryInput } from './story';
import type { CodeDetails } from '../readers/codeDetails';
import { comp, dep, ep, ext, invariants } from './__fixtures__/parts';

function input(over: Partial<StoryInput>): StoryInput {
  return { components: [], dependencies: [], externals: [], endpoints: [], agents: [], ...over };
}

function agent(id: string, component: string, tools: number, loop = false): Agent {
  return {
    id,
    name: 'Support Bot',
    file: id,
    component,
    provider: 'OpenAI',
    model: 'gpt-4o',
    framework: null,
    instructions: 'Ajude o cliente. Seja breve.',
    tools: Array.from({ length: tools }, (_, i) => ({
      name: `tool_${i}`,
      description: null,
      file: id,
      line: i + 1,
    })),
    graph: { nodes: [], links: [], explicit: false },
    loop,
  };
}

const feature = (label: string, file: string | null = null): FoundFeature => ({
  label,
  detail: null,
  via: 'button',
  ref: file ? { file, line: 1 } : null,
});

describe('writeScenes', () => {
  it('tells features, journeys, agents, then requests, and lets the rest fall away', () => {
    const components = [
      comp('web', 'interface', 5),
      comp('a1', 'api'),
      comp('a2', 'api'),
      comp('a3', 'api'),
      comp('a4', 'api'),
      comp('bot', 'ai'),
      comp('jobs', 'jobs'),
    ];
    const details: CodeDetails = {
      models: [],
      calls: new Map([
        ['POST /orders', { file: 'web/a.tsx', sent: [] }],
        ['DELETE /carts/:id', { file: 'web/a.tsx', sent: [] }],
      ]),
      screens: new Map(),
      subjects: new Map(),
      tasks: [],
      actions: [
        {
          file: 'web/a.tsx',
          button: 'Comprar agora',
          method: 'POST',
          path: '/orders',
          confirm: false,
        },
        {
          file: 'web/b.tsx',
          button: 'Apagar',
          method: 'DELETE',
          path: '/carts/:id',
          confirm: true,
        },
      ],
      pages: new Map(),
    };
    const flows = writeScenes(
      input({
        components,
        dependencies: [dep('web', 'a1'), dep('a1', 'jobs')],
        endpoints: [
          ep('POST', '/orders', 'a1'),
          ep('DELETE', '/carts/:id', 'a2'),
          ep('POST', '/products', 'a2'),
          ep('POST', '/invoices', 'a3'),
          ep('POST', '/payments', 'a4'),
        ],
        agents: [agent('bot/a.py', 'bot', 1), agent('bot/b.py', 'bot', 0)],
        details,
        features: [feature('Comprar'), feature('Vender')],
      }),
    );
    expect(flows.map((f) => f.id)).toEqual([
      'features',
      // A deleting click ranks above a creating one.
      'journey:DELETE /carts/:id',
      'journey:POST /orders',
      'agent:bot/a.py',
      'agent:bot/b.py',
      'request:POST /products',
    ]);
    invariants(flows);
    const journey = flows[1]!;
    expect(journey.steps.map((s) => s.action)).toEqual([
      'ask',
      'ask',
      'ask',
      'reply',
      'ask',
      'reply',
      'show',
    ]);
  });

  it('tells an agent with one tool and an interface caller in ten steps', () => {
    const flows = writeScenes(
      input({
        components: [comp('web', 'interface'), comp('bot', 'ai')],
        dependencies: [dep('web', 'bot')],
        agents: [agent('bot/a.py', 'bot', 1)],
      }),
    );
    const scene = flows.find((f) => f.kind === 'agent')!;
    expect(scene.steps).toHaveLength(10);
    expect(scene.steps.map((s) => s.action)).toEqual([
      'ask',
      'call',
      'think',
      'ask',
      'reply',
      'decide',
      'use-tool',
      'reply',
      'reply',
      'show',
    ]);
    expect(scene.steps[5]!.text.en).toContain('the tool: ');
    invariants(flows);
  });

  it('skips an agent of an unknown component and tells one without component with no caller', () => {
    const flows = writeScenes(
      input({
        components: [comp('x', 'logic')],
        agents: [agent('a.py', 'gone', 0), agent('b.py', '', 0)],
      }),
    );
    expect(flows.map((f) => f.id)).toEqual(['agent:b.py']);
    expect(flows[0]!.steps[0]).toMatchObject({ from: 'person', to: 'a:b.py', action: 'ask' });
  });

  it('needs two features for the features scene, else falls back to the overview', () => {
    const components = [comp('main', 'logic', 1, true), comp('db', 'data')];
    expect(writeScenes(input({ components, features: [feature('Só uma')] }))).toEqual([]);
    const flows = writeScenes(
      input({ components, dependencies: [dep('main', 'db')], features: [feature('Só uma')] }),
    );
    expect(flows.map((f) => f.id)).toEqual(['overview']);
    expect(flows[0]!.steps).toHaveLength(1);
  });

  it('stops the features cast at seven residents and the scene at fourteen steps', () => {
    const components = Array.from({ length: 8 }, (_, i) => comp(`c${i}`, 'logic'));
    const features = components.map((c) => feature(`F ${c.id}`, `${c.id}/x.ts`));
    const [scene] = writeScenes(input({ components, features }));
    expect(scene!.actors).toHaveLength(7);
    expect(scene!.steps).toHaveLength(14);
    expect(scene!.steps[0]!.to).toBe('c:c0');
    expect(
      scriptFeaturesScene(components, [
        { ...feature('Uma'), text: { label: null, detail: null }, why: null, use: [] },
      ])?.steps,
    ).toHaveLength(2);
  });

  it('tells the background work from the part that queues it', () => {
    const components = [comp('api', 'api'), comp('worker', 'jobs')];
    const none = writeScenes(input({ components: [comp('worker', 'jobs')] }));
    expect(none).toEqual([]);
    const flows = writeScenes(
      input({
        components,
        dependencies: [dep('api', 'worker')],
        externals: [ext('pg', 'database', ['worker']), ext('mail', 'email', ['worker'])],
      }),
    );
    expect(flows.map((f) => f.id)).toEqual(['job']);
    expect(flows[0]!.steps.map((s) => s.action)).toEqual(['call', 'save', 'send', 'reply']);
    invariants(flows);
  });
});
