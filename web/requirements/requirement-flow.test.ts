import { describe, expect, it } from 'vitest';
import type { Requirement, RequirementStep } from '../analysis/model';
import { matchParticipant, requirementFlow, requirementScene } from './requirement-flow';
import { byId, shopModel } from './__fixtures__/shop';

const step = (from: string | null, to: string | null, text: string): RequirementStep => ({
  n: '',
  from,
  to,
  text,
});
const requirement = (actor: string | null, main: RequirementStep[]): Requirement => ({
  ...byId('RF01'),
  actor,
  main,
  alternatives: [],
});

describe('matchParticipant', () => {
  it.each([
    ['Tela de pedidos', { id: 'web/orders', kind: 'component', certain: true }],
    ['ORDERS screen', { id: 'web/orders', kind: 'component', certain: true }],
    ['orders', { id: 'web/orders', kind: 'component', certain: true }],
    ['order', { id: 'web/orders', kind: 'component', certain: false }],
    ['Cozinh', { id: 'kitchen', kind: 'component', certain: false }],
    ['Cozínha!', { id: 'kitchen', kind: 'component', certain: true }],
    ['Postgres', { id: 'pg', kind: 'external', certain: true }],
    ['ord', null],
    ['db', { id: 'db', kind: 'component', certain: true }],
    ['!!!', null],
    ['', null],
  ])('%j', (name, match) => {
    expect(matchParticipant(name, shopModel)).toEqual(match);
  });
});

describe('requirementFlow', () => {
  it('makes the scene of a template requirement, flagging the uncertain tie', () => {
    const { flow, uncertain } = requirementScene(byId('RF01'), shopModel);
    expect(flow).toMatchObject({
      id: 'requirement:docs/requisitos.md:1',
      kind: 'journey',
      title: { pt: 'RF01 · Fazer pedido', en: 'RF01 · Fazer pedido' },
      summary: { pt: 'o pedido aparece na cozinha em 5 s' },
    });
    expect(flow.actors.map((a) => [a.id, a.kind, a.name.pt, a.note.en])).toEqual([
      ['name:cliente', 'person', 'Cliente', ''],
      ['c:web/orders', 'screen', 'Tela de pedidos', 'Summary of web/orders'],
      ['c:kitchen', 'service', 'Cozinha', 'Uncertain link'],
      ['e:pg', 'database', 'Postgres', ''],
    ]);
    expect([...uncertain]).toEqual(['c:kitchen']);
    expect(flow.steps.map((s) => [s.from, s.to, s.action])).toEqual([
      ['name:cliente', 'c:web/orders', 'call'],
      ['c:web/orders', 'c:kitchen', 'call'],
      ['c:kitchen', 'e:pg', 'call'],
    ]);
  });

  it('gives an unknown actor, a part by its label and an unknown name three residents in order', () => {
    const flow = requirementFlow(
      requirement('Gerente da Loja', [
        step('Gerente da Loja', 'Cozinha', 'pede'),
        step('Cozinha', 'Fornecedor X', 'encomenda'),
      ]),
      shopModel,
    );
    expect(flow.actors.map((a) => a.id)).toEqual([
      'name:gerente da loja',
      'c:kitchen',
      'name:fornecedor x',
    ]);
    expect(flow.steps.map((s) => s.action)).toEqual(['call', 'call']);
  });

  it('carries on from the last receiver, and without one from the unspecified actor', () => {
    const carried = requirementFlow(
      requirement(null, [
        step(null, null, 'pensa'),
        step('Cliente', 'Cozinha', 'pede'),
        step(null, null, 'prepara'),
      ]),
      shopModel,
    );
    expect(carried.actors[0]).toMatchObject({
      id: 'unspecified',
      name: { pt: 'Ator não informado', en: 'Actor not specified' },
      kind: 'person',
    });
    expect(carried.steps.map((s) => [s.from, s.to, s.action])).toEqual([
      ['unspecified', 'unspecified', 'think'],
      ['name:cliente', 'c:kitchen', 'call'],
      ['c:kitchen', 'c:kitchen', 'think'],
    ]);
    const fromActor = requirementFlow(
      requirement('Cliente', [step(null, 'Cozinha', 'pede')]),
      shopModel,
    );
    expect(fromActor.steps[0]).toMatchObject({ from: 'name:cliente', to: 'c:kitchen' });
  });

  it('keeps all of a long main flow', () => {
    const main = Array.from({ length: 20 }, (_, i) => step('Cliente', 'Cozinha', `passo ${i}`));
    expect(requirementFlow(requirement('Cliente', main), shopModel).steps).toHaveLength(20);
  });
});
