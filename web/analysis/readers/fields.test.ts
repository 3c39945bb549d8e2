import { describe, expect, it } from 'vitest';
import { sentFields } from './calls';
import { fieldAllowed } from './fields';

describe('fields', () => {
  it.each([
    ['name', true],
    ['customerName', true],
    ['password', false],
    ['userPasswordHash', false],
    ['createdAt', false],
    ['csrf_token', false],
    ['stripeApiKey', false],
    ['api_key', false],
    ['cardNumber', false],
  ])('fieldAllowed(%s)', (n, ok) => expect(fieldAllowed(n)).toBe(ok));

  it('reads the sent object of a call, leaving sensitive fields out', () => {
    const text =
      "async function save() {\n  await axios.post('/users', {name, email, password})\n}";
    expect(sentFields(text, 2)).toEqual(['name', 'email']);
    const body =
      "fetch('/orders', {\n  method: 'POST',\n  body: JSON.stringify({ 'item': x, qty: 2, nested: { a: 1 }, ...rest })\n})";
    expect(sentFields(body, 1)).toEqual(['item', 'qty', 'nested']);
  });
});
