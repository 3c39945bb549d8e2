// Which screen a project view's tab shows, from the tab registry, and what it is handed: the
// screen of a tab that is not built is the plain "not built yet" panel, and the commits tab of a
// source without history says why it is empty.
import type { ReactNode } from 'react';
import type { Lang } from '../analysis/bilingual';
import type { applyEdits, Naming, StudioEdits } from '../analysis/edits';
import type { ProjectModel } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import type { ShortVideoRequest } from '../exports/requests';
import { NotBuiltPanel } from '../shell/neighbours';
import type { StudioTab } from './controllers';
import type { Churn, CommitDetail } from './records';
import { scriptTexts } from './script/script-texts';
import { tabScreens } from './tab-registry';
import { studioTexts } from './texts';

export interface TabContext {
  tab: StudioTab;
  lang: Lang;
  shownModel: ProjectModel;
  /** The presentation's scenes of the shown model, without edits. */
  scenes: Flow[];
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

export function renderTab(c: TabContext): ReactNode {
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
        flows={c.scenes}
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
