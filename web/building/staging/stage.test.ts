import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Actor, ActorRole, Flow, Step, StepAction } from '../../analysis/scene';
import { footprint } from '../planner/walk';
import { poseAt } from '../planner/story';
import { castModels, heatTint, lanePath, readingTime, stageFlow } from './stage';
import { roleStaging, roomTemplates, stagingModels } from './tables';
import type { StagedFlat } from './types';

const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ');
const text = (n = 3) => ({ en: words(n), pt: words(n) });

function actor(id: string, kind: ActorRole): Actor {
  return {
    id,
    name: { en: `${id} en`, pt: `${id} pt` },
    kind,
    component: null,
    external: null,
    note: { en: '', pt: '' },
  };
}

function step(from: string, to: string, action: StepAction = 'ask', n = 3): Step {
  return { from, to, action, text: text(n) };
}

/** A scene whose actors are named after their roles (a second of a role gets a "2"). */
function scene(roles: ActorRole[], steps?: Step[]): Flow {
  const seen = new Map<ActorRole, number>();
  const actors = roles.map((role) => {
    const k = (seen.get(role) ?? 0) + 1;
    seen.set(role, k);
    return actor(k === 1 ? role : `${role}${k}`, role);
  });
  const chain = steps ?? actors.slice(1).map((a, i) => step(actors[i]!.id, a.id));
  return {
    id: 'scene',
    kind: 'request',
    title: { en: 'Title', pt: 'Título' },
    summary: { en: 'Summary', pt: 'Resumo' },
    actors,
    steps: chain,
  };
}

const rows = (flat: StagedFlat) => ({
  back: flat.layout.rooms.filter((r) => r.row === 'back').map((r) => r.id),
  front: flat.layout.rooms.filter((r) => r.row === 'front').map((r) => r.id),
});

describe('plans by cast size', () => {
  it.each([
    [['person', 'api', 'database'], 'strip', 6.6, { back: [], front: [] }],
    [['screen', 'api'], 'strip', 5, { back: [], front: [] }],
    [
      ['person', 'api', 'database', 'cache'],
      'office',
      5,
      { back: ['person', 'database'], front: ['api', 'cache'] },
    ],
    [
      ['person', 'api', 'service', 'database', 'cache'],
      'office',
      7.5,
      { back: ['person', 'database', 'cache'], front: ['api', 'service'] },
    ],
    [
      ['person', 'screen', 'llm', 'api', 'database'],
      'office',
      7.5,
      { back: ['person', 'screen', 'llm'], front: ['api', 'database'] },
    ],
    [
      ['api', 'service', 'tool', 'worker', 'agent', 'database'],
      'office',
      7.5,
      { back: ['worker', 'agent', 'database'], front: ['api', 'service', 'tool'] },
    ],
  ] as [ActorRole[], string, number, ReturnType<typeof rows>][])(
    '%j is a %s plan %s m wide',
    (roles, plan, width, expectedRows) => {
      const flat = stageFlow(scene(roles), 'en');
      expect(flat.layout.plan).toBe(plan);
      expect(flat.layout.width).toBeCloseTo(width, 9);
      expect(flat.cast.map((m) => m.id)).toEqual(roles);
      expect(rows(flat)).toEqual(expectedRows);
    },
  );

  it('lays strip rooms side by side and leaves their walls to the doorway rule', () => {
    const flat = stageFlow(scene(['person', 'api', 'database']), 'en');
    expect(flat.layout.rooms.map((r) => [r.x0, r.x1])).toEqual([
      [0, 1.8],
      [1.8, 4.2],
      [4.2, 6.6],
    ]);
    expect(flat.layout).toMatchObject({ depth: 2.6, height: 1.55, lane: 0.55, door: [0.05, 0.95] });
    expect(flat.layout.walls).toBeUndefined();
    expect(flat.layout.rooms[1]!.furniture[0]).toEqual({
      model: 'desk',
      at: [3, 0, -0.95],
      rotY: -Math.PI / 2,
    });
  });

  it('stands walls between neighbouring cells of each row', () => {
    const flat = stageFlow(scene(['person', 'api', 'service', 'database', 'cache']), 'en');
    expect(flat.layout.walls).toEqual([
      { x0: 2.47, z0: -2.3, x1: 2.53, z1: -0.4 },
      { x0: 4.97, z0: -2.3, x1: 5.03, z1: -0.4 },
      { x0: 2.47, z0: 0.6, x1: 2.53, z1: 2.3 },
    ]);
    expect(flat.layout).toMatchObject({ depth: 4.6, lane: 0.1 });
  });
});

describe('office rooms', () => {
  const flat = stageFlow(scene(['person', 'api', 'database', 'screen', 'cache']), 'en');
  const room = (id: string) => flat.layout.rooms.find((r) => r.id === id)!;

  it('centres a back room in its cell, against the back wall, without its front furniture', () => {
    const screen = room('screen');
    expect(screen).toMatchObject({ row: 'back', x0: 5, x1: 7.5, z0: -2.3, z1: -0.4 });
    const dx = 5 + (2.5 - 2.6) / 2;
    expect(screen.furniture.map((f) => f.model)).not.toContain('rugRounded');
    expect(screen.furniture[0]!.at[0]).toBeCloseTo(0.9 + dx, 9);
    expect(screen.furniture[0]!.at[2]).toBeCloseTo(-2.05, 9);
    expect(screen.decor).toHaveLength(1);
    expect(flat.layout.tv!.at[0]).toBeCloseTo(1.3 + dx, 9);
    expect(flat.layout.tv!.at[2]).toBeCloseTo(-2.11, 9);
  });

  it('mirrors a front room: turned items keep their footprint against the front wall', () => {
    const api = room('api');
    expect(api).toMatchObject({ row: 'front', x0: 0, x1: 2.5, z0: 0.6, z1: 2.3, decor: [] });
    const dx = 0.05;
    const desk = api.furniture.find((f) => f.model === 'desk')!;
    const before = footprint({ model: 'desk', at: [1.2 + dx, 0, -0.95], rotY: -Math.PI / 2 })!;
    const after = footprint(desk)!;
    expect(desk.rotY).toBeCloseTo(Math.PI + Math.PI / 2, 9);
    expect(after.x0).toBeCloseTo(before.x0, 9);
    expect(after.z0).toBeCloseTo(1 - before.z1, 9);
    // Tall pieces stay out of the low front room; what stood on the desk stays on it.
    expect(api.furniture.map((f) => f.model).sort()).toEqual(
      ['computerKeyboard', 'computerScreen', 'desk', 'trashcan'].sort(),
    );
    const screen = api.furniture.find((f) => f.model === 'computerScreen')!;
    expect(screen.at[2]).toBeCloseTo(1 - -0.81, 9);
  });

  it('mirrors a front member home and meets visitors in front of it', () => {
    const home = poseAt(flat.stories.main, 'api', 0)!;
    expect(home.x).toBeCloseTo(0.92 + 0.05, 9);
    expect(home.z).toBeCloseTo(1 - -0.62, 9);
  });

  it('gives no television when the screen member sits in the front row', () => {
    const front = stageFlow(scene(['person', 'database', 'cache', 'screen', 'api']), 'en');
    expect(rows(front).front).toContain('screen');
    expect(front.layout.tv).toBeUndefined();
  });
});

describe('cast', () => {
  it('starts with the scene person even when no step names it and drops steps of unknown actors', () => {
    const flow = scene(
      ['api', 'person', 'database'],
      [step('api', 'ghost'), step('api', 'database')],
    );
    const flat = stageFlow(flow, 'en');
    expect(flat.cast.map((m) => m.id)).toEqual(['person', 'api', 'database']);
    expect(flat.stories.main.captions).toHaveLength(1);
  });

  it('gives two members of one role different models and the spare list its order', () => {
    const flat = stageFlow(scene(['api', 'api', 'worker', 'queue']), 'en');
    expect(flat.cast.map((m) => m.model)).toEqual([
      'character-male-d',
      'character-male-a',
      'character-female-f',
      'character-male-e',
    ]);
    const all = Array.from({ length: 10 }, () => roleStaging.api);
    expect(castModels(all).slice(8)).toEqual(['character-male-c', 'character-male-d']);
  });

  it('names, colours and labels the residents in the staging language', () => {
    const flat = stageFlow(scene(['person', 'database']), 'pt');
    expect(flat.cast[1]).toEqual({
      id: 'database',
      tech: 'database pt',
      role: 'database',
      model: 'character-male-b',
      color: '#4169e1',
      story: 'main',
    });
    expect(flat.layout.rooms.map((r) => r.label.pt)).toEqual(['Entrada', 'database pt']);
    expect(flat).toMatchObject({ repo: 'Título', language: { name: 'Pedido', color: '#2f8fe6' } });
    const labelled = stageFlow(scene(['person']), 'en', {
      label: { name: 'v2', color: '#123456' },
    });
    expect(labelled.language).toEqual({ name: 'v2', color: '#123456' });
  });

  it('tints the walls of hot members', () => {
    const flat = stageFlow(scene(['person', 'api']), 'en', { heat: new Map([['api', 1]]) });
    expect(flat.layout.rooms.map((r) => r.wall)).toEqual(['#cfe9dc', heatTint('#ddd6f3', 1)]);
  });
});

describe('reading time and heat', () => {
  it.each([
    [30, 9],
    [3, 2.6],
    [9, 4],
    [0, 2.6],
  ])('%s words read in %s s', (n, seconds) => {
    expect(readingTime(text(n))).toBeCloseTo(seconds, 9);
  });

  it('counts the longer language, split on runs of white space', () => {
    expect(readingTime({ en: ' one  two\tthree\n', pt: words(12) })).toBeCloseTo(5, 9);
  });

  it.each([
    ['#ddd6f3', 0, '#ddd6f3'],
    ['#000000', 1, '#bb7e50'],
    ['#000000', 2, '#bb7e50'],
    ['#ffffff', 0.5, '#fddec7'],
    ['#ddd6f3', Number.NaN, '#ddd6f3'],
    ['not a colour', 1, 'not a colour'],
  ])('heat tint of %s at %s is %s', (colour, heat, expected) => {
    expect(heatTint(colour, heat)).toBe(expected);
  });
});

describe('lane walks', () => {
  it.each([
    [
      'off the lane: onto it, along it, off it',
      [0.75, -0.45],
      [3, -0.6],
      [
        [0.75, 0.55],
        [3, 0.55],
        [3, -0.6],
      ],
    ],
    [
      'already near the lane',
      [0.75, 0.52],
      [3, 0.5],
      [
        [3, 0.55],
        [3, 0.5],
      ],
    ],
    [
      'to a spot on the lane',
      [0.75, -0.45],
      [3, 0.55],
      [
        [0.75, 0.55],
        [3, 0.55],
      ],
    ],
    ['nowhere', [3, 0.55], [3, 0.55], []],
  ] as [string, [number, number], [number, number], [number, number][]][])(
    '%s',
    (_, from, to, points) => {
      expect(lanePath(from, to, 0.55)).toEqual(points);
    },
  );
});

describe('beats per step type', () => {
  /** The bubbles of one resident as [icon, length] pairs, in time order. */
  const bubbles = (flat: StagedFlat, id: string) =>
    (flat.stories.main.bubbles.get(id) ?? []).map((b) => [
      b.bubble.icon,
      +(b.t1 - b.t0).toFixed(4),
    ]);

  it('a visit: a hand-over beat of at least 0.9 s and a reaction of max(1.5, r − 0.9)', () => {
    const short = stageFlow(scene(['person', 'api']), 'en');
    const [handOver] = short.stories.main.bubbles.get('person')!;
    expect(handOver!.t1 - handOver!.t0).toBeGreaterThanOrEqual(0.9);
    expect(bubbles(short, 'api')).toEqual([['🧐', 1.7]]);
    const long = stageFlow(scene(['person', 'api'], [step('person', 'api', 'ask', 30)]), 'en');
    expect(bubbles(long, 'api')).toEqual([['🧐', 8.1]]);
  });

  it('a self-step at home: one beat of max(1.9, r); decide adds the done icon for 1.1 s', () => {
    const think = stageFlow(scene(['api'], [step('api', 'api', 'think')]), 'en');
    expect(bubbles(think, 'api')).toEqual([['📜', 2.6]]);
    const decide = stageFlow(scene(['api'], [step('api', 'api', 'decide')]), 'en');
    expect(bubbles(decide, 'api')).toEqual([
      ['🤔', 2.6],
      ['💡', 1.1],
    ]);
    expect(decide.stories.main.tracks.get('api')!.map((s) => s.anim)).toEqual([
      'idle',
      'idle',
      'emote-yes',
      'idle',
    ]);
  });

  it('a self-step away: the walk home first, then max(1.8, r − 0.8) for the act', () => {
    const flat = stageFlow(
      scene(['person', 'api'], [step('person', 'api'), step('person', 'person', 'show')]),
      'en',
    );
    expect(bubbles(flat, 'person').map(([icon]) => icon)).toEqual(['📨', '🖥️']);
    expect(bubbles(flat, 'person')[1]![1]).toBe(1.8);
    const tv = flat.stories.main.flags.get('tv')!;
    expect(tv.map((e) => e.on)).toEqual([false, true, false]);
  });

  it('a reply to a visitor: 0.9 s for the sender, max(1.3, r − 0.9) for the receiver', () => {
    const flat = stageFlow(
      scene(['person', 'api'], [step('person', 'api', 'ask'), step('api', 'person', 'reply')]),
      'en',
    );
    expect(bubbles(flat, 'api')).toEqual([
      ['🧐', 1.7],
      ['📦', 0.9],
    ]);
    expect(bubbles(flat, 'person').slice(1)).toEqual([['👍', 1.7]]);
    const box = flat.stories.main.props.get('box')!;
    expect(box.map((e) => e.holder)).toEqual([null, null, 'api', 'person', null]);
  });

  it('sends away members home before a step that is not theirs, but a person stays', () => {
    const flat = stageFlow(
      scene(
        ['person', 'api', 'database'],
        [step('person', 'api'), step('api', 'database'), step('database', 'database', 'think')],
      ),
      'en',
    );
    const story = flat.stories.main;
    const homeOf = (id: string) => poseAt(story, id, 0)!;
    const thinkStart = story.bubbles.get('database')!.at(-1)!.t0;
    // The api walks home in the think step's beat; the person is still at the api's door.
    expect(poseAt(story, 'api', thinkStart + 0.01)!.anim).toBe('walk');
    const person = poseAt(story, 'person', thinkStart + 0.01)!;
    expect(person.x).not.toBeCloseTo(homeOf('person').x, 3);
  });
});

describe('scenes that leave little to stage', () => {
  const sample = (flat: StagedFlat) => {
    const story = flat.stories.main;
    for (const member of flat.cast) {
      for (let t = -1; t < story.duration + 1; t += 0.05) {
        const pose = poseAt(story, member.id, t)!;
        expect([pose.x, pose.z, pose.yaw].every(Number.isFinite)).toBe(true);
      }
      const track = story.tracks.get(member.id)!;
      expect(track[0]!.t0).toBe(0);
      expect(track.at(-1)!.t1).toBeCloseTo(story.duration, 9);
    }
  };

  it.each([
    [
      'every step dropped',
      scene(['person', 'api'], [step('api', 'ghost'), step('ghost', 'person')]),
    ],
    ['no steps', scene(['person', 'api'], [])],
    ['no steps and no person', scene(['api'], [])],
    [
      'a cast of one',
      scene(
        ['agent'],
        (['think', 'decide', 'show', 'save'] as const).map((a) => step('agent', 'agent', a)),
      ),
    ],
    [
      'a step without an action',
      scene(['person', 'api'], [{ from: 'person', to: 'api', text: text() }]),
    ],
    [
      'seven members',
      scene(['person', 'screen', 'api', 'security', 'llm', 'database', 'external']),
    ],
  ])('%s: a valid flat, finite poses, tracks over the whole loop', (_, flow) => {
    const flat = stageFlow(flow, 'en');
    expect(() => sample(flat)).not.toThrow();
    sample(flat);
  });

  it('stages actors whose ids are names of object properties like any other', () => {
    const flow = scene(['person', 'api']);
    flow.actors = [
      actor('__proto__', 'person'),
      actor('constructor', 'api'),
      actor('toString', 'database'),
    ];
    flow.steps = [step('__proto__', 'constructor'), step('constructor', 'toString', 'save')];
    const flat = stageFlow(flow, 'en', { heat: { constructor: 1 } });
    expect(flat.cast.map((m) => m.id)).toEqual(['__proto__', 'constructor', 'toString']);
    expect(flat.stories.main.tracks.size).toBe(3);
    expect(flat.layout.rooms[1]!.wall).toBe(heatTint('#ddd6f3', 1));
    sample(flat);
  });

  it('a scene whose steps are all dropped plays 0.6 + 1.4 s with nobody moving', () => {
    const flat = stageFlow(scene(['person', 'api'], [step('api', 'ghost')]), 'en');
    expect(flat.stories.main.duration).toBeCloseTo(2, 9);
    expect(flat.cast.map((m) => m.id)).toEqual(['person']);
    expect(flat.stories.main.tracks.get('person')!.every((s) => s.anim === 'idle')).toBe(true);
  });
});

describe('models', () => {
  it('lists every template furniture model and every character once', () => {
    const furniture = new Set(
      Object.values(roomTemplates).flatMap((t) => t.furniture.map((f) => f.model)),
    );
    expect(new Set(stagingModels.furniture)).toEqual(furniture);
    expect(stagingModels.furniture).toHaveLength(furniture.size);
    expect(stagingModels.characters).toHaveLength(12);
  });
});

describe('the shared fixture', () => {
  it('stages its request scene as a three-room strip', () => {
    const model = JSON.parse(
      readFileSync(
        new URL('../../../tests/fixtures/project-model/sound.json', import.meta.url),
        'utf8',
      ),
    ) as { flows: Flow[] };
    const flat = stageFlow(model.flows[0]!, 'en');
    const story = flat.stories.main;
    expect({
      layout: flat.layout,
      cast: flat.cast,
      duration: +story.duration.toFixed(3),
      captions: story.captions.map((c) => [+c.t0.toFixed(3), +c.t1.toFixed(3), c.caption]),
      letter: story.props.get('letter')!.map((e) => [+e.t.toFixed(3), e.holder]),
      box: story.props.get('box')!.map((e) => [+e.t.toFixed(3), e.holder]),
    }).toMatchSnapshot();
  });
});
