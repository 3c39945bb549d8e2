// A shop with three parts and a requirements document written the ways people write them: the
// template with alternatives (one whose origin is missing, one that returns to a step nobody
// has), a requirement with no actor, a plain list item and a user story.
import type { ProjectModel, Requirement } from '../../analysis/model';
import { attachRequirements } from '../../analysis/requirements/requirements';
import { component, model } from '../../studio/map/__fixtures__/model';

export const requirementsDoc = [
  '## RF01 · Fazer pedido',
  '**Ator:** Cliente',
  '**Pré-condições:** o cliente entrou',
  '**Fluxo principal:**',
  '1. Cliente → Tela de pedidos: escolhe os pratos',
  '2. Tela de pedidos → Cozinh: envia o pedido "urgente" [mesa 3]',
  '3. Cozinha → Postgres: guarda o pedido',
  '**Fluxos alternativos:**',
  '- 2a. Sem pratos: Tela de pedidos → Cliente: mostra o aviso (fim)',
  '- 9a. Mesa fechada: Cozinha → Cliente: avisa; volta ao passo 7',
  '**Pós-condições:** o pedido está na cozinha',
  '**Critério de aceite:** o pedido aparece na cozinha em 5 s',
  '',
  '## RF02 · Cadastrar prato',
  '**Fluxo principal:**',
  '1. Ator → Parte: o que faz',
  '2. Outra parte → Parte: responde: ok',
  '',
  'RF03 - Consultar pedidos',
  '',
  '## Como gerente, quero ver o caixa para fechar o dia',
].join('\n');

export const shopModel: ProjectModel = attachRequirements(
  model(
    [
      component('web/orders', 'interface', {
        name: 'orders',
        label: { pt: 'Tela de pedidos', en: 'Orders screen' },
      }),
      component('kitchen', 'logic', { name: 'kitchen', label: { pt: 'Cozinha', en: 'Kitchen' } }),
      component('db', 'data'),
    ],
    [],
    [{ id: 'pg', name: 'Postgres', kind: 'database', usedBy: ['db'] }],
    { guides: [] },
  ),
  { 'docs/requisitos.md': requirementsDoc },
);

export const items: Requirement[] = shopModel.requirements!.items;
export const byId = (id: string): Requirement => items.find((r) => r.id === id)!;
