import { describe, expect, it } from 'vitest';
import { readActions } from './actions';

describe('readActions', () => {
  const file = (remove: string) =>
    [
      'export function Orders({ id }) {',
      '  const handleDelete = () => {',
      '    remove(id);',
      '  };',
      remove,
      '  return <button onClick={handleDelete}>Excluir</button>;',
      '}',
    ].join('\n');
  it.each([
    [
      'one function between the handler and the request',
      file("  function remove(id) {\n    api.delete('/orders/' + id);\n  }"),
      [{ button: 'Excluir', line: 8, method: 'DELETE', url: '/orders/{param}', confirm: false }],
    ],
    [
      'two functions between them',
      file(
        "  function remove(id) {\n    really(id);\n  }\n  function really(id) {\n    api.delete('/orders/' + id);\n  }",
      ),
      [],
    ],
    [
      'a confirmation on the way',
      file(
        "  function remove(id) {\n    if (!window.confirm('ok?')) return;\n    api.delete('/orders/' + id);\n  }",
      ),
      [{ button: 'Excluir', line: 9, method: 'DELETE', url: '/orders/{param}', confirm: true }],
    ],
  ])('%s', (_n, text, expected) => expect(readActions('web/Orders.tsx', text)).toEqual(expected));

  it('gives a submit button the handler of its form', () => {
    const text =
      "function Form() {\n  const send = async () => { await api.post('/contact', {name}); };\n" +
      '  return <form onSubmit={send}><button type="submit">Enviar</button></form>;\n}';
    expect(readActions('Form.tsx', text)).toEqual([
      { button: 'Enviar', line: 3, method: 'POST', url: '/contact', confirm: false },
    ]);
  });
});
