// The texts the studio hands the user for their own AI assistant: the prompt that asks it to
// write the project's author's script (with the studio's reading attached as a draft), and the
// request to correct a script the reader found problems in. The studio itself sends nothing.
import type { ProjectModel } from '../../analysis/model';
import type { ScriptProblem } from '../../analysis/model';
import { writeScript } from '../../analysis/script/script';
import { localOwner } from '../sources/local';
import { githubWebUrl } from '../presentation';

export const scriptPromptTemplate = [
  'Você vai escrever o roteiro de uma apresentação do Brindlecote sobre um sistema de software.',
  '',
  'O Brindlecote transforma um repositório do GitHub num prédio animado, em que cada andar é uma cena encenada por bonequinhos (as partes do sistema e quem o usa) para quem não programa, como um cliente ou um gerente. O estúdio lê o código sozinho, mas só entende a arquitetura: quem conhece o sistema conta o que ele faz num arquivo brindlecote.json, e é esse arquivo que você vai escrever.',
  '',
  `Repositório: {{repo}} (branch {{branch}}, commit {{commit}}), em ${githubWebUrl}/{{repo}}`,
  '',
  'Regras:',
  '- Se você consegue ler os arquivos do repositório, leia o README, os manifestos (package.json, requirements.txt, pyproject.toml…), os pontos de entrada, as telas, as rotas e as pastas principais. Se não consegue, use só o material que a pessoa colar depois deste texto e cite só arquivos que aparecem nele.',
  '- Escreva só o que o código mostra. Não invente funcionalidade, nome de tela nem arquivo; na dúvida, deixe de fora.',
  '- Cite o arquivo em "file" (caminho a partir da raiz do repositório) e, quando souber, a linha em "line" para cada funcionalidade e cada passo que vem de um lugar do código; o estúdio confere se o arquivo existe e descarta caminhos errados.',
  '- Escreva para quem não programa: nada de "endpoint", "payload" ou "serializer". Diga o que a pessoa vê e o que o sistema faz por ela.',
  '- Todo texto vai nos dois idiomas: {"pt": "...", "en": "..."}.',
  '- Limites: até 16 partes, 6 funcionalidades e 6 cenas; em cada cena, até 7 personagens e 14 passos. Nome de parte com até 28 caracteres, título de cena até 60, fala de um passo até 120 e balão ("say") até 24.',
  '- Papéis ("role") dos personagens: person, screen, api, security, service, agent, llm, tool, worker, queue, database, cache, external.',
  '- Ações ("action") de um passo: ask (pede algo), check (confere quem pede), call (passa o trabalho para outra parte), fetch (busca dados), save (grava), think e decide (um agente de IA pensa e escolhe; "from" igual a "to"), use-tool (o agente usa uma ferramenta), reply (a resposta volta), show (a resposta aparece na tela), queue (deixa uma tarefa para depois), send (manda algo para fora: e-mail, mensagem, outro serviço).',
  '',
  'Tarefa:',
  '1. "about": uma ou duas frases sobre o que o sistema faz e para quem.',
  '2. "parts": as partes principais, cada uma com um "id" curto, um nome simples ("Tela de pedidos", "Cozinha", "Banco de dados"), "does", "role" e "paths".',
  '3. "features" (até 6): "name" (o texto do botão, o comando), "does", "why" (uma frase), "use" (até 6 passos curtos, como "Clique em Novo lead"), "how" ("button", "command" ou "readme"), o arquivo e a cena que a mostra ("scene": o "id" da cena); cada funcionalidade vira uma página do estúdio com o diagrama da sua cena.',
  '4. "scenes": de 2 a 6 cenas do ponto de vista de quem usa (quem pede, quem atende, o que fica guardado, o que aparece na tela), cada uma com "id" (curto, para as funcionalidades apontarem), "title", "summary", "cast" e "steps", de preferência uma por funcionalidade principal; os personagens têm um "id" curto usado em "from" e "to", e um personagem que é uma parte do sistema leva o id da parte em "part".',
  '5. O rascunho abaixo é o que o estúdio leu do código sozinho: um ponto de partida para corrigir, trocar nomes genéricos e completar.',
  '',
  'Responda só com o arquivo brindlecote.json completo, num único bloco ```json, sem texto antes ou depois, sem comentários, com aspas duplas e sem vírgula sobrando. Mantenha "$schema", "version", "commit" e "writtenAt" como estão no rascunho.',
  '',
  'Rascunho lido pelo estúdio:',
  '```json',
  '{{draft}}',
  '```',
].join('\n');

/** The template with each of its own placeholders filled, in one pass; others stay as they are. */
export function fillPrompt(template: string, values: Record<string, string>): string {
  return template.replace(/\{\{(\w+)\}\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? (values[name] as string) : whole,
  );
}

/** The prompt that asks an AI assistant to write the script of the model's project. */
export function scriptPrompt(model: ProjectModel): string {
  const repo =
    model.repo.owner === localOwner ? model.repo.name : `${model.repo.owner}/${model.repo.name}`;
  const sha = model.repo.sha ?? '';
  const draft = JSON.stringify(JSON.parse(writeScript(model, model.automatic ?? model.flows)));
  return fillPrompt(scriptPromptTemplate, {
    repo,
    branch: model.repo.branch ?? '',
    commit: sha === '' ? '?' : sha.slice(0, 7),
    draft,
  });
}

/** The request to correct a script, listing the reader's problems. */
export function correctionText(problems: readonly ScriptProblem[], lang: 'pt' | 'en'): string {
  const lines = problems
    .map(
      (p) =>
        `- ${p.where ? `${p.where}: ` : ''}${p.message[lang]}${p.detail ? ` (${p.detail})` : ''}`,
    )
    .join('\n');
  if (lang === 'pt') {
    return `O estúdio do Brindlecote leu o brindlecote.json que você escreveu e apontou isto:\n${lines}\n\nCorrija esses pontos sem mudar o resto e responda só com o arquivo brindlecote.json completo, num único bloco \`\`\`json.`;
  }
  return `The Brindlecote studio read the brindlecote.json you wrote and pointed this out:\n${lines}\n\nFix these points without changing the rest and answer only with the complete brindlecote.json file, in a single \`\`\`json block.`;
}
