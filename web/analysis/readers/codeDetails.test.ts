import { describe, expect, it } from 'vitest';
import { ep } from './__fixtures__/endpoints';
import { mailSubjects, readCodeDetails, workerNames } from './codeDetails';

describe('subjects and workers', () => {
  it('keeps plain subjects once', () => {
    expect(
      mailSubjects(
        "subject: `Pedido ${n}`\nsubject = 'Seu pedido chegou'\nsubject: \"Seu pedido chegou\"\nsubject: ''",
      ),
    ).toEqual(['Seu pedido chegou']);
    expect(
      workerNames("new Worker('./a.js'); new Worker(\"./a.js\"); // new Worker('./b.js')"),
    ).toEqual(['./a.js']);
  });
});

describe('readCodeDetails', () => {
  it('assembles calls, screens, subjects and actions, keeping the call that sends something', () => {
    const files = new Map([
      [
        'web/List.tsx',
        "import { Row } from './Row';\nexport const List = () => { fetch('/api/orders'); return <h1>Pedidos</h1>; };",
      ],
      ['web/Row.tsx', '<button>Abrir pedido</button>'],
      [
        'web/New.tsx',
        "const save = () => axios.post('/orders', {total, email});\nconst B = () => <button onClick={save}>Criar</button>;",
      ],
      ['api/mail.js', "send({ subject: 'Pedido criado' })"],
      ['tests/x.test.ts', "fetch('/orders', {method: 'POST'})"],
    ]);
    const details = readCodeDetails({
      files,
      targetsOf: (f) => (f === 'web/List.tsx' ? ['web/Row.tsx'] : []),
      compOf: (f) => f.split('/')[0] ?? null,
      endpoints: [ep('GET', '/orders'), ep('POST', '/orders')],
    });
    expect(Object.fromEntries(details.calls)).toEqual({
      'GET /orders': { file: 'web/List.tsx', sent: [] },
      'POST /orders': { file: 'web/New.tsx', sent: ['total', 'email'] },
    });
    expect(Object.fromEntries(details.screens)).toEqual({
      'web/List.tsx': { title: 'Pedidos', buttons: ['Abrir pedido'], fields: [] },
      'web/Row.tsx': { title: null, buttons: ['Abrir pedido'], fields: [] },
      'web/New.tsx': { title: null, buttons: ['Criar'], fields: [] },
    });
    expect(Object.fromEntries(details.subjects)).toEqual({ api: ['Pedido criado'] });
    expect(details.actions).toEqual([
      { file: 'web/New.tsx', button: 'Criar', method: 'POST', path: '/orders', confirm: false },
    ]);
  });
});
