import { describe, expect, it } from 'vitest';
import { readScreen } from './screens';

describe('readScreen', () => {
  it.each([
    [
      'a heading, buttons and labelled fields',
      'Orders.tsx',
      '<h1>Meus pedidos</h1><form><label>Nome <input name="n"/></label><input placeholder="E-mail" />' +
        '<input type="hidden" name="h"/><button>Salvar</button><button>Salvar</button><input type="submit" value="Enviar"/></form>',
      { title: 'Meus pedidos', buttons: ['Salvar', 'Enviar'], fields: ['Nome', 'E-mail'] },
    ],
    [
      'field names when nothing else labels them',
      'Form.jsx',
      '<h2>1. Passo</h2><h2>Cadastro</h2><input name="customerName"/><input name="zipCode"/><input name="password"/><select name="x" tabIndex={-1}></select>',
      { title: 'Cadastro', buttons: [], fields: ['customer name', 'CEP'] },
    ],
    [
      'an h1 with an expression stops the heading search',
      'P.tsx',
      '<h1>{title}</h1><h2>Ignored</h2>\n document.title = "Painel"',
      { title: 'Painel', buttons: [], fields: [] },
    ],
    [
      'tags in any letter case, in a text with accents',
      'Login.tsx',
      '<H1>Entrar</H1>\n<Button onClick={go}>Acessar é fácil</Button></BUTTON>\n<Label>Senha <Input type="password"/></Label>',
      { title: 'Entrar', buttons: ['Acessar é fácil'], fields: ['Senha'] },
    ],
    ['not an interface file', 'a.py', '<h1>X</h1>', { title: null, buttons: [], fields: [] }],
  ])('%s', (_n, path, text, expected) => expect(readScreen(path, text)).toEqual(expected));
});
