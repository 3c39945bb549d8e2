// The studio's page for one open source (a repository, a local folder or a presentation file):
// it reads the source into a project model, keeps the model, the edits and an imported script
// in the session cache, shows the tabs, offers the save menu, and registers the controller
// through which the AI action runner reads and drives the studio. Each tab's screen comes from
// the tab registry; a tab whose screen is not built shows the plain "not built yet" panel.
import { Suspense, useEffect, useMemo, useState } from 'react';
import { ProposalBanner } from '../ai/proposal-watcher';
import type { Lang } from '../analysis/bilingual';
import { actorKey, applyEdits, type StudioEdits } from '../analysis/edits';
import type { ProjectModel } from '../analysis/model';
import { mergeScript, readScript } from '../analysis/script/script';
import { presentationFlows } from '../analysis/story/intro';
import type { ExportRequest, ShortVideoRequest } from '../exports/requests';
import { saveBlob, saveJson } from '../exports/save-file';
import { requirementFlow } from '../requirements/requirement-flow';
import { isDesktop } from '../shell/bridge';
import { HelpButton } from '../shell/help-button';
import type { PublishedOrigin, StudioSlots } from '../shell/neighbours';
import {
  registerStudioController,
  studioController,
  type StudioController,
  type StudioTab,
} from './controllers';
import { runExport, type ExportView } from './export-controller';
import {
  cacheNames,
  codeOf,
  companyProjectId,
  initialTab,
  labelledModelOf,
  mapModelOf,
  projectTabs,
  shownModelOf,
  shownTab,
  sourceNames,
  sourceTraits,
  type StudioSource,
} from './project-model';
import { formatReadAt, ProgressCard, SaveMenu, TabBoundary } from './project-parts';
import { renderTab } from './project-tabs';
import { buildPresentation, presentationFileName } from './presentation';
import type { Churn, CommitDetail } from './records';
import { ScriptEditor } from './script/script-editor';
import { ScriptPanel } from './script/script-panel';
import { scriptPrompt } from './script/script-prompt';
import { hasScriptError, ScriptProblems } from './script/script-problems';
import { sessionCache } from './session-cache';
import { loadCallToAction } from './share-kit';
import { projectName } from './sources/local';
import { studioNeighbours, tabScreens } from './tab-registry';
import { errorText, folderReadFailed, studioTexts } from './texts';
import { useReading } from './use-reading';

export type { PublishedOrigin, StudioSource };

const tabLabels: Record<StudioTab, keyof typeof studioTexts> = {
  present: 'tabPresent',
  features: 'tabFeatures',
  commits: 'tabCommits',
  map: 'tabMap',
};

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
  const cached = cacheNames(source);
  const project = projectName({ owner, name });
  const { readable, hasHistory, editable } = sourceTraits(source, slots.canPublish);
  const desktop = isDesktop();

  const [model, setModel] = useState<ProjectModel | null>(() =>
    source.kind === 'file' ? source.file.model : sessionCache.model(cached.owner, cached.name),
  );
  const [edits, setEditsState] = useState<StudioEdits>(() =>
    source.kind === 'file' ? source.file.edits : sessionCache.edits(cached.owner, cached.name),
  );
  const [authored, setAuthored] = useState<string | null>(() =>
    readable ? sessionCache.authored(cached.owner, cached.name) : null,
  );
  const [showingAutomatic, setShowingAutomatic] = useState(false);
  const { reading, start: startReading } = useReading();
  const [chosenTab, setTab] = useState<StudioTab>(() => initialTab(location.search));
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

  const setEdits = (next: StudioEdits) => {
    setEditsState(next);
    if (readable) sessionCache.saveEdits(cached.owner, cached.name, next);
  };

  /** Reads the source again; the answer says how it ended, for the AI's controller. */
  const analyze = async (script: string | null = authored): Promise<string | null> => {
    const end = await startReading(async (onProgress, signal) => {
      if (source.kind === 'local') {
        const { analyzeFolder } = await import('./sources/local');
        return analyzeFolder(source.folder, onProgress, script ?? undefined);
      }
      if (source.kind === 'repo' && studioNeighbours.repoReader) {
        return studioNeighbours.repoReader.architecture(
          source.owner,
          source.repo,
          undefined,
          onProgress,
          signal,
          script ?? undefined,
        );
      }
      throw Object.assign(new Error('unavailable'), { code: 'unavailable' });
    });
    if ('aborted' in end) return 'aborted';
    if ('code' in end) return end.code;
    const next = end.model;
    setShowingAutomatic(false);
    setModel(next);
    sessionCache.saveModel(cached.owner, cached.name, next);
    const keep = script !== null && !hasScriptError(next);
    setAuthored(keep ? script : null);
    sessionCache.saveAuthored(cached.owner, cached.name, keep ? script : null);
    return null;
  };

  const shownModel = useMemo(
    () => (model ? shownModelOf(model, showingAutomatic) : null),
    [model, showingAutomatic],
  );
  const labelledModel = useMemo(
    () => (model ? labelledModelOf(model, edits.actors) : null),
    [model, edits.actors],
  );
  const mapModel = useMemo(
    () => (labelledModel ? mapModelOf(labelledModel, edits.naming, lang) : null),
    [labelledModel, edits.naming, lang],
  );

  const editedFlows = useMemo(
    () => (shownModel ? applyEdits(shownModel.flows, edits) : []),
    [shownModel, edits],
  );
  // The presentation's scenes, requirement scenes included, without edits: the one list the
  // player, the exports, the script editor and the AI's controller all read.
  const scenes = useMemo(
    () => (shownModel ? presentationFlows(shownModel, requirementFlow) : []),
    [shownModel],
  );
  const anySceneVisible = scenes.some((f) => !edits.hidden.includes(f.id));
  const guides = shownModel?.guides ?? [];
  const requirementCount = shownModel?.requirements?.items.length ?? 0;

  const tabs = projectTabs(source.kind, hasHistory, guides.length, requirementCount);
  const tab = shownTab(chosenTab, tabs, model !== null);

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
    flows: scenes,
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
                scenes,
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
