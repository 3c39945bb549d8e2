// The pieces of the AI integration that the shell mounts, and stand-ins for the company screens,
// until that module exists. They show a plain notice that the feature is not
// built yet and never invent data. The company and AI status calls are the real commands.
import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import { invoke } from './bridge';
import { Modal } from './modal';
import { shellTexts } from './shell-texts';
import type { BilingualText, Lang } from '../analysis/model';

const notBuilt = {
  company: {
    pt: 'As telas da empresa ainda não foram construídas nesta versão do app.',
    en: 'The company screens are not built yet in this version of the app.',
  },
  company_button: { pt: 'Empresa', en: 'Company' },
  internal: {
    pt: 'Algo deu errado neste computador. Tente de novo.',
    en: 'Something went wrong on this computer. Try again.',
  },
} satisfies Record<string, BilingualText>;

/** This computer's membership, as the company commands give it. */
export interface SessaoInfo {
  membro: { nome: string; papeis?: string[] };
  empresa: { id: string; nome: string };
  conectado: boolean;
  [key: string]: unknown;
}

export interface CompanyState {
  eu: SessaoInfo | null;
  removido: boolean;
  erro?: string;
}

function codeOf(reason: unknown): string | undefined {
  if (typeof reason === 'object' && reason !== null && 'codigo' in reason) {
    const code = (reason as { codigo: unknown }).codigo;
    if (typeof code === 'string') return code;
  }
  return undefined;
}

/**
 * Loads this computer's membership; never rejects. While the company commands are not part of
 * the program the dispatcher answers "Command empresa_eu not found": that is no company, not a
 * failure, so personal use goes on.
 */
export async function loadCompanyState(): Promise<CompanyState> {
  try {
    const eu = await invoke<SessaoInfo | null>('empresa_eu');
    return { eu, removido: false };
  } catch (reason) {
    if (reason === 'Command empresa_eu not found') return { eu: null, removido: false };
    const code = codeOf(reason);
    if (code === 'removido') return { eu: null, removido: true };
    return { eu: null, removido: false, erro: code ?? 'interno' };
  }
}

/** The message for a company error; the internal-error message until the company texts exist. */
export function companyErrorText(reason: unknown, lang: Lang): string {
  void reason;
  return notBuilt.internal[lang];
}

export { mcpStatus, type McpStatus } from '../ai/mcp';

export function NotBuiltPanel({ text }: { text: string }) {
  return (
    <p className="bc-not-built" role="status">
      {text}
    </p>
  );
}

export interface StudioProps {
  owner: string | null;
  repo: string | null;
  lang: Lang;
  setLang: (lang: Lang) => void;
  onGo: (address: string) => void;
  onTown: () => void;
  desktop: boolean;
  headerActions: ReactNode;
  slots: StudioSlots;
}

export interface StudioSlots {
  start: ReactNode;
  canPublish: boolean;
  publish: ReactNode;
}

/** How long the AI integration stays on after the person turns it on: one working day. */
const AI_PERIOD_MS = 8 * 60 * 60 * 1000;

// The AI pieces carry the studio's readers, so they load after the shell has started.
const AiPanelContent = lazy(() => import('../ai/panel').then((m) => ({ default: m.AiPanel })));
const LazyProposalWatcher = lazy(() =>
  import('../ai/proposal-watcher').then((m) => ({ default: m.ProposalWatcher })),
);
const LazyAiRunnerHost = lazy(() =>
  import('../ai/runner-host').then((m) => ({ default: m.AiRunnerHost })),
);

/** The bar's AI panel; turning the integration on lasts the period counted from the opening. */
export function AiPanel({ lang }: { lang: Lang; onClose: () => void }) {
  const [validUntil] = useState(() => new Date(Date.now() + AI_PERIOD_MS).toISOString());
  return (
    <Suspense fallback={null}>
      <AiPanelContent lang={lang} validUntil={validUntil} />
    </Suspense>
  );
}

export function ProposalWatcher(props: { lang: Lang }) {
  return (
    <Suspense fallback={null}>
      <LazyProposalWatcher {...props} />
    </Suspense>
  );
}

export function AiRunnerHost(props: {
  go: (address: string) => void;
  setLang: (lang: Lang) => void;
  lang: Lang;
}) {
  return (
    <Suspense fallback={null}>
      <LazyAiRunnerHost {...props} />
    </Suspense>
  );
}

export function companySlots(eu: SessaoInfo | null, lang: Lang): StudioSlots {
  const roles = eu?.membro.papeis ?? [];
  return {
    start: <NotBuiltPanel text={notBuilt.company[lang]} />,
    canPublish: roles.includes('admin') || roles.includes('dev'),
    publish: <NotBuiltPanel text={notBuilt.company[lang]} />,
  };
}

const connection = {
  on: { pt: 'Conectado ao servidor', en: 'Connected to the server' },
  off: {
    pt: 'Sem conexão com o servidor da empresa: abre só o que já foi baixado aqui.',
    en: 'No connection to the company server: only what was downloaded here opens.',
  },
} satisfies Record<string, BilingualText>;

/** The bar's company button; its dialog holds the company screens' notice for now. */
export function CompanyButton({ lang, eu }: { lang: Lang; eu: SessaoInfo | null }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const onAsk = () => setOpen(true);
    window.addEventListener('brindlecote:empresa-abrir', onAsk);
    return () => window.removeEventListener('brindlecote:empresa-abrir', onAsk);
  }, []);
  const dot = eu ? (eu.conectado ? connection.on : connection.off)[lang] : null;
  return (
    <>
      <button ref={button} type="button" className="bc-bar-button" onClick={() => setOpen(true)}>
        <span aria-hidden="true">🏢</span>
        <span>{notBuilt.company_button[lang]}</span>
        {dot ? (
          <span
            className={`bc-ai-dot ${eu?.conectado ? 'bc-ai-dot-on' : 'bc-ai-dot-off'}`}
            role="img"
            aria-label={dot}
            title={dot}
          />
        ) : null}
      </button>
      {open ? (
        <Modal
          label={notBuilt.company_button[lang]}
          closeLabel={shellTexts.close[lang]}
          opener={button}
          onClose={() => setOpen(false)}
        >
          <NotBuiltPanel text={notBuilt.company[lang]} />
        </Modal>
      ) : null}
    </>
  );
}
