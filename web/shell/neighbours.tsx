// The pieces of the AI integration and of company mode that the shell mounts, the studio's
// company card and publish entry among them.
import { lazy, Suspense, useState, type ReactNode } from 'react';
import type { StudioSlots } from '../company/presentations';
import type { Lang } from '../analysis/model';

export {
  companyErrorText,
  loadCompanyState,
  openCompanyDialog,
  rejectionCode,
  type CompanyState,
  type SessaoInfo,
} from '../company/api';
export { CompanyButton } from '../company/dialog';
export {
  companySlots,
  type PublishedOrigin,
  type PublishFields,
  type StudioSlots,
} from '../company/presentations';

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
