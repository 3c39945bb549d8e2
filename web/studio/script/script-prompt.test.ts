import { describe, expect, it } from 'vitest';
import { exampleModel } from '../example';
import { correctionText, fillPrompt, scriptPrompt, scriptPromptTemplate } from './script-prompt';

const { model } = exampleModel(new Date('2026-12-01T12:00:00Z'));

describe('scriptPrompt', () => {
  it('has 29 lines and names the repository, branch and short commit', () => {
    expect(scriptPromptTemplate.split('\n')).toHaveLength(29);
    const prompt = scriptPrompt(model);
    expect(prompt).toContain(
      'Repositório: exemplo/mercado (branch main, commit m1e2r3c), em https://github.com/exemplo/mercado',
    );
    expect(prompt.endsWith('```')).toBe(true);
    const draft = prompt.split('\n').at(-2) as string;
    expect(JSON.parse(draft)).toMatchObject({ version: 1 });
  });

  it('names a local folder alone, with "?" for a folder without commits', () => {
    const local = { ...model, repo: { ...model.repo, owner: '~local', name: 'loja', sha: '' } };
    expect(scriptPrompt(local)).toContain('Repositório: loja (branch main, commit ?), em ');
  });

  it('fills only its own placeholders, in one pass', () => {
    expect(
      fillPrompt('{{repo}} {{other}} {{draft}}', { repo: '{{draft}}', draft: 'x {{repo}}' }),
    ).toBe('{{draft}} {{other}} x {{repo}}');
  });
});

describe('correctionText', () => {
  it('lists each problem with its place and detail', () => {
    const problems = [
      {
        where: 'scenes[0]',
        level: 'error' as const,
        message: { pt: 'Cena sem passos.', en: 'Scene without steps.' },
        detail: 'steps: []',
      },
      { where: '', level: 'warning' as const, message: { pt: 'Sem about.', en: 'No about.' } },
    ];
    expect(correctionText(problems, 'en')).toBe(
      'The Brindlecote studio read the brindlecote.json you wrote and pointed this out:\n' +
        '- scenes[0]: Scene without steps. (steps: [])\n- No about.\n\n' +
        'Fix these points without changing the rest and answer only with the complete brindlecote.json file, in a single ```json block.',
    );
    expect(correctionText(problems, 'pt').split('\n')[2]).toBe('- Sem about.');
  });
});
