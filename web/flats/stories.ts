// The little looping stories of a web flat: the request that travels from the front end through
// security, the back end, the cache, the database and the tests (when the flat has a back end),
// the solo routine of every other resident, the pull-request visitor's review, and the building
// manager's surprise visit. Each function writes beats against the flat's placed rooms; the story
// builder turns them into timelines along the walk planner's routes.

import { addRests, buildStory, type StartSpot } from '../building/planner/story';
import type { Point, Point3 } from '../building/planner/walk';
import type { StageBubble, StageCaption, StageStory } from '../building/staging/types';
import { anims, bubble, caption, Script } from './script';
import { flatWalkSpeed, type Role } from './tables';

/** Where things are in one flat, in the flat's own coordinates. */
export interface FlatPlaces {
  width: number;
  /** Where visitors appear. */
  entry: Point;
  /** The named spot of the room a role lives in; undefined when that role has no room. */
  spot(role: Role | 'kitchen', name: string): Point | undefined;
  point(role: Role, name: string): Point3 | undefined;
  nearestFree(p: Point): Point;
  route(a: Point, b: Point): readonly Point[];
}

export interface FlatStatusInput {
  ci?: string;
  prs?: { open: number; conflict?: boolean };
}

export interface StoryResident {
  role: Role;
  tech: string;
}

const mainRoles: readonly Role[] = [
  'frontend',
  'security',
  'backend',
  'database',
  'cache',
  'tests',
];

/** The roles that act in the main story when the flat has a back end. */
export function inMainStory(role: Role, hasBackend: boolean): boolean {
  return hasBackend && mainRoles.includes(role);
}

const prIsOpen = (status: FlatStatusInput | undefined) => (status?.prs?.open ?? 0) > 0;

function build(script: Script, places: FlatPlaces): StageStory {
  return buildStory<StageCaption, StageBubble>(
    script.start as ReadonlyMap<string, StartSpot>,
    script.done(),
    flatWalkSpeed,
    places.route,
  );
}

const left = (p: Point, dx: number, dz = 0): Point => [p[0] - dx, p[1] + dz];

/** The pull-request beats for resident `x`, the visitor going to `p` and looking at `q`. */
function pullRequestBeats(
  s: Script,
  x: string,
  tech: string,
  p: Point,
  q: Point,
  entry: Point,
  conflict: boolean,
): void {
  s.beat({
    caption: caption(
      '📬',
      `Chega um pull request para o ${tech}`,
      `A pull request arrives for ${tech}`,
    ),
    flags: { 'visitor:hidden': false },
    say: { visitor: bubble('📬', 'meu PR!', 'my PR!') },
  }).walk('visitor', p);
  s.beat({
    dur: 1.8,
    caption: caption('🔍', `O ${tech} revisa as mudanças`, `${tech} reviews the changes`),
    say: { [x]: bubble('🔍', 'revisando…', 'reviewing…') },
  })
    .play(x, anims.work, p)
    .play('visitor', anims.idle, q);
  if (conflict) {
    s.beat({
      dur: 1.2,
      caption: caption('💥', 'Conflito no merge! Eles discordam', 'Merge conflict! They disagree'),
      say: { [x]: bubble('💢', 'conflito!', 'conflict!') },
    }).play(x, anims.shake);
    s.beat({ dur: 1.2, say: { visitor: bubble('😤', 'mas tava certo!', 'it was fine!') } }).play(
      'visitor',
      anims.shake,
      q,
    );
    s.beat({ dur: 1.1, say: { [x]: bubble('💢', 'faz o rebase', 'rebase it') } }).play(
      x,
      anims.shake,
    );
    s.beat({
      caption: caption('🔧', 'Volta para arrumar', 'Back to fix it'),
      say: { visitor: bubble('🔧', 'vou arrumar', 'fixing it') },
    }).walk('visitor', entry);
  } else {
    s.beat({
      dur: 1.1,
      caption: caption('✅', 'Aprovado e mesclado', 'Approved and merged'),
      say: { [x]: bubble('✅', 'aprovado!', 'approved!'), visitor: bubble('🎉') },
    })
      .play(x, anims.nod)
      .play('visitor', anims.nod);
    s.beat().walk('visitor', entry);
  }
  s.beat({ dur: 0.4, flags: { 'visitor:hidden': true } });
}

/**
 * The main story: a request from the front end (or one that lands on the back end's desk) goes
 * through whoever lives in the flat and the answer goes back out. `techs` has the technology of
 * every role present; the back end must be among them.
 */
export function mainStory(
  places: FlatPlaces,
  techs: ReadonlyMap<Role, string>,
  status: FlatStatusInput | undefined,
): StageStory {
  const s = new Script();
  const sp = (role: Role, name: string) => places.spot(role, name)!;
  const be = techs.get('backend') ?? '';
  const fe = techs.get('frontend');
  const sec = techs.get('security');
  const db = techs.get('database');
  const cache = techs.get('cache');
  const tests = techs.get('tests');
  const prs = prIsOpen(status);

  s.place('backend', sp('backend', 'work'), Math.PI / 2);
  if (fe !== undefined) s.place('frontend', sp('frontend', 'home'), Math.PI);
  if (sec !== undefined) s.place('security', sp('security', 'post'));
  if (db !== undefined) s.place('database', sp('database', 'home'));
  if (cache !== undefined) s.place('cache', sp('cache', 'home'));
  if (tests !== undefined) s.place('tests', sp('tests', 'home'));
  if (prs) s.place('visitor', places.entry);
  const hideVisitor: Record<string, boolean> = prs ? { 'visitor:hidden': true } : {};
  const tray = places.point('backend', 'tray')!;

  if (fe !== undefined) {
    s.beat({
      caption: caption('📨', `O ${fe} pede dados para a API`, `${fe} asks the API for some data`),
      say: { frontend: bubble('📨', 'pedido!', 'request!') },
      props: { letter: 'frontend', box: null },
      flags: { tv: false, ...hideVisitor },
    }).walk('frontend', sec !== undefined ? sp('security', 'check') : sp('backend', 'deliver'));
    if (sec !== undefined) {
      s.beat({
        dur: 1.3,
        caption: caption(
          '🔑',
          `O ${sec} confere o token de login`,
          `${sec} checks the login token`,
        ),
        say: { security: bubble('🔑', 'token?') },
      })
        .play('security', anims.work, sp('security', 'check'))
        .play('frontend', anims.idle, sp('security', 'post'));
      s.beat({ dur: 0.9, say: { security: bubble('✅', 'pode entrar', 'come in') } }).play(
        'security',
        anims.nod,
      );
      s.beat({
        caption: caption('🚶', `O pedido chega no ${be}`, `The request reaches ${be}`),
      })
        .walk('frontend', sp('backend', 'deliver'))
        .play('security', anims.idle, s.front('security'));
    }
    s.beat({
      dur: 1.4,
      caption: caption('🧐', `O ${be} lê o pedido`, `${be} reads the request`),
      say: { backend: bubble('🧐', 'deixa comigo', 'on it') },
      props: { letter: tray },
    })
      .walk('frontend', sp('frontend', 'home'))
      .play('backend', anims.work, sp('backend', 'tray'));
  } else {
    s.beat({
      dur: 1.6,
      caption: caption('📨', `Um pedido chega na mesa do ${be}`, `A request lands on ${be}'s desk`),
      say: { backend: bubble('📨', 'pedido novo', 'new request') },
      props: { letter: tray, box: null },
      flags: hideVisitor,
    }).play('backend', anims.work, sp('backend', 'tray'));
  }

  if (cache !== undefined) {
    s.beat({
      caption: caption(
        '⚡',
        `O ${be} olha primeiro no cache do ${cache}`,
        `${be} checks the ${cache} cache first`,
      ),
      say: { backend: bubble('⚡', 'tem guardado?', 'got it saved?') },
      props: { letter: null },
    }).walk('backend', sp('backend', 'aisle'), sp('cache', 'ask'));
    s.beat({ dur: 1.1, say: { cache: bubble('🔎') } }).play(
      'cache',
      anims.work,
      sp('cache', 'fridge'),
    );
    s.beat({
      dur: 0.9,
      caption: caption('❌', 'Ainda não tem lá', 'Not there yet'),
      say: { cache: bubble('❌', 'ainda não', 'not yet') },
    }).play('cache', anims.shake, sp('cache', 'ask'));
  }

  if (db !== undefined) {
    const h = sp('database', 'handoff');
    const t = left(h, 0.42);
    s.beat({
      caption: caption('💾', `O ${be} pede os dados ao ${db}`, `${be} asks ${db} for the rows`),
      say: { backend: bubble('💾', 'os dados, por favor', 'the data, please') },
      props: { letter: null },
    });
    if (cache !== undefined) s.walk('backend', t);
    else s.walk('backend', sp('backend', 'aisle'), t);
    s.beat({
      dur: 1,
      props: { box: places.point('database', 'shelf')! },
      say: { database: bubble('📦') },
    })
      .play('database', anims.pickUp, sp('database', 'shelf'))
      .play('backend', anims.idle, h);
    s.beat({
      props: { box: 'database' },
      say: { database: bubble('📦', 'tá aqui', 'here you go') },
    }).walk('database', h);
    s.beat({ dur: 0.4, props: { box: 'backend' } }).play('database', anims.idle, t);
  } else {
    s.beat({
      dur: 1.2,
      caption: caption('📦', `O ${be} monta a resposta`, `${be} packs the answer`),
      say: { backend: bubble('📦') },
      props: { letter: null, box: 'backend' },
    }).play('backend', anims.work, sp('backend', 'tray'));
  }

  if (tests !== undefined) {
    const c = sp('tests', 'check');
    const b = left(c, 0.66, -0.12);
    s.beat({
      caption: caption(
        '🔍',
        `O ${tests} confere a resposta antes de sair`,
        `${tests} checks the answer before it leaves`,
      ),
    })
      .walk('backend', b)
      .walk('tests', c);
    if (db !== undefined) s.walk('database', sp('database', 'home'));
    s.beat({ dur: 1.2, say: { tests: bubble('🔍', 'conferindo…', 'checking…') } })
      .play('tests', anims.work, b)
      .play('backend', anims.idle, c);
    if (status?.ci === 'failing') {
      s.beat({
        dur: 1,
        caption: caption('❌', 'Os testes falham', 'The tests fail'),
        say: { tests: bubble('❌', 'falhou!', 'it failed!') },
      }).play('tests', anims.shake);
      s.beat({
        dur: 1.3,
        caption: caption('💢', 'Eles discutem um pouco…', 'They argue for a bit…'),
        say: { backend: bubble('💢', 'na minha máquina funciona!', 'works on my machine!') },
      }).play('backend', anims.shake);
      s.beat({ dur: 1.1, say: { tests: bubble('😤', 'olha o erro', 'look at the error') } }).play(
        'tests',
        anims.shake,
      );
      s.beat({
        dur: 1.5,
        caption: caption('🔧', `O ${be} conserta`, `${be} fixes it`),
        say: { backend: bubble('🔧', 'arrumando…', 'fixing…') },
      }).play('backend', anims.work);
    }
    s.beat({ dur: 0.8, say: { tests: bubble('✅', 'tudo certo', 'all good') } }).play(
      'tests',
      anims.nod,
    );
  }

  const homeAfterTests = () => {
    if (tests !== undefined) s.walk('tests', sp('tests', 'home'));
    else if (db !== undefined) s.walk('database', sp('database', 'home'));
  };
  if (fe !== undefined) {
    s.beat({
      caption: caption('📦', `O ${be} manda a resposta de volta`, `${be} sends the response back`),
      say: { backend: bubble('📦', 'resposta!', 'response!') },
    }).walk('backend', sp('frontend', 'drop'));
    homeAfterTests();
    if (sec !== undefined) s.play('security', anims.nod, sp('security', 'check'));
    s.beat({
      caption: caption('🎁', `O ${fe} abre o pacote…`, `${fe} opens the parcel…`),
      props: { box: places.point('frontend', 'onTable')! },
    })
      .walk('frontend', sp('frontend', 'table'))
      .walk('backend', sp('backend', 'aisle'));
    if (sec !== undefined) s.play('security', anims.idle, s.front('security'));
    s.beat({ dur: 1.2, say: { frontend: bubble('🎁') } }).play(
      'frontend',
      anims.work,
      sp('frontend', 'tableFace'),
    );
    s.beat({
      caption: caption('🖥️', '…e a página aparece na tela', '…and the page shows up on screen'),
      say: { frontend: bubble('✨', 'na tela!', 'on screen!') },
      props: { box: null },
      flags: { tv: true },
    })
      .play('frontend', anims.nod, sp('frontend', 'tv'))
      .walk('backend', sp('backend', 'work'));
    s.beat({ dur: 1.8 })
      .walk('frontend', sp('frontend', 'home'))
      .play('backend', anims.idle, sp('backend', 'tray'));
  } else {
    const e = sec !== undefined ? sp('security', 'check') : sp('backend', 'exit');
    s.beat({
      caption: caption('📤', `O ${be} manda a resposta para fora`, `${be} sends the answer out`),
      say: { backend: bubble('📦', 'resposta!', 'response!') },
    }).walk('backend', e);
    homeAfterTests();
    s.beat({ dur: 0.8, props: { box: null } }).play('backend', anims.nod);
    s.beat().walk('backend', sp('backend', 'work'));
    s.beat({ dur: 1.4 }).play('backend', anims.idle, sp('backend', 'tray'));
  }

  if (prs) {
    const work = sp('backend', 'work');
    pullRequestBeats(
      s,
      'backend',
      be,
      left(work, 0.58, 0.18),
      work,
      places.entry,
      status?.prs?.conflict === true,
    );
  }

  return addRests(build(s, places), {
    frontend: { anim: anims.sit, bubble: bubble('🎮') },
    security: { anim: anims.idle, bubble: bubble('☕') },
    backend: { anim: anims.sit, bubble: bubble('💤') },
    database: { anim: anims.sit, bubble: bubble('📖') },
    cache: { anim: anims.nod, bubble: bubble('🎧') },
    tests: { anim: anims.sit, bubble: bubble('🧩') },
  });
}

/**
 * The solo routine of one resident who is not in the main story. `visitor` asks the coding
 * routine to carry the pull-request visitor's beats as well.
 */
export function soloStory(
  places: FlatPlaces,
  role: Role,
  tech: string,
  status: FlatStatusInput | undefined,
  options: { visitor: boolean; docker: boolean },
): StageStory {
  const s = new Script();
  const sp = (name: string) => places.spot(role, name)!;
  const t = tech;
  switch (role) {
    case 'frontend':
      s.place(role, sp('home'));
      s.beat({
        caption: caption('🧩', `O ${t} monta a página`, `${t} builds the page`),
        flags: { tv: false },
      }).walk(role, sp('table'));
      s.beat({ dur: 1.6, say: { [role]: bubble('🧩') } }).play(role, anims.work, sp('tableFace'));
      s.beat({
        dur: 1.2,
        caption: caption('🖥️', '…e coloca na tela', '…and puts it on screen'),
        say: { [role]: bubble('✨', 'ficou bom', 'looks good') },
        flags: { tv: true },
      }).play(role, anims.nod, sp('tv'));
      s.beat().walk(role, sp('home'));
      s.beat({ dur: 2 }).play(role, anims.idle, sp('tv'));
      break;
    case 'worker':
      s.place(role, sp('home'));
      s.beat({
        dur: 2.2,
        caption: caption(
          '✉️',
          `O ${t} separa as tarefas em segundo plano`,
          `${t} sorts the background jobs`,
        ),
        say: { [role]: bubble('✉️', 'pra depois', 'for later') },
      }).play(role, anims.work, sp('sort'));
      s.beat().walk(role, sp('out'));
      s.beat({ dur: 1.2 }).play(role, anims.pickUp, sp('outFace'));
      s.beat().walk(role, sp('home'));
      break;
    case 'devops':
      s.place(role, sp('home'));
      s.beat({
        dur: 2.4,
        caption: options.docker
          ? caption(
              '🐳',
              `O ${t} empacota o app em contêineres`,
              `${t} packs the app into containers`,
            )
          : caption(
              '🤖',
              `O ${t} roda as verificações a cada push`,
              `${t} runs the checks on every push`,
            ),
        say: {
          [role]: options.docker
            ? bubble('🐳', 'empacotando', 'packing')
            : bubble('🤖', 'rodando o CI', 'running CI'),
        },
      }).play(role, anims.work, sp('pack'));
      s.beat().walk(role, sp('front'));
      s.beat({ dur: 1.8 }).play(role, anims.workLeft, sp('packFront'));
      s.beat({ dur: 0.8 }).play(role, anims.nod, sp('packFront'));
      s.beat().walk(role, sp('home'));
      break;
    case 'mobile':
      s.place(role, sp('home'));
      s.beat({
        dur: 2,
        caption: caption(
          '📱',
          `O ${t} leva o app pro celular`,
          `${t} takes the app out on a phone`,
        ),
        say: { [role]: bubble('📱') },
      }).play(role, anims.workLeft, sp('sky'));
      s.beat({ dur: 1 }).play(role, anims.nod, s.front(role));
      s.beat({ dur: 1.6 }).play(role, anims.idle, s.front(role));
      break;
    case 'coder':
    case 'game': {
      const game = role === 'game';
      const desk = sp('desk');
      s.place(role, desk, Math.PI / 2);
      if (options.visitor) s.place('visitor', places.entry);
      s.beat({
        dur: 3.2,
        caption: game
          ? caption('🎮', `O ${t} roda o jogo`, `${t} runs the game`)
          : caption('⌨️', `O ${t} escreve o código`, `${t} writes the code`),
        say: {
          [role]: game ? bubble('🎮', 'testando', 'playtest') : bubble('⌨️', 'codando', 'coding'),
        },
        flags: options.visitor ? { 'visitor:hidden': true } : {},
      }).play(role, anims.work, sp('laptop'));
      s.beat({
        caption: game
          ? caption('🐛', '…o herói atravessa o chão', '…the hero falls through the floor')
          : caption('📚', '…confere algo na documentação', '…checks something in the docs'),
      }).walk(role, sp('shelf'));
      s.beat({ dur: 1.6, say: { [role]: bubble(game ? '🔧' : '📚') } }).play(
        role,
        anims.workLeft,
        sp('shelfFace'),
      );
      const entry = places.spot('kitchen', 'entry');
      const coffee = places.spot('kitchen', 'coffee');
      const coffeeFace = places.spot('kitchen', 'coffeeFace');
      if (entry && coffee && coffeeFace) {
        s.beat({ caption: caption('☕', 'Pausa pro café', 'Coffee break') }).walk(
          role,
          sp('exit'),
          entry,
          coffee,
        );
        s.beat({ dur: 1.6, say: { [role]: bubble('☕') } }).play(role, anims.work, coffeeFace);
        s.beat({ dur: 0.9 }).play(role, anims.nod, s.front(role));
        s.beat({ caption: caption('💪', 'De volta ao trabalho', 'Back to work') }).walk(
          role,
          entry,
          sp('exit'),
          desk,
        );
      } else {
        s.beat({ caption: caption('💪', 'De volta ao trabalho', 'Back to work') }).walk(role, desk);
      }
      if (options.visitor)
        pullRequestBeats(
          s,
          role,
          t,
          sp('guest'),
          desk,
          places.entry,
          status?.prs?.conflict === true,
        );
      break;
    }
    case 'tests':
      s.place(role, sp('home'));
      s.beat({
        dur: 2.4,
        caption: caption('🔍', `O ${t} roda as verificações`, `${t} runs the checks`),
        say: { [role]: bubble('🔍', 'conferindo…', 'checking…') },
      }).play(role, anims.work, s.back(role));
      if (status?.ci === 'failing')
        s.beat({ dur: 1.2, say: { [role]: bubble('❌', 'quebrou!', 'broken!') } }).play(
          role,
          anims.shake,
        );
      else s.beat({ dur: 0.8, say: { [role]: bubble('✅') } }).play(role, anims.nod);
      break;
    case 'database':
      s.place(role, sp('home'));
      s.beat({
        dur: 2.2,
        caption: caption('💾', `O ${t} arruma as prateleiras`, `${t} tidies the shelves`),
        say: { [role]: bubble('💾') },
      }).play(role, anims.work, sp('shelf'));
      s.beat({ dur: 1.6 }).play(role, anims.idle);
      break;
    case 'security':
    case 'cache': {
      // A resident with nobody to serve waits in place, at the first spot of its room.
      const first = role === 'security' ? sp('post') : sp('home');
      s.place(role, first);
      s.beat({ dur: 2 }).play(role, anims.idle);
      break;
    }
    case 'backend':
      // The back end always has the main story; nothing of its own.
      break;
  }
  return build(s, places);
}

/**
 * The building manager's surprise visit: in through the entry, a look round the middle and the
 * far end of the flat, and out again; hidden most of the loop. No captions.
 */
export function managerStory(places: FlatPlaces, vacant: boolean): StageStory {
  const s = new Script();
  const e = places.entry;
  const lane = 0.55;
  const S = places.nearestFree([Math.max(e[0], 0.6), lane]);
  const M = places.nearestFree([places.width / 2, lane]);
  const F = places.nearestFree([places.width - 0.6, lane]);
  s.place('manager', e);
  s.beat({ dur: 6, flags: { 'manager:hidden': true } });
  s.beat({
    dur: 1.2,
    flags: { 'manager:hidden': false },
    say: { manager: bubble('✨', 'visita surpresa', 'surprise visit') },
  }).play('manager', anims.nod, S);
  s.beat().walk('manager', S, M);
  s.beat({ dur: 2.4, say: { manager: bubble('🧐', 'vistoriando', 'inspecting') } }).play(
    'manager',
    anims.idle,
    s.back('manager'),
  );
  s.beat().walk('manager', F);
  s.beat({
    dur: 2.2,
    say: {
      manager: vacant
        ? bubble('🔑', 'para alugar', 'for rent')
        : bubble('📋', 'tudo em ordem', 'all in order'),
    },
  }).play('manager', anims.work, s.back('manager'));
  s.beat({ dur: 1, say: { manager: bubble('👍') } }).play('manager', anims.nod, s.front('manager'));
  s.beat().walk('manager', M, S, e);
  s.beat({ dur: 14, flags: { 'manager:hidden': true } });
  return build(s, places);
}

/** A story with nothing in it, for a flat nobody lives in. */
export function emptyStory(): StageStory {
  return buildStory<StageCaption, StageBubble>(new Map(), []);
}
