// Scenes for the building's look tests: a three-member strip and a five-member office, written
// like the scenes the analysis makes, in both languages.
import type { Flow } from '../../analysis/scene';
import { bilingual as t } from '../../analysis/bilingual';

const actor = (id: string, kind: Flow['actors'][number]['kind'], en: string, pt: string) => ({
  id,
  name: t(en, pt),
  kind,
  component: null,
  external: null,
  note: t('', ''),
});

export const stripFlow: Flow = {
  id: 'orders',
  kind: 'request',
  title: t('Placing an order', 'Fazendo um pedido'),
  summary: t(
    'A customer places an order and the shop saves it.',
    'Um cliente faz um pedido e a loja o salva.',
  ),
  actors: [
    actor('customer', 'person', 'Customer', 'Cliente'),
    actor('api', 'api', 'Orders API', 'API de pedidos'),
    actor('db', 'database', 'Orders DB', 'Banco de pedidos'),
  ],
  steps: [
    {
      from: 'customer',
      to: 'api',
      action: 'ask',
      text: t('The customer sends the order', 'O cliente envia o pedido'),
      say: t('my order!', 'meu pedido!'),
    },
    {
      from: 'api',
      to: 'db',
      action: 'save',
      text: t('The API saves the order', 'A API salva o pedido'),
    },
    {
      from: 'db',
      to: 'api',
      action: 'reply',
      text: t('The database confirms', 'O banco confirma'),
    },
    {
      from: 'api',
      to: 'customer',
      action: 'reply',
      text: t('The customer gets a receipt', 'O cliente recebe o recibo'),
      say: t('done!', 'pronto!'),
    },
  ],
};

export const officeFlow: Flow = {
  id: 'checkout',
  kind: 'journey',
  title: t('Checkout with payment', 'Pagamento no checkout'),
  summary: t(
    'The page asks the API, which checks the cache, the payment service and the database.',
    'A página pede à API, que consulta o cache, o pagamento e o banco.',
  ),
  actors: [
    actor('user', 'person', 'Shopper', 'Comprador'),
    actor('page', 'screen', 'Checkout page', 'Página de checkout'),
    actor('api', 'api', 'Shop API', 'API da loja'),
    actor('cache', 'cache', 'Cart cache', 'Cache do carrinho'),
    actor('pay', 'external', 'Payments', 'Pagamentos'),
    actor('db', 'database', 'Orders DB', 'Banco de pedidos'),
  ],
  steps: [
    {
      from: 'user',
      to: 'page',
      action: 'ask',
      text: t('The shopper presses Pay', 'O comprador aperta Pagar'),
    },
    {
      from: 'page',
      to: 'api',
      action: 'call',
      text: t('The page calls the API', 'A página chama a API'),
    },
    {
      from: 'api',
      to: 'cache',
      action: 'fetch',
      text: t('The API reads the cart', 'A API lê o carrinho'),
    },
    {
      from: 'api',
      to: 'pay',
      action: 'send',
      text: t('The payment is sent', 'O pagamento é enviado'),
    },
    { from: 'api', to: 'db', action: 'save', text: t('The order is saved', 'O pedido é salvo') },
    {
      from: 'api',
      to: 'page',
      action: 'reply',
      text: t('The page gets the answer', 'A página recebe a resposta'),
    },
    {
      from: 'page',
      to: 'page',
      action: 'show',
      text: t('The page shows the receipt', 'A página mostra o recibo'),
    },
  ],
};
