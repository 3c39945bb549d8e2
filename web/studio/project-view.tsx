// The studio's page for one open source (a repository, a local folder or a presentation file):
// it reads the source into a project model, keeps the model, the edits and an imported script
// in the session cache, shows the tabs, offers the save menu, and registers the controller
// through which the AI action runner reads and drives the studio. Each tab's screen comes from
// the tab registry; a tab whose screen is not built shows the plain "not built yet" panel.
import { Component, Suspense, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ProjectModel } from '../analysis/model';
import { presentationFlows } from '../analysis/story/intro';
import { mergeScript, readScript } from '../analysis/script/script';
import { localOwner, projectName, type FolderInfo } from './sources/local';
import { ProposalBanner } from '../ai/proposal-watcher';
import { isDesktop } from '../shell/bridge';
import { HelpButton } from '../shell/help-button';
import {
  NotBuiltPanel,
  type PublishedOrigin,
  type PublishFields,
  type StudioSlots,
} from '../shell/neighbours';
import {
  registerStudioController,
  studioController,
  studioTabs,
  type StudioController,
  type StudioTab,
} from './controllers';
import {
  actorKey,
  applyEdits,
  overrideText,
  type Naming,
  type StudioEdits,
} from '../analysis/edits';
import { runExport, type ExportView } from './export-controller';
import { useMenu } from './menu';
import { buildPresentation, presentationFileName, type PresentationFile } from './presentation';
import { saveBlob, saveJson } from '../exports/save-file';
import type { Churn, CommitDetail } from './records';
import { ScriptEditor } from './script/script-editor';
import { ScriptPanel } from './script/script-panel';
import { scriptPrompt } from './script/script-prompt';
import { scriptTexts } from './script/script-texts';
import { hasScriptError, ScriptProblems } from './script/script-problems';
import { sessionCache } from './session-cache';
import { loadCallToAction } from './share-kit';
import { studioNeighbours, tabScreens } from './tab-registry';
import type { ExportRequest, ShortVideoRequest } from '../exports/requests';
import { errorText, folderReadFailed, studioTexts } from './texts';
import type { Lang } from '../analysis/bilingual';

/** What a project view shows: a repository, a local folder or a presentation file. */
export type StudioSource =
  | { kind: 'repo'; owner: string; repo: string }
  | { kind: 'local'; folder: FolderInfo }
  | { kind: 'file'; file: PresentationFile; origin?: PublishedOrigin };

export type { PublishedOrigin };

export function sourceNames(source: StudioSource): { owner: string; name: string } {
  if (source.kind === 'repo') return { owner: source.owner, name: source.repo };
  if (source.kind === 'local') return { owner: localOwner, name: source.folder.name };
  return { owner: source.file.model.repo.owner, name: source.file.model.repo.name };
}

/** The company's project id of a repository reference. */
export function companyProjectId(repo: { owner: string; name: string }): string {
  if (repo.owner === localOwner) return `pasta/${repo.name.trim()}`;
  return `${repo.owner}/${repo.name}`.toLowerCase();
}

type Reading =
  | { state: 'idle' }
  | { state: 'running'; stage: string; done?: number; total?: number }
  | { state: 'failed'; code: string };

const stageOrder = ['tree', 'files', 'graph', 'flows'];

/** The progress of a reading over its four stages, 0 to 100. */
export function readingProgress(stage: string, done?: number, total?: number): number {
  const index = Math.max(0, stageOrder.indexOf(stage));
  const fraction = stage === 'files' && total ? (done ?? 0) / total : 0;
  return Math.round(((index + fraction) / 4) * 100);
}

function initialTab(): StudioTab {
  const asked = new URLSearchParams(location.search).get('tab');
  return studioTabs.includes(asked as StudioTab) ? (asked as StudioTab) : 'present';
}

const tabLabels: Record<StudioTab, keyof typeof studioTexts> = {
  present: 'tabPresent',
  features: 'tabFeatures',
  commits: 'tabCommits',
  map: 'tabMap',
};

const stageLabels: Record<string, keyof typeof studioTexts> = {
  tree: 'stageTree',
  files: 'stageFiles',
  graph: 'stageGraph',
  flows: 'stageFlows',
};

function codeOf(error: unknown): string {
  if (
    typeof error === 'object' &&
    error !== null &&
    typeof (error as { code?: unknown }).code === 'string'
  ) {
    return (error as { code: string }).code;
  }
  return 'unavailable';
}

/** One tab's screen fails alone: the others and the studio go on. */
class TabBoundary extends Component<{ lang: Lang; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    if (this.state.failed) {
      return (
        <div className="bc-card bc-tab-failed" role="alert">
          {studioTexts.tabFailed[this.props.lang]}
        </div>
      );
    }
    return this.props.children;
  }
}

export function ProjectView({
  source,
  lang,
  slots,
}: {
  source: StudioSource;
  lang: Lang;
  slots: StudioSlots;
}) {
  const { owner, name } = sourceNames(source);
  const project = projectName({ owner, name });
  const readable = source.kind !== 'file';
  const hasHistory =
    source.kind === 'repo' || (source.kind === 'local' && source.folder.branch !== null);
  const editable = !(source.kind === 'file' && source.origin && !slots.canPublish);
  const desktop = isDesktop();

  const [model, setModel] = useState<ProjectModel | null>(() =>
    source.kind === 'file' ? source.file.model : sessionCache.model(owner, name),
  );
  const [edits, setEditsState] = useState<StudioEdits>(() =>
    source.kind === 'file' ? source.file.edits : sessionCache.edits(owner, name),
  );
  const [authored, setAuthored] = useState<string | null>(() =>
    readable ? sessionCache.authored(owner, name) : null,
  );
  const [showingAutomatic, setShowingAutomatic] = useState(false);
  const [reading, setReading] = useState<Reading>({ state: 'idle' });
  const [chosenTab, setTab] = useState<StudioTab>(initialTab);
  const [startScene, setStartScene] = useState<string | null>(null);
  const [startCounter, setStartCounter] = useState(0);
  const [scene, setScene] = useState<string | null>(null);
  const [shortRequest, setShortRequest] = useState<ShortVideoRequest | null>(null);
  const [heldCommits, setHeldCommits] = useState<CommitDetail[]>(() =>
    source.kind === 'file' ? source.file.commits : [],
  );
  const [selectedCommit, setSelectedCommit] = useState<string | null>(null);
  const [churn, setChurn] = useState<Churn | null>(null);
  const [churnLoading, setChurnLoading] = useState(false);
  const [repoInfo, setRepoInfo] = useState<{ private: boolean; defaultBranch: string } | null>(
    null,
  );
  const [repoFailed, setRepoFailed] = useState<string | null>(null);
  const [editing, setEditing] = useState(false);
  const abort = useRef<AbortController | null>(null);

  useEffect(() => () => abort.current?.abort(), []);

  const setEdits = (next: StudioEdits) => {
    setEditsState(next);
    if (readable) sessionCache.saveEdits(owner, name, next);
  };

  /** Reads the source again; the answer says how it ended, for the AI's controller. */
  const analyze = async (script: string | null = authored): Promise<string | null> => {
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    setReading({ state: 'running', stage: 'tree' });
    const onProgress = (p: { stage: string; done?: number; total?: number }) => {
      if (!controller.signal.aborted) setReading({ state: 'running', ...p });
    };
    try {
      let next: ProjectModel;
      if (source.kind === 'local') {
        const { analyzeFolder } = await import('./sources/local');
        next = await analyzeFolder(source.folder, onProgress, script ?? undefined);
      } else if (source.kind === 'repo' && studioNeighbours.repoReader) {
        next = await studioNeighbours.repoReader.architecture(
          source.owner,
          source.repo,
          undefined,
          onProgress,
          controller.signal,
          script ?? undefined,
        );
      } else {
        throw Object.assign(new Error('unavailable'), { code: 'unavailable' });
      }
      if (controller.signal.aborted) return 'aborted';
      setShowingAutomatic(false);
      setModel(next);
      sessionCache.saveModel(next);
      const keep = script !== null && !hasScriptError(next);
      setAuthored(keep ? script : null);
      sessionCache.saveAuthored(owner, name, keep ? script : null);
      setReading({ state: 'idle' });
      return null;
    } catch (error) {
      if (controller.signal.aborted) return 'aborted';
      const code = codeOf(error);
      setReading({ state: 'failed', code });
      return code;
    }
  };

  const shownModel = useMemo(() => {
    if (!model) return null;
    if (showingAutomatic && model.automatic) return { ...model, flows: model.automatic };
    return model;
  }, [model, showingAutomatic]);

  const labelledModel = useMemo(() => {
    if (!model) return null;
    return {
      ...model,
      components: model.components.map((c) => {
        const override = edits.actors[c.id];
        const pt = overrideText(override, 'pt');
        const en = overrideText(override, 'en');
        if (pt === null && en === null) return c;
        const old = c.label ?? { pt: c.name, en: c.name };
        return { ...c, label: { pt: pt ?? old.pt, en: en ?? old.en } };
      }),
    };
  }, [model, edits.actors]);

  const mapModel = useMemo(() => {
    if (!labelledModel) return null;
    if ((edits.naming?.parts ?? 'plain') !== 'plain') return labelledModel;
    return {
      ...labelledModel,
      components: labelledModel.components.map((c) => ({
        ...c,
        name: (c.label ?? { pt: c.name, en: c.name })[lang],
      })),
    };
  }, [labelledModel, edits.naming, lang]);

  const editedFlows = useMemo(
    () => (shownModel ? applyEdits(shownModel.flows, edits) : []),
    [shownModel, edits],
  );
  const scenes = useMemo(() => (shownModel ? presentationFlows(shownModel) : []), [shownModel]);
  const anySceneVisible = scenes.some((f) => !edits.hidden.includes(f.id));
  const guides = shownModel?.guides ?? [];
  const requirementCount = shownModel?.requirements?.items.length ?? 0;

  const tabs = useMemo(() => {
    const out: StudioTab[] = ['present'];
    if (guides.length > 0 || requirementCount > 0) out.push('features');
    if (!(source.kind === 'local' && !hasHistory)) out.push('commits');
    out.push('map');
    return out;
  }, [guides.length, requirementCount, source.kind, hasHistory]);

  // The features tab goes away when a reading yields neither guides nor requirements.
  const tab =
    chosenTab === 'features' && model && !tabs.includes('features') ? 'present' : chosenTab;

  const navigate = (next: StudioTab, sceneId?: string) => {
    setStartScene(sceneId ?? null);
    setStartCounter((n) => n + 1);
    setTab(next);
    const url = new URL(location.href);
    url.searchParams.set('tab', next);
    url.searchParams.delete('login');
    history.replaceState(history.state, '', url);
  };

  // Repository information: the privacy badge and the default branch.
  useEffect(() => {
    if (source.kind !== 'repo' || !studioNeighbours.repoReader) return;
    const controller = new AbortController();
    studioNeighbours.repoReader
      .repo(source.owner, source.repo, controller.signal)
      .then(setRepoInfo, (error: unknown) => {
        if (!controller.signal.aborted) setRepoFailed(codeOf(error));
      });
    return () => controller.abort();
  }, [source]);

  // Every model read from a readable source goes to the AI integration.
  useEffect(() => {
    if (!desktop || !readable || !model || !studioNeighbours.publishToMcp) return;
    void studioNeighbours.publishToMcp(model, lang).catch(() => {});
  }, [desktop, readable, model, lang]);

  const savePresentation = (anonymize: boolean) =>
    model
      ? saveJson(
          presentationFileName(model.repo.name),
          buildPresentation(model, edits, heldCommits, anonymize ? { lang } : null),
        )
      : Promise.resolve('failed' as const);

  const importScript = (text: string) => {
    if (readable) {
      void analyze(text);
      return;
    }
    if (!model) return;
    setModel(mergeScript(model, readScript(text, null), 'import'));
    setShowingAutomatic(false);
  };

  const loadChurn = (() => {
    if (source.kind === 'file') return () => navigate('commits');
    if (!hasHistory) return null;
    return () => {
      setChurnLoading(true);
      const read =
        source.kind === 'local'
          ? import('./sources/local-git').then(({ localGit }) =>
              localGit.churn(source.folder.name, 30),
            )
          : studioNeighbours.repoReader
            ? studioNeighbours.repoReader.churn(owner, name, 30)
            : Promise.reject(new Error('unavailable'));
      read.then(setChurn, () => {}).finally(() => setChurnLoading(false));
    };
  })();

  // The controller, registered after every render so it always describes this render.
  const exportView = (): ExportView => ({
    model: shownModel,
    reading: reading.state === 'running',
    project,
    lang,
    isCurrent: () => studioController()?.project === project,
    presentationScenes: scenes,
    editedFlows,
    hidden: edits.hidden,
    guides,
    callToAction: () => loadCallToAction(project),
    savePresentation: () =>
      shownModel
        ? saveJson(presentationFileName(name), buildPresentation(shownModel, edits, heldCommits))
        : Promise.resolve('failed'),
    canRecordVideo: studioNeighbours.canRecordVideo,
    playerBuilt: tabScreens.present !== null,
    social: studioNeighbours.social,
    saveBlob: (fileName, blob) => saveBlob(fileName, blob),
    writeClipboard: (text) => navigator.clipboard.writeText(text),
    navigate,
    setShortRequest,
    dispatch: (request: ExportRequest) =>
      window.dispatchEvent(new CustomEvent('brindlecote:export', { detail: request })),
    reportError: (text) =>
      window.dispatchEvent(new CustomEvent('brindlecote:action-error', { detail: text })),
  });
  const current = (): StudioController => ({
    project,
    lang,
    model: shownModel,
    flows: shownModel ? presentationFlows(shownModel) : [],
    tab,
    tabs,
    scene: tab === 'present' ? scene : null,
    analyzing: reading.state === 'running',
    readable,
    edits,
    navigate,
    analyze: () => analyze(),
    setEdits,
    export: (format, feature, allowed) => runExport(exportView(), format, feature, allowed),
  });
  useEffect(() => registerStudioController(current));

  const t = studioTexts;
  if (repoFailed) {
    return (
      <div className="bc-card bc-view-error" role="alert">
        <span aria-hidden="true">🔎 </span>
        {errorText(repoFailed, lang)}
      </div>
    );
  }

  const running = reading.state === 'running' ? reading : null;
  const failedCode = reading.state === 'failed' ? reading.code : null;
  const authoredError = hasScriptError(shownModel);

  return (
    <div className="bc-project" data-project-view={source.kind}>
      <div className="bc-project-bar">
        <div role="tablist" aria-label={t.studio[lang]} className="bc-tabs">
          {tabs.map((id) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={tab === id}
              className={`bc-tab${tab === id ? ' bc-tab-current' : ''}`}
              onClick={() => navigate(id)}
            >
              {t[tabLabels[id]][lang]}
            </button>
          ))}
        </div>
        {repoInfo?.private ? (
          <span className="bc-badge">
            <span aria-hidden="true">🔒 </span>
            {t.private[lang]}
          </span>
        ) : null}
        <div className="bc-project-actions">
          {model && !running && model.generatedAt ? (
            <span className="bc-read-at">
              {t.analyzedAt[lang]}
              {formatReadAt(model.generatedAt, lang)}
            </span>
          ) : null}
          {readable ? (
            <button
              type="button"
              className="bc-button"
              disabled={running !== null}
              onClick={() => void analyze()}
            >
              <span aria-hidden="true">↻ </span>
              {t.reanalyze[lang]}
            </button>
          ) : null}
          {shownModel && editable && !running ? (
            <ScriptPanel
              model={shownModel}
              flows={editedFlows}
              lang={lang}
              showingAutomatic={showingAutomatic}
              onShowAutomatic={setShowingAutomatic}
              onImport={importScript}
              onRemoveImport={readable && authored !== null ? () => void analyze(null) : null}
            />
          ) : null}
          {model ? (
            <SaveMenu
              lang={lang}
              tab={tab}
              anySceneVisible={anySceneVisible}
              held={heldCommits.length > 0}
              playerBuilt={tabScreens.present !== null}
              save={savePresentation}
              slots={slots}
              publish={{
                file: () => buildPresentation(model, edits, heldCommits),
                projectId:
                  source.kind === 'file' && source.origin
                    ? source.origin.projeto
                    : companyProjectId(model.repo),
                origin: source.kind === 'file' ? (source.origin ?? null) : null,
              }}
            />
          ) : null}
        </div>
      </div>
      {desktop && readable ? (
        <ProposalBanner project={project} lang={lang} onApply={importScript} />
      ) : null}
      {shownModel && !showingAutomatic && !running && (tab === 'present' || authoredError) ? (
        <ScriptProblems model={shownModel} lang={lang} />
      ) : null}
      <main className="bc-project-main">
        {running ? (
          <ProgressCard
            lang={lang}
            stage={running.stage}
            done={running.done}
            total={running.total}
          />
        ) : !model || !shownModel ? (
          <div className="bc-card bc-read-prompt">
            <div className="bc-big-icon" aria-hidden="true">
              🏗️
            </div>
            <h2>{source.kind === 'local' ? t.analyzeTitleFolder[lang] : t.analyzeTitle[lang]}</h2>
            <p className="bc-lead">
              {source.kind === 'local' ? t.analyzeLeadFolder[lang] : t.analyzeLead[lang]}{' '}
              <HelpButton topic="ler-projeto" lang={lang} />
            </p>
            {failedCode ? (
              <p className="bc-error" role="alert">
                {source.kind === 'local' ? folderReadFailed[lang] : errorText(failedCode, lang)}
              </p>
            ) : null}
            {readable ? (
              <button
                type="button"
                className="bc-button bc-button-primary"
                onClick={() => void analyze()}
              >
                {failedCode
                  ? t.retry[lang]
                  : source.kind === 'local'
                    ? t.analyzeFolder[lang]
                    : t.analyze[lang]}
              </button>
            ) : null}
          </div>
        ) : (
          <TabBoundary key={`${tab}:${model.generatedAt}`} lang={lang}>
            <Suspense fallback={null}>
              {renderTab({
                tab,
                lang,
                shownModel,
                labelledModel: labelledModel as ProjectModel,
                mapModel: mapModel as ProjectModel,
                edits,
                setEdits,
                editable,
                startScene,
                startCounter,
                shortRequest,
                setShortRequest,
                setScene,
                editedFlows,
                project,
                navigate,
                owner,
                name,
                defaultBranch: repoInfo?.defaultBranch ?? model.repo.branch,
                hasHistory,
                held: source.kind === 'file' ? heldCommits : null,
                heldCount: heldCommits.length,
                setHeldCommits,
                setSelectedCommit,
                selectedCommit,
                selectedDetail: heldCommits.find((h) => h.sha === selectedCommit) ?? null,
                churn,
                setChurn,
                loadChurn,
                churnLoading,
                local: source.kind === 'local',
                openEditor: () => setEditing(true),
              })}
            </Suspense>
          </TabBoundary>
        )}
      </main>
      {editing && shownModel ? (
        <ScriptEditor
          flows={scenes}
          edits={edits}
          onChange={setEdits}
          lang={lang}
          onClose={() => setEditing(false)}
          keyOf={actorKey}
          prompt={scriptPrompt(shownModel)}
        />
      ) : null}
    </div>
  );
}

function formatReadAt(iso: string, lang: Lang): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', {
    dateStyle: 'medium',
    timeStyle: 'short',
  }).format(date);
}

function ProgressCard({
  lang,
  stage,
  done,
  total,
}: {
  lang: Lang;
  stage: string;
  done?: number;
  total?: number;
}) {
  const value = readingProgress(stage, done, total);
  const label = studioTexts[stageLabels[stage] ?? 'stageTree'][lang];
  const count = stage === 'files' && total ? ` ${done ?? 0}/${total}` : '';
  return (
    <div className="bc-card bc-progress" data-reading={stage}>
      <div className="bc-big-icon bc-bounce" aria-hidden="true">
        🏗️
      </div>
      <p role="status">
        {label}
        {count}
      </p>
      <div
        className="bc-progress-track"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={value}
      >
        <div className="bc-progress-fill" style={{ width: `${value === 0 ? 0.5 : value}%` }} />
      </div>
    </div>
  );
}

interface TabContext {
  tab: StudioTab;
  lang: Lang;
  shownModel: ProjectModel;
  labelledModel: ProjectModel;
  mapModel: ProjectModel;
  edits: StudioEdits;
  setEdits: (edits: StudioEdits) => void;
  editable: boolean;
  startScene: string | null;
  startCounter: number;
  shortRequest: ShortVideoRequest | null;
  setShortRequest: (request: ShortVideoRequest | null) => void;
  setScene: (scene: string | null) => void;
  editedFlows: ReturnType<typeof applyEdits>;
  project: string;
  navigate: (tab: StudioTab, scene?: string) => void;
  owner: string;
  name: string;
  defaultBranch: string;
  hasHistory: boolean;
  held: CommitDetail[] | null;
  heldCount: number;
  setHeldCommits: (commits: CommitDetail[]) => void;
  setSelectedCommit: (sha: string | null) => void;
  selectedCommit: string | null;
  selectedDetail: CommitDetail | null;
  churn: Churn | null;
  setChurn: (churn: Churn | null) => void;
  loadChurn: (() => void) | null;
  churnLoading: boolean;
  local: boolean;
  openEditor: () => void;
}

function notBuilt(lang: Lang) {
  return (
    <div className="bc-card bc-tab-placeholder">
      <NotBuiltPanel text={studioTexts.tabNotBuilt[lang]} />
    </div>
  );
}

function renderTab(c: TabContext): ReactNode {
  const { lang } = c;
  if (c.tab === 'present') {
    const Present = tabScreens.present;
    if (!Present) {
      return (
        <div className="bc-card bc-tab-placeholder">
          <NotBuiltPanel text={studioTexts.tabNotBuilt[lang]} />
          {c.editable ? (
            <button type="button" className="bc-button" data-open-editor="" onClick={c.openEditor}>
              <span aria-hidden="true">✏️ </span>
              {scriptTexts.editorTitle[lang]}
            </button>
          ) : null}
        </div>
      );
    }
    return (
      <Present
        lang={lang}
        model={c.shownModel}
        edits={c.edits}
        setEdits={c.setEdits}
        startScene={c.startScene}
        startCounter={c.startCounter}
        shortRequest={c.shortRequest}
        onScene={c.setScene}
        editable={c.editable}
      />
    );
  }
  if (c.tab === 'features') {
    const Features = tabScreens.features;
    if (!Features) return notBuilt(lang);
    return (
      <Features
        lang={lang}
        requirements={c.shownModel.requirements}
        model={c.shownModel}
        guides={c.shownModel.guides ?? []}
        flows={c.editedFlows}
        project={c.project}
        play={(scene) => c.navigate('present', scene)}
        short={(scene, kit) => {
          c.navigate('present', scene);
          c.setShortRequest({ scene, kit, done: () => c.setShortRequest(null) });
        }}
      />
    );
  }
  if (c.tab === 'map') {
    const MapTab = tabScreens.map;
    if (!MapTab) return notBuilt(lang);
    return (
      <div className="bc-scroll">
        <MapTab
          lang={lang}
          model={c.mapModel}
          churn={c.churn}
          churnAction={c.loadChurn}
          churnLoading={c.churnLoading}
          selectedCommit={c.selectedCommit}
          commit={c.selectedDetail}
        />
      </div>
    );
  }
  if (!c.hasHistory && c.heldCount === 0) {
    return (
      <div className="bc-card bc-commits-note">
        {c.local ? studioTexts.localCommits[lang] : studioTexts.offline[lang]}
      </div>
    );
  }
  const Commits = tabScreens.commits;
  if (!Commits) return notBuilt(lang);
  return (
    <Commits
      lang={lang}
      owner={c.owner}
      repo={c.name}
      defaultBranch={c.defaultBranch}
      model={c.labelledModel}
      naming={c.edits.naming}
      setNaming={(naming: Naming) => c.setEdits({ ...c.edits, naming })}
      preloaded={c.held}
      onSelect={c.setSelectedCommit}
      onChurn={c.setChurn}
      onCommits={c.setHeldCommits}
    />
  );
}

function SaveMenu({
  lang,
  tab,
  anySceneVisible,
  held,
  playerBuilt,
  save,
  slots,
  publish,
}: {
  lang: Lang;
  tab: StudioTab;
  anySceneVisible: boolean;
  held: boolean;
  playerBuilt: boolean;
  save: (anonymize: boolean) => Promise<unknown>;
  slots: StudioSlots;
  publish: PublishFields;
}) {
  const { details, summary, close, onToggle } = useMenu();
  const t = studioTexts;
  const send = (kind: ExportRequest['kind']) => {
    close();
    window.dispatchEvent(
      new CustomEvent('brindlecote:export', { detail: { kind } satisfies ExportRequest }),
    );
  };
  const saveFile = (anonymize: boolean) => {
    close();
    void save(anonymize);
  };
  return (
    <details ref={details} className="bc-menu-root" onToggle={onToggle}>
      <summary ref={summary} className="bc-button bc-button-primary" title={t.saveHint[lang]}>
        <span aria-hidden="true">⬇ </span>
        {t.save[lang]}
      </summary>
      <div className="bc-dropdown" role="group" aria-label={t.save[lang]}>
        <HelpButton topic="exportar" lang={lang} />
        {tab === 'present' && playerBuilt ? (
          <>
            <button
              type="button"
              className="bc-menu-item"
              disabled={!anySceneVisible}
              onClick={() => send('deck')}
            >
              {t.saveDeck[lang]}
            </button>
            {studioNeighbours.canRecordVideo() ? (
              <button
                type="button"
                className="bc-menu-item"
                disabled={!anySceneVisible}
                onClick={() => send('video')}
              >
                {t.saveVideo[lang]}
              </button>
            ) : null}
            {!anySceneVisible ? <p className="bc-note">{t.noVisibleScene[lang]}</p> : null}
          </>
        ) : null}
        {held ? (
          <>
            <p className="bc-note">{t.saveNames[lang]}</p>
            <button type="button" className="bc-menu-item" onClick={() => saveFile(false)}>
              {t.saveWithNames[lang]}
            </button>
            <button type="button" className="bc-menu-item" onClick={() => saveFile(true)}>
              {t.saveWithoutNames[lang]}
            </button>
          </>
        ) : (
          <button
            type="button"
            className="bc-menu-item"
            data-save-json=""
            onClick={() => saveFile(false)}
          >
            {t.saveJson[lang]}
          </button>
        )}
        <p className="bc-note">{t.saveJsonNote[lang]}</p>
        {slots.canPublish ? slots.publish(publish) : null}
      </div>
    </details>
  );
}
