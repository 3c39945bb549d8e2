import { describe, expect, it } from 'vitest';
import { bubbleAt, flagAt, poseAt, type Story } from '../building/planner/story';
import { planWalks } from '../building/planner/walk';
import type { StageBubble, StageCaption } from '../building/staging/types';
import {
  buildFlat,
  managerModel,
  residentDoes,
  roleInfo,
  type FlatInput,
  type FlatStatus,
} from './flat';
import { flatRoomTemplates, roles, type Role } from './tables';

function flat(
  roleList: readonly string[],
  status?: FlatStatus,
  owner: string | undefined = 'octo',
) {
  const input: FlatInput = {
    id: 'repo',
    repo: 'repo',
    language: { name: 'Go', color: '#00add8' },
    intro: { pt: 'x', en: 'x' },
    residents: roleList.map((role) => ({ tech: techOf[role] ?? role, role, color: '#123456' })),
    url: 'https://github.com/octo/repo',
    stars: 0,
    ...(status ? { status } : {}),
    ...(owner ? { owner } : {}),
  };
  return buildFlat(input);
}

const techOf: Record<string, string> = {
  frontend: 'React',
  backend: 'Go',
  database: 'PostgreSQL',
  security: 'JWT',
  cache: 'Redis',
  tests: 'Jest',
  coder: 'Python',
  game: 'Godot',
  devops: 'GitHub Actions',
  worker: 'Sidekiq',
  mobile: 'Flutter',
};

const captionsOf = (story: Story | undefined) =>
  (story?.captions ?? []).map((c) => (c.caption as StageCaption).en);

describe('buildFlat rooms', () => {
  it.each([
    [['frontend', 'backend', 'database'], ['living', 'office', 'archive'], 8.4, 'main'],
    [['coder'], ['studio', 'kitchen', 'bedroom'], 8.1, 'coder'],
    [['frontend'], ['living', 'kitchen', 'bedroom'], 7.9, 'frontend'],
    [[], ['studio', 'kitchen', 'bedroom'], 8.1, 'main'],
    [['backend'], ['office', 'studio', 'kitchen'], 8.5, 'main'],
    [['security', 'cache'], ['hall', 'pantry', 'studio', 'kitchen'], 9, 'security'],
    [['database', 'mobile', 'tests'], ['balcony', 'lab', 'archive', 'studio'], 9.2, 'mobile'],
    [['game', 'coder'], ['studio', 'studio-2', 'kitchen'], 8.7, 'game'],
    [['frontend', 'backend', 'worker'], ['living', 'office', 'mailroom'], 8, 'main'],
  ])('%j: rooms %j, width %s, narrator %s', (roleList, rooms, width, narrator) => {
    const f = flat(roleList);
    expect(f.layout.rooms.map((r) => r.id)).toEqual(rooms);
    expect(f.layout.width).toBeCloseTo(width, 9);
    expect(f.narrator).toBe(narrator);
    // Rooms lie side by side from 0, furniture moved with them.
    let x = 0;
    for (const room of f.layout.rooms) {
      expect(room.x0).toBeCloseTo(x, 9);
      x = room.x1;
    }
  });

  it('keeps the first resident of a role, in the roles table’s order', () => {
    const f = buildFlat({
      id: 'r',
      repo: 'r',
      language: { name: 'Go', color: '#000000' },
      intro: { pt: '', en: '' },
      residents: [
        { tech: 'Postgres', role: 'database', color: '#111111' },
        { tech: 'React', role: 'frontend', color: '#222222' },
        { tech: 'MySQL', role: 'database', color: '#333333' },
        { tech: 'Sparkle', role: 'wizard', color: '#444444' },
      ],
      url: '',
      stars: 0,
    });
    expect(f.cast.map((m) => [m.id, m.tech, m.story])).toEqual([
      ['frontend', 'React', 'frontend'],
      ['database', 'Postgres', 'database'],
    ]);
    expect(f.visitors).toEqual([]);
  });

  it('gives a game and a coder a studio each, each working at its own desk', () => {
    const f = flat(['game', 'coder']);
    const [game, code] = f.layout.rooms;
    expect([game!.label.en, code!.label.en]).toEqual(['Game', 'Code']);
    const start = (id: string) => poseAt(f.stories[id]!, id, 0)!;
    expect(start('game').x).toBeCloseTo(game!.x0 + 1.35, 6);
    expect(start('coder').x).toBeCloseTo(code!.x0 + 1.35, 6);
  });

  it('names the workshop after a DevOps resident other than Docker, which runs the checks', () => {
    const ci = flat(['devops']);
    expect(ci.docker).toBe(false);
    expect(ci.layout.rooms[0]!.label).toEqual({ pt: 'GitHub Actions', en: 'GitHub Actions' });
    expect(captionsOf(ci.stories.devops)).toEqual(['GitHub Actions runs the checks on every push']);
    const docker = buildFlat({
      ...ci,
      residents: [{ tech: 'Docker', role: 'devops', color: '#2496ed' }],
      intro: ci.intro,
    });
    expect(docker.docker).toBe(true);
    expect(captionsOf(docker.stories.devops)).toEqual(['Docker packs the app into containers']);
  });

  it('puts the television of the living room where the room is', () => {
    const f = flat(['mobile', 'frontend']);
    expect(f.layout.tv).toEqual({ at: [1.8 + 1.5, 0.56, -1.11], size: [0.58, 0.33] });
    expect(flat(['coder']).layout.tv).toBeUndefined();
  });
});

describe('buildFlat stories', () => {
  it('tells the request through front end, back end and database', () => {
    expect(captionsOf(flat(['frontend', 'backend', 'database']).stories.main)).toEqual([
      'React asks the API for some data',
      'Go reads the request',
      'Go asks PostgreSQL for the rows',
      'Go sends the response back',
      'React opens the parcel…',
      '…and the page shows up on screen',
    ]);
  });

  it('takes the request past security, the cache and failing tests', () => {
    const f = flat(['frontend', 'security', 'backend', 'cache', 'tests'], { ci: 'failing' });
    expect(captionsOf(f.stories.main)).toEqual([
      'React asks the API for some data',
      'JWT checks the login token',
      'The request reaches Go',
      'Go reads the request',
      'Go checks the Redis cache first',
      'Not there yet',
      'Go packs the answer',
      'Jest checks the answer before it leaves',
      'The tests fail',
      'They argue for a bit…',
      'Go fixes it',
      'Go sends the response back',
      'React opens the parcel…',
      '…and the page shows up on screen',
    ]);
  });

  it('sends the answer out when there is no front end', () => {
    expect(captionsOf(flat(['backend']).stories.main)).toEqual([
      "A request lands on Go's desk",
      'Go packs the answer',
      'Go sends the answer out',
    ]);
  });

  it('ends with the argument and the visitor walking back on a merge conflict', () => {
    const f = flat(['backend', 'database'], { prs: { open: 3, conflict: true } });
    expect(captionsOf(f.stories.main).slice(-4)).toEqual([
      'A pull request arrives for Go',
      'Go reviews the changes',
      'Merge conflict! They disagree',
      'Back to fix it',
    ]);
    const story = f.stories.main!;
    expect(f.visitors.map((v) => [v.id, v.story])).toEqual([
      ['visitor', 'main'],
      ['manager', 'manager'],
    ]);
    // Hidden at first and at the end, shown while it visits.
    const hidden = (t: number) => flagAt(story, 'visitor:hidden', t);
    const arrives = story.captions.find((c) =>
      (c.caption as StageCaption).en.startsWith('A pull'),
    )!;
    expect([hidden(0.1), hidden(arrives.t0 + 0.1), hidden(story.duration - 0.1)]).toEqual([
      true,
      false,
      true,
    ]);
    const end = poseAt(story, 'visitor', story.duration - 0.01)!;
    const start = poseAt(story, 'visitor', 0)!;
    expect([end.x, end.z]).toEqual([start.x, start.z]);
  });

  it('lets the game routine carry the visitor in a flat without back end', () => {
    const f = flat(['game', 'tests'], { prs: { open: 1 } });
    expect(f.narrator).toBe('game');
    expect(f.visitors.map((v) => [v.id, v.story])).toEqual([
      ['visitor', 'game'],
      ['manager', 'manager'],
    ]);
    expect(captionsOf(f.stories.game)).toContain('Approved and merged');
    expect(captionsOf(f.stories.tests)).not.toContain('Approved and merged');
  });

  it('has the coder take a coffee break when there is a kitchen', () => {
    expect(captionsOf(flat(['coder']).stories.coder)).toEqual([
      'Python writes the code',
      '…checks something in the docs',
      'Coffee break',
      'Back to work',
    ]);
    const noKitchen = flat(['coder', 'frontend', 'security', 'cache']);
    expect(noKitchen.layout.rooms.some((r) => r.id === 'kitchen')).toBe(false);
  });

  it('sends the manager round a vacant flat saying it is for rent', () => {
    const f = flat([]);
    const manager = f.visitors.find((v) => v.id === 'manager')!;
    expect(manager).toMatchObject({
      tech: '@octo',
      title: { pt: 'Síndico', en: 'Manager' },
      model: managerModel('octo'),
    });
    const story = f.stories.manager as Story<StageCaption, StageBubble>;
    const said = [...story.bubbles.get('manager')!].map((b) => b.bubble.text?.en ?? b.bubble.icon);
    expect(said).toEqual(['surprise visit', 'inspecting', 'for rent', '👍']);
    expect(story.captions).toEqual([]);
    expect(flagAt(story, 'manager:hidden', 1)).toBe(true);
    expect(flat(['coder']).stories.manager!.bubbles.get('manager')![2]!.bubble).toEqual({
      icon: '📋',
      text: { pt: 'tudo em ordem', en: 'all in order' },
    });
    expect(flat([], undefined, '').visitors).toEqual([]);
  });
});

describe('the flats’ tables', () => {
  it('say what every role does, a DevOps resident other than Docker running the checks', () => {
    for (const role of roles) {
      const { name, does } = roleInfo(role);
      expect([name.pt, name.en, does.pt, does.en].every((t) => t.length > 0)).toBe(true);
    }
    expect(residentDoes('devops', 'Docker').en).toBe('Builds the container everyone lives in');
    expect(residentDoes('devops', 'Jenkins').en).toBe('Runs the checks on every push');
    expect(residentDoes('coder', 'Docker').en).toBe('Writes the code');
  });

  it('pick the manager by a hash of the lower-cased login', () => {
    expect(managerModel('Octo')).toBe(managerModel('octo'));
    const models = new Set(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'].map(managerModel));
    expect(models.size).toBeGreaterThan(1);
  });

  it('keep every spot where somebody stands clear of the room’s furniture', () => {
    // The other spots are looked at, not stood on.
    const lookedAt = new Set([
      'tableFace',
      'tv',
      'fridge',
      'sort',
      'outFace',
      'pack',
      'packFront',
      'sky',
      'shelfFace',
      'coffeeFace',
      'laptop',
      'archive.shelf',
      'office.tray',
    ]);
    for (const [kind, template] of Object.entries(flatRoomTemplates)) {
      const planner = planWalks({
        width: template.width,
        depth: 2.6,
        door: [0.05, 0.95],
        rooms: [{ x0: 0, furniture: [...template.furniture] }],
      });
      const standing = Object.entries(template.spots).filter(
        ([name]) => !lookedAt.has(name) && !lookedAt.has(`${kind}.${name}`),
      );
      const blocked = standing
        .filter(([, p]) => planner.blocked(p))
        .map(([name]) => `${kind}.${name}`);
      expect(blocked).toEqual([]);
    }
  });
});

describe('buildFlat over every set of roles', () => {
  const statuses: (FlatStatus | undefined)[] = [];
  for (const ci of [undefined, 'passing', 'failing'] as const)
    for (const prs of [undefined, { open: 2 }, { open: 1, conflict: true }]) {
      const s: FlatStatus = {};
      if (ci) s.ci = ci;
      if (prs) s.prs = prs;
      statuses.push(ci || prs ? s : undefined);
    }

  it('never throws, casts only what has a track and gives the same flat for the same input', () => {
    const problems: string[] = [];
    for (let mask = 0; mask < 1 << roles.length; mask++) {
      const set: Role[] = roles.filter((_, k) => mask & (1 << k));
      // Every set meets every status across the sweep, and each status meets sets of every size.
      const status = statuses[mask % statuses.length];
      const f = flat(set, status);
      const name = `${set.join('+') || 'nobody'} ${JSON.stringify(status ?? {})}`;
      if (!f.stories[f.narrator]) problems.push(`${name}: no narrator story`);
      for (const member of [...f.cast, ...f.visitors]) {
        const story = f.stories[member.story];
        for (const t of [0, 1.7, 12.3]) {
          const pose = story && poseAt(story, member.id, t);
          if (!pose || !Number.isFinite(pose.x + pose.z + pose.yaw))
            problems.push(`${name}: ${member.id} has no pose at ${t}`);
          void bubbleAt(story!, member.id, t);
        }
      }
      if (new Set(f.layout.rooms.map((r) => r.id)).size !== f.layout.rooms.length)
        problems.push(`${name}: room ids repeat`);
      if (mask % 37 === 0) expect(flat(set, status), name).toEqual(f);
    }
    expect(problems).toEqual([]);
  }, 60_000);

  it('builds every set with every CI and pull-request state for the full cast', () => {
    for (const status of statuses) {
      const f = flat(roles, status);
      expect(f.stories.main!.duration).toBeGreaterThan(0);
      expect(flat(roles, status)).toEqual(f);
    }
  });
});
