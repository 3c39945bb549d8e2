import { describe, expect, it } from 'vitest';
import { ep } from './__fixtures__/endpoints';
import { matchEndpoint, readCalls } from './calls';

describe('readCalls', () => {
  it.each([
    ["fetch(`${API}/orders/${id}`, {method: 'DELETE'})", [['DELETE', '/orders/{param}']]],
    ["fetch('orders')", []],
    ["api('orders')", [['GET', '/orders']]],
    ["await fetch('https://shop.example.com/api/items?x=1')", [['GET', '/api/items?x=1']]],
    ["axios.post('/users', {name, email, password})", [['POST', '/users']]],
    ["ordersApi.del('/orders/' + id)", [['DELETE', '/orders/{param}']]],
    ["api.get('/items/' + id)", [['GET', '/items/{param}']]],
    ["cache.get('/x'); myfetch('/y'); obj.fetch('/z')", []],
    ["// fetch('/commented')", []],
    ['useFetch(\'/a\', { method: "post" })', [['POST', '/a']]],
  ])('%s', (text, expected) => {
    expect(readCalls('web/src/a.ts', text).map((c) => [c.method, c.url])).toEqual(expected);
  });

  it('reads only script files', () => expect(readCalls('a.py', "fetch('/x')")).toEqual([]));
});

describe('matchEndpoint', () => {
  const endpoints = [
    ep('GET', '/api/orders/:id'),
    ep('DELETE', '/api/orders/:id'),
    ep('ANY', '/items/<pk>'),
    ep('POST', '/cart/'),
  ];
  it.each([
    ['/orders/{param}', 'DELETE', 'DELETE /api/orders/:id'],
    ['/orders/{param}', 'PATCH', 'GET /api/orders/:id'],
    ['/api/items/{param}?q=1', 'POST', 'ANY /items/<pk>'],
    ['/cart', 'GET', 'POST /cart/'],
    ['/nothing', 'GET', null],
  ])('%s %s', (url, method, out) => {
    const e = matchEndpoint(url, endpoints, method);
    expect(e ? `${e.method} ${e.path}` : null).toBe(out);
  });
});
