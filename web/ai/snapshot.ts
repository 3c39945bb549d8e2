// The snapshot of a project that the studio publishes for AI assistants: every text in one
// language, names, descriptions and structure only, never the contents of a file.
import type { BilingualText, ModelComponent, ProjectModel } from '../analysis/model';
import { invoke } from '../shell/bridge';
import { githubWebUrl } from '../studio/presentation';
import { scriptPrompt } from '../studio/script/script-prompt';
import { localOwner, projectName } from '../studio/sources/local';
import type { Lang } from '../analysis/bilingual';
import { externalName } from '../analysis/text/labels';

interface SceneActor {
  nome: string;
  papel: string;
  parte?: string | null;
}

export interface McpSnapshot {
  projeto: string;
  lidoEm: string;
  resumo: string;
  linguagens: string[];
  partes: {
    id: string;
    nome: string;
    pasta: string;
    camada: string;
    arquivos: number;
    tecnologias: string[];
    oQueFaz: string;
  }[];
  ligacoes: { de: string; para: string; sentido?: 'ambos' }[];
  servicos: { id: string; nome: string; tipo: string; usadoPor: string[] }[];
  rotas: { metodo: string; caminho: string; parte: string }[];
  agentes: {
    nome: string;
    provedor: string;
    modelo: string | null;
    framework: string | null;
    ferramentas: string[];
  }[];
  paginas: { caminho: string; nome: string }[];
  funcionalidades: {
    nome: string;
    oQueFaz: string;
    paraQueServe: string;
    comoUsar: string[];
    cena: string | null;
  }[];
  cenas: {
    id: string;
    titulo: string;
    resumo: string;
    participantes: SceneActor[];
    passos: string[];
  }[];
  instrucoesRoteiro: string;
}

const side = (text: BilingualText | null | undefined, lang: Lang): string =>
  typeof text?.[lang] === 'string' ? text[lang] : '';

function displayName(c: ModelComponent, lang: Lang): string {
  const label = side(c.label, lang);
  return label !== '' ? label : c.name;
}

const mcpParagraph = (project: string) =>
  '\n\nVocê está ligado ao app do Brindlecote pelo MCP. Em vez de responder com o bloco, envie o ' +
  `arquivo brindlecote.json completo com a ferramenta propor_roteiro (projeto: "${project}"). ` +
  'Ela devolve o que o estúdio apontou: corrija e envie de novo até passar. Quando passar, o ' +
  'roteiro entra na apresentação sozinho (se a pessoa ligou "Aplicar sozinho") ou espera ela ' +
  'aplicar no app.';

/** The script prompt for an assistant connected through the integration. */
function scriptInstructions(model: ProjectModel, project: string): string {
  let prompt = scriptPrompt(model);
  if (model.repo.owner === localOwner) {
    // A local folder has no address on the code host; the prompt must not invent one.
    prompt = prompt.replace(`, em ${githubWebUrl}/${project}`, ', uma pasta deste computador');
  }
  return prompt + mcpParagraph(project);
}

/** The project as an assistant sees it, every text in `lang`. No side effects. */
export function mcpSnapshot(model: ProjectModel, lang: Lang): McpSnapshot {
  const project = projectName(model.repo);
  const byId = new Map(model.components.map((c) => [c.id, c]));
  const nameOf = (id: string) => {
    const c = byId.get(id);
    return c ? displayName(c, lang) : id;
  };

  const pairs = new Set<string>();
  const pairKey = (from: string, to: string) => JSON.stringify([from, to]);
  const all = new Set(model.dependencies.map((d) => pairKey(d.from, d.to)));
  const ligacoes: McpSnapshot['ligacoes'] = [];
  for (const d of model.dependencies) {
    if (pairs.has(pairKey(d.from, d.to))) continue;
    pairs.add(pairKey(d.from, d.to));
    const both = all.has(pairKey(d.to, d.from));
    if (both) pairs.add(pairKey(d.to, d.from));
    ligacoes.push({
      de: nameOf(d.from),
      para: nameOf(d.to),
      ...(both ? { sentido: 'ambos' } : {}),
    });
  }

  const externalNames = new Map(model.externals.map((e) => [e.id, externalName(e)[lang]]));
  const flows = model.flows;
  return {
    projeto: project,
    lidoEm: model.generatedAt,
    resumo: side(model.summary, lang),
    linguagens: model.stats.languages.map((l) => l.name),
    partes: model.components.map((c) => ({
      id: c.id,
      nome: displayName(c, lang),
      pasta: c.path,
      camada: c.layer,
      arquivos: c.files,
      tecnologias: [...c.tech],
      oQueFaz: side(c.summary, lang),
    })),
    ligacoes,
    servicos: model.externals.map((e) => ({
      id: e.id,
      nome: externalName(e)[lang],
      tipo: e.kind,
      usadoPor: e.usedBy.map(nameOf),
    })),
    rotas: model.endpoints.map((e) => ({
      metodo: e.method,
      caminho: e.path,
      parte: nameOf(e.component),
    })),
    agentes: model.agents.map((a) => ({
      nome: a.name,
      provedor: a.provider,
      modelo: a.model,
      framework: a.framework,
      ferramentas: a.tools.map((t) => t.name),
    })),
    paginas: (model.pages ?? []).map((p) => ({ caminho: p.path, nome: p.name })),
    funcionalidades: (model.guides ?? []).map((g) => ({
      nome: side(g.name, lang),
      oQueFaz: side(g.does, lang),
      paraQueServe: side(g.why, lang),
      comoUsar: g.use.map((u) => side(u, lang)),
      cena: g.scene ? side(flows.find((f) => f.id === g.scene)?.title, lang) : null,
    })),
    cenas: flows.map((f) => {
      const actorName = new Map(f.actors.map((a) => [a.id, side(a.name, lang)]));
      return {
        id: f.id,
        titulo: side(f.title, lang),
        resumo: side(f.summary, lang),
        participantes: f.actors.map((a) => {
          const out: SceneActor = { nome: side(a.name, lang), papel: a.kind };
          if (a.component) {
            const c = byId.get(a.component);
            if (c) out.parte = displayName(c, lang);
          } else if (a.external) {
            const name = externalNames.get(a.external);
            if (name !== undefined) out.parte = name;
          } else {
            out.parte = null;
          }
          return out;
        }),
        passos: f.steps.map(
          (s) =>
            `${actorName.get(s.from) ?? s.from} → ${actorName.get(s.to) ?? s.to}: ${side(s.text, lang)}`,
        ),
      };
    }),
    instrucoesRoteiro: scriptInstructions(model, project),
  };
}

/** Publishes the project for assistants: true when written, false when off or on any failure. */
export async function publishToMcp(model: ProjectModel, lang: Lang): Promise<boolean> {
  try {
    const snapshot = mcpSnapshot(model, lang);
    return (await invoke('mcp_publish', { name: snapshot.projeto, snapshot })) === true;
  } catch {
    return false;
  }
}
