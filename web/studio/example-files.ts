// The texts of the example project: a small made-up online shop in TypeScript, with Portuguese
// user texts. The analyser reads them like any repository, so the example shows what the studio
// makes of real code: two buttons and their calls, three routes behind a user check, the data
// models, and the payment and e-mail services of the order service.

const requirements = `# Requisitos da loja

## RF01 · Finalizar compra

**Ator:** Cliente

**Pré-condições:** cliente autenticado com itens no carrinho

**Fluxo principal:**
1. Cliente → Páginas: toca em Finalizar compra
2. Páginas → Recepção: envia o pedido com o endereço
3. Recepção → Regras do negócio: solicita a compra
4. Regras do negócio → Mercado Pago: cobra pelo Pix
5. Regras do negócio → Arquivo: cria o pedido e baixa o estoque
6. Regras do negócio → Resend: envia o recibo por e-mail

**Fluxos alternativos:**
- 4a. Pix recusado: Regras do negócio → Páginas: mostra o erro e mantém o carrinho (fim)

**Pós-condições:** pedido criado e carrinho vazio

**Critério de aceite:** recibo chega por e-mail em até 1 min

## RF02 · Adicionar ao carrinho

**Ator:** Cliente

**Pré-condições:** cliente autenticado com um produto escolhido

**Fluxo principal:**
1. Cliente → Páginas: toca em Adicionar ao carrinho
2. Páginas → Recepção: envia o produto e a quantidade
3. Recepção → Regras do negócio: solicita a inclusão no carrinho
4. Regras do negócio → Arquivo: guarda o item para o cliente

**Pós-condições:** produto no carrinho do cliente

**Critério de aceite:** o carrinho contém uma unidade do produto escolhido

RF03 - Consultar pedidos
`;

export const exampleFiles: Readonly<Record<string, string>> = {
  'docs/requisitos.md': requirements,
  'frontend/src/main.tsx': `import { createRoot } from 'react-dom/client';
import App from './App';

createRoot(document.getElementById('root')!).render(<App />);
`,
  'frontend/src/App.tsx': `import ProductsPage from './pages/ProductsPage';
import CartPage from './pages/CartPage';

export default function App() {
  return (
    <main>
      <ProductsPage />
      <CartPage />
    </main>
  );
}
`,
  'frontend/src/pages/ProductsPage.tsx': `import { useEffect, useState } from 'react';
import ProductCard from '../components/ProductCard';

export default function ProductsPage() {
  const [products, setProducts] = useState([]);

  useEffect(() => {
    fetch('/api/products')
      .then((res) => res.json())
      .then(setProducts);
  }, []);

  async function addToCart(productId: string) {
    await fetch('/api/cart', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ productId, quantity: 1 }),
    });
  }

  return (
    <section>
      <h1>Produtos</h1>
      {products.map((p: { id: string; name: string; price: number }) => (
        <div key={p.id}>
          <ProductCard product={p} />
          <button onClick={() => addToCart(p.id)}>Adicionar ao carrinho</button>
        </div>
      ))}
    </section>
  );
}
`,
  'frontend/src/pages/CartPage.tsx': `import { useState } from 'react';
import { formatMoney } from '../lib/money';

export default function CartPage({ total = 0 }: { total?: number }) {
  const [address, setAddress] = useState('');

  async function checkout() {
    await fetch('/api/orders', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ address }),
    });
  }

  return (
    <section>
      <h1>Carrinho</h1>
      <label>
        Endereço de entrega
        <input value={address} onChange={(e) => setAddress(e.target.value)} />
      </label>
      <p>Total: {formatMoney(total)}</p>
      <button onClick={checkout}>Finalizar compra</button>
    </section>
  );
}
`,
  'frontend/src/components/ProductCard.tsx': `import { formatMoney } from '../lib/money';

export default function ProductCard({ product }: { product: { name: string; price: number } }) {
  return (
    <article>
      <h2>{product.name}</h2>
      <p>{formatMoney(product.price)}</p>
    </article>
  );
}
`,
  'frontend/src/lib/money.ts': `export function formatMoney(cents: number): string {
  return (cents / 100).toLocaleString('pt-BR', { style: 'currency', currency: 'BRL' });
}
`,
  'backend/package.json': `{
  "name": "mercado-api",
  "version": "1.0.0",
  "main": "src/server.ts",
  "dependencies": {
    "@prisma/client": "^5.10.0",
    "express": "^4.19.0",
    "jsonwebtoken": "^9.0.2",
    "mercadopago": "^2.0.0",
    "resend": "^3.2.0"
  }
}
`,
  'backend/prisma/schema.prisma': `datasource db {
  provider = "postgresql"
  url      = env("DATABASE_URL")
}

generator client {
  provider = "prisma-client-js"
}

model Product {
  id    String @id @default(cuid())
  name  String
  price Int
  stock Int
}

model CartItem {
  id        String @id @default(cuid())
  userId    String
  productId String
  quantity  Int
}

model Order {
  id        String   @id @default(cuid())
  userId    String
  address   String
  total     Int
  status    String   @default("pago")
  createdAt DateTime @default(now())
}
`,
  'backend/src/server.ts': `import express from 'express';
import products from './routes/products';
import cart from './routes/cart';
import orders from './routes/orders';

const app = express();
app.use(express.json());
app.use(products);
app.use(cart);
app.use(orders);

app.listen(3000);
`,
  'backend/src/routes/products.ts': `import { Router } from 'express';
import { listProducts } from '../services/products';

const router = Router();

router.get('/products', async (_req, res) => {
  res.json(await listProducts());
});

export default router;
`,
  'backend/src/routes/cart.ts': `import { Router } from 'express';
import { requireUser } from '../middleware/auth';
import { addToCart } from '../services/cart';

const router = Router();

router.post('/cart', requireUser, async (req, res) => {
  const item = await addToCart(req.user.id, req.body.productId, req.body.quantity);
  res.status(201).json(item);
});

export default router;
`,
  'backend/src/routes/orders.ts': `import { Router } from 'express';
import { requireUser } from '../middleware/auth';
import { placeOrder } from '../services/orders';

const router = Router();

router.post('/orders', requireUser, async (req, res) => {
  const order = await placeOrder(req.user.id, req.body.address);
  res.status(201).json(order);
});

export default router;
`,
  'backend/src/middleware/auth.ts': `import jwt from 'jsonwebtoken';

export function requireUser(req, res, next) {
  const header = req.headers.authorization ?? '';
  const bearer = header.startsWith('Bearer ') ? header.slice(7) : '';
  try {
    req.user = jwt.verify(bearer, process.env.JWT_SECRET);
    next();
  } catch {
    res.status(401).end();
  }
}
`,
  'backend/src/services/products.ts': `import { db } from '../db/client';

export function listProducts() {
  return db.product.findMany({ where: { stock: { gt: 0 } }, orderBy: { name: 'asc' } });
}
`,
  'backend/src/services/cart.ts': `import { db } from '../db/client';

export function addToCart(userId: string, productId: string, quantity: number) {
  return db.cartItem.create({ data: { userId, productId, quantity } });
}
`,
  'backend/src/services/orders.ts': `import { MercadoPagoConfig, Payment } from 'mercadopago';
import { Resend } from 'resend';
import { db } from '../db/client';

const payments = new Payment(new MercadoPagoConfig({ accessToken: process.env.MP_ACCESS_TOKEN! }));
const resend = new Resend(process.env.RESEND_API_KEY);

export async function placeOrder(userId: string, address: string) {
  const items = await db.cartItem.findMany({ where: { userId } });
  let total = 0;
  for (const item of items) {
    const product = await db.product.update({
      where: { id: item.productId },
      data: { stock: { decrement: item.quantity } },
    });
    total += product.price * item.quantity;
  }
  await payments.create({
    body: { transaction_amount: total / 100, payment_method_id: 'pix', payer: { email: userId } },
  });
  const order = await db.order.create({ data: { userId, address, total } });
  await db.cartItem.deleteMany({ where: { userId } });
  await resend.emails.send({
    from: 'loja@mercado.example',
    to: userId,
    subject: 'Pedido confirmado',
    html: '<p>Seu pedido foi confirmado.</p>',
  });
  return order;
}
`,
  'backend/src/db/client.ts': `import { PrismaClient } from '@prisma/client';

export const db = new PrismaClient();
`,
  'backend/tests/orders.test.ts': `import { placeOrder } from '../src/services/orders';

test('the order service exists', () => {
  expect(typeof placeOrder).toBe('function');
});
`,
};
