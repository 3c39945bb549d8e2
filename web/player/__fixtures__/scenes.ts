// Small scenes for the player's tests: a four-step request, a scene of n one-line steps, and a
// scene whose every step names an actor it does not list (staging drops them all).
import type { Actor, ActorRole, Flow, Step } from '../../analysis/scene';
import { bilingual as t } from '../../analysis/bilingual';

export function actor(id: string, kind: ActorRole, note = ''): Actor {
  return {
    id,
    name: t(`${id} (en)`, `${id} (pt)`),
    kind,
    component: null,
    external: null,
    note: t(note, note),
  };
}

export function step(from: string, to: string, en: string, pt = en): Step {
  return { from, to, action: 'ask', text: t(en, pt) };
}

export function flow(id: string, actors: Actor[], steps: Step[], title = id): Flow {
  return {
    id,
    kind: 'request',
    title: t(title, title),
    summary: t(`${title} summary`, `${title} resumo`),
    actors,
    steps,
  };
}

export const orders = flow(
  'orders',
  [actor('customer', 'person', 'buys'), actor('api', 'api'), actor('db', 'database')],
  [
    step('customer', 'api', 'The customer sends the order', 'O cliente envia o pedido'),
    step('api', 'db', 'The API saves the order', 'A API salva o pedido'),
    step('db', 'api', 'The database confirms', 'O banco confirma'),
    step('api', 'customer', 'The customer gets a receipt', 'O cliente recebe o recibo'),
  ],
  'Orders',
);

/** A scene of n steps back and forth between two actors. */
export function chatter(id: string, n: number): Flow {
  const steps = Array.from({ length: n }, (_, i) =>
    i % 2 === 0 ? step('user', 'api', `ask ${i + 1}`) : step('api', 'user', `answer ${i + 1}`),
  );
  return flow(id, [actor('user', 'person'), actor('api', 'api')], steps);
}

/** Every step names an actor the scene does not list, so staging keeps none of them. */
export const allDropped = flow(
  'dropped',
  [actor('user', 'person'), actor('api', 'api')],
  [step('ghost', 'api', 'lost'), step('user', 'nobody', 'lost too')],
  'Dropped',
);
