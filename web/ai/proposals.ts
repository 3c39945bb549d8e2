// The studio's verdict on the scripts an assistant proposes: each new proposal is read with the
// same script reader as an imported script, the verdict goes back through the exchange folder,
// and a sound script is applied at once when the person allowed it ("Aplicar sozinho").
import type { ScriptProblem } from '../analysis/model';
import { readScript, type ScriptReading } from '../analysis/script/script';
import { invoke, type Call } from '../shell/bridge';
import { sessionCache } from '../studio/session-cache';
import { localCacheName, localFolder, localOwner } from '../studio/sources/local';
import { aiTexts } from './texts';
import { readStored, removeStored, writeStored } from '../shell/storage';
import type { Lang } from '../analysis/bilingual';

export const APPLIED_EVENT = 'brindlecote:roteiro-aplicado';
const AUTO_APPLY_KEY = 'mcp:aplicar-sozinho';

export interface Proposta {
  id: string;
  projeto: string;
  roteiro: string;
  criadoEm?: number;
  situacao: string;
  problemas?: string[] | null;
  mensagem?: string | null;
}

export type VerdictStatus = 'valido' | 'problemas' | 'aplicado' | 'descartado';

export interface Verdict {
  situacao: 'valido' | 'problemas';
  problemas: string[];
  mensagem: string | null;
}

export function autoApply(): boolean {
  return readStored(AUTO_APPLY_KEY) === '1';
}

/** A refused storage leaves the setting as it was. */
export function setAutoApply(on: boolean): void {
  if (on) writeStored(AUTO_APPLY_KEY, '1');
  else removeStored(AUTO_APPLY_KEY);
}

function problemLine(p: ScriptProblem, lang: Lang): string {
  return `${p.where ? `${p.where}: ` : ''}${p.message[lang]}${p.detail ? ` (${p.detail})` : ''}`;
}

const correction = {
  pt: 'Corrija esses pontos sem mudar o resto e envie o arquivo completo de novo com propor_roteiro.',
  en: 'Fix these points without changing the rest and send the complete file again with propor_roteiro.',
};

/** The studio's check of a proposed script. The files it cites are checked when it is applied. */
export function checkProposedScript(text: string, lang: Lang): Verdict {
  return verdictOf(readScript(text, null), lang);
}

/** The verdict on a script reading. */
export function verdictOf(
  reading: Pick<ScriptReading, 'script' | 'problems'>,
  lang: Lang,
): Verdict {
  const errors = reading.problems.filter((p) => p.level === 'error');
  if (!reading.script || errors.length > 0) {
    const shown = errors.length > 0 ? errors : reading.problems;
    return {
      situacao: 'problemas',
      problemas: shown.map((p) => problemLine(p, lang)),
      mensagem: correction[lang],
    };
  }
  return {
    situacao: 'valido',
    problemas: reading.problems.map((p) => problemLine(p, lang)),
    mensagem: null,
  };
}

/** The owner and repository a proposal's project names. */
export function proposalTarget(projeto: string): { owner: string; name: string } {
  const slash = projeto.indexOf('/');
  if (slash > 0) return { owner: projeto.slice(0, slash), name: projeto.slice(slash + 1) };
  return { owner: localOwner, name: projeto };
}

/** Makes the script the project's imported one, so its next reading uses it, and says so. */
export function applyProposal(proposal: Pick<Proposta, 'projeto' | 'roteiro'>): void {
  const target = proposalTarget(proposal.projeto);
  const folder = target.owner === localOwner ? localFolder(target.name) : null;
  const { owner } = target;
  const name = folder ? localCacheName(folder) : target.name;
  sessionCache.saveAuthored(owner, name, proposal.roteiro);
  sessionCache.forgetModel(owner, name);
  window.dispatchEvent(
    new CustomEvent(APPLIED_EVENT, {
      detail: { projeto: proposal.projeto, roteiro: proposal.roteiro },
    }),
  );
}

function isProposal(value: unknown): value is Proposta {
  if (typeof value !== 'object' || value === null) return false;
  const p = value as Record<string, unknown>;
  return (
    typeof p.id === 'string' &&
    typeof p.projeto === 'string' &&
    typeof p.roteiro === 'string' &&
    typeof p.situacao === 'string'
  );
}

/** The open proposals; an empty list when they cannot be listed. */
export async function listProposals(call: Call = invoke): Promise<Proposta[]> {
  try {
    const list = await call('mcp_proposals');
    return Array.isArray(list) ? list.filter(isProposal) : [];
  } catch {
    return [];
  }
}

/** Writes a verdict; true when it was written. */
export async function answerProposal(
  proposal: Pick<Proposta, 'projeto' | 'id'>,
  situacao: VerdictStatus,
  problemas: string[] | null = null,
  mensagem: string | null = null,
  call: Call = invoke,
): Promise<boolean> {
  try {
    await call('mcp_proposal_set', {
      projeto: proposal.projeto,
      id: proposal.id,
      situacao,
      problemas,
      mensagem,
    });
    return true;
  } catch {
    return false;
  }
}

/**
 * What a watcher remembers between passes: the proposals it applied by itself whose verdict is
 * not written yet. Such a proposal is not applied again; only its verdict is retried, and the
 * person is told once that it did not reach the assistant.
 */
export interface WatcherMemory {
  applied: Map<string, string[]>;
}

export const newWatcherMemory = (): WatcherMemory => ({ applied: new Map() });

const memoryKey = (p: Pick<Proposta, 'projeto' | 'id'>) => JSON.stringify([p.projeto, p.id]);

/** One look at the open proposals: a verdict for each new one. Never rejects. */
export async function checkPass(
  lang: Lang,
  memory: WatcherMemory,
  tell: (text: string) => void,
  call: Call = invoke,
): Promise<void> {
  const list = await listProposals(call);
  const open = new Set(list.map(memoryKey));
  for (const key of memory.applied.keys()) if (!open.has(key)) memory.applied.delete(key);
  for (const proposal of list) {
    if (proposal.situacao !== 'pendente') continue;
    const key = memoryKey(proposal);
    const applied = memory.applied.get(key);
    if (applied) {
      if (await answerProposal(proposal, 'aplicado', applied, null, call)) {
        memory.applied.delete(key);
      }
      continue;
    }
    const verdict = checkProposedScript(proposal.roteiro, lang);
    if (verdict.situacao === 'valido' && autoApply()) {
      applyProposal(proposal);
      if (!(await answerProposal(proposal, 'aplicado', verdict.problemas, null, call))) {
        memory.applied.set(key, verdict.problemas);
        tell(aiTexts.verdictUnsent[lang]);
      }
      continue;
    }
    await answerProposal(proposal, verdict.situacao, verdict.problemas, verdict.mensagem, call);
  }
}
