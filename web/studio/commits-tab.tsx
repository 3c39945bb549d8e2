// The commits tab: a window of 12 commits (filtered by branch, author and period, paged from the
// newest) told as one scene per commit after the logbook of the parts that changed most, played
// in the scene player. Commits are read in pages of 40 and their details four at a time; a change
// of filters, offset or retry aborts the load in progress. A presentation file's saved commits are
// shown as they are, without filters or loading. The tab reports the shown commits' churn to the
// map and the commits themselves to the save menu.
import { useEffect, useMemo, useState } from 'react';
import { stageFlow } from '../building/staging/stage';
import { isAbortError } from '../github/client';
import { errorCode, repoApi, repoErrorText } from '../github/repo-api';
import { ScenePlayer } from '../player/scene-player';
import {
  authorHandle,
  churnOf,
  commitScene,
  initials,
  labelColor,
  logbookScene,
  windowOf,
  windowReads,
  windowSize,
} from './commit-scenes';
import { applyEdits, defaultNaming, emptyEdits, namingExamples } from '../analysis/edits';
import { githubWebUrl } from './presentation';
import type { Branch, CommitDetail, CommitFilters } from './records';
import { relativeTime } from './repositories-page';
import type { CommitsTabProps } from './tab-registry';
import './commits.css';
import { projectName } from './sources/local';
import { bilingual as t, type Lang } from '../analysis/bilingual';

export const commitsTexts = {
  floorOf: (n: number, total: number) => t(`Floor ${n} of ${total}`, `Andar ${n} de ${total}`),
  intro: t(
    'Each floor is a commit, the newest on top. Step inside to watch the author at work.',
    'Cada andar é um commit, o mais novo no topo. Entre para ver o autor trabalhando.',
  ),
  title: t('Commits', 'Commits'),
  note: t(
    'Parts come from the architecture reading; files outside them show up as "Other files".',
    'As partes vêm da leitura da arquitetura; arquivos fora delas aparecem como "Outros arquivos".',
  ),
  empty: t('No commits with these filters.', 'Nenhum commit com estes filtros.'),
  summary: t(
    'The latest commits, told as scenes: who changed which part of the system, and how much.',
    'Os últimos commits, contados como cenas: quem mudou cada parte do sistema, e quanto.',
  ),
  scenes: (n: number) => (n === 1 ? t('1 scene', '1 cena') : t(`${n} scenes`, `${n} cenas`)),
  saved: t('The commits saved with this presentation.', 'Os commits salvos com esta apresentação.'),
  newer: t('← Newer commits', '← Commits mais novos'),
  older: t('Older commits →', 'Commits mais antigos →'),
  branch: t('Branch', 'Ramo'),
  defaultBranch: t('Default branch', 'Ramo principal'),
  author: t('Author', 'Autor'),
  everyone: t('Everyone', 'Todos'),
  period: t('Period', 'Período'),
  all: t('All time', 'Tudo'),
  days: (n: number) => t(`Last ${n} days`, `Últimos ${n} dias`),
  loading: t('Reading the commits…', 'Lendo os commits…'),
  retry: t('Try again', 'Tentar de novo'),
  seeCode: t('See the code on GitHub', 'Ver o código no GitHub'),
};

type Period = 'all' | '7' | '30' | '90';

type LoadState =
  | { state: 'loading'; done: number; total: number }
  | { state: 'ready' }
  | { state: 'failed'; code: string };

/** The filters the set controls give; `since` is the UTC date `days` ago. */
export function commitFilters(
  branch: string,
  author: string,
  period: Period,
  now: number,
): CommitFilters {
  const filters: CommitFilters = {};
  if (branch) filters.branch = branch;
  if (author) filters.author = author;
  if (period !== 'all') {
    filters.since = new Date(now - Number(period) * 86_400_000).toISOString().slice(0, 10);
  }
  return filters;
}

/** Reads the window at `offset`: pages of 40 until it is covered, then its details, four at once. */
export async function loadWindow(
  owner: string,
  repo: string,
  filters: CommitFilters,
  offset: number,
  signal: AbortSignal,
  onProgress: (done: number, total: number) => void,
): Promise<{ details: CommitDetail[]; more: boolean }> {
  const { firstPage, need } = windowReads(offset);
  const gathered = [];
  let page = firstPage;
  let next = true;
  while (gathered.length < need && next) {
    const read = await repoApi.commits(owner, repo, filters, page, signal);
    gathered.push(...read.commits);
    next = read.next !== null;
    page = read.next ?? page + 1;
  }
  const { window, more } = windowOf(gathered, offset, next);
  onProgress(0, window.length);
  const details: CommitDetail[] = new Array(window.length);
  let done = 0;
  let cursor = 0;
  const worker = async () => {
    while (cursor < window.length) {
      const k = cursor++;
      details[k] = await repoApi.commit(owner, repo, window[k]!.sha, signal);
      onProgress(++done, window.length);
    }
  };
  await Promise.all(Array.from({ length: Math.min(4, window.length) }, worker));
  return { details, more };
}

function Avatar({ name, url }: { name: string; url: string | null }) {
  if (url) return <img className="bc-commit-avatar" src={url} alt="" width={28} height={28} />;
  return (
    <span
      className="bc-commit-avatar bc-commit-initials"
      style={{ background: `${labelColor(name)}33` }}
      aria-hidden="true"
    >
      {initials(name)}
    </span>
  );
}

function CommitCard({ commit, lang, now }: { commit: CommitDetail; lang: Lang; now: number }) {
  const T = commitsTexts;
  const name = commit.author.name || authorHandle(commit.author);
  const body = commit.body.split('\n').slice(0, 5).join('\n').trim();
  const linked = commit.url.startsWith(`${githubWebUrl}/`);
  return (
    <div className="bc-commit-card" data-sha={commit.sha}>
      <div className="bc-commit-head">
        <Avatar name={name} url={commit.author.avatarUrl} />
        <strong>{name}</strong>
        <span className="bc-note">{relativeTime(commit.date, now, lang)}</span>
        <code>{commit.sha.slice(0, 7)}</code>
      </div>
      {body ? <p className="bc-commit-body">{body}</p> : null}
      {linked ? (
        <a href={commit.url} target="_blank" rel="noreferrer">
          {`${T.seeCode[lang]} ↗`}
        </a>
      ) : null}
    </div>
  );
}

export function CommitsTab(props: CommitsTabProps) {
  const { lang, owner, repo, model, preloaded } = props;
  const T = commitsTexts;
  const [branches, setBranches] = useState<Branch[]>([]);
  const [branch, setBranch] = useState('');
  const [author, setAuthor] = useState('');
  const [period, setPeriod] = useState<Period>('all');
  const [offset, setOffset] = useState(0);
  const [more, setMore] = useState(false);
  const [loaded, setLoaded] = useState<CommitDetail[]>([]);
  const [authors, setAuthors] = useState<string[]>([]);
  const [load, setLoad] = useState<LoadState>(
    preloaded ? { state: 'ready' } : { state: 'loading', done: 0, total: windowSize },
  );
  const [retry, setRetry] = useState(0);
  const [now] = useState(() => Date.now());
  const filters = useMemo(
    () => commitFilters(branch, author, period, now),
    [branch, author, period, now],
  );
  const commits = preloaded ?? loaded;

  // The branch list, once per repository; a failure leaves only the default branch.
  useEffect(() => {
    if (preloaded) return;
    const controller = new AbortController();
    repoApi.branches(owner, repo, controller.signal).then(setBranches, () => setBranches([]));
    return () => controller.abort();
  }, [owner, repo, preloaded]);

  useEffect(() => {
    if (preloaded) return;
    const controller = new AbortController();
    const progress = (done: number, total: number) => setLoad({ state: 'loading', done, total });
    Promise.resolve()
      .then(() => {
        progress(0, windowSize);
        return loadWindow(owner, repo, filters, offset, controller.signal, progress);
      })
      .then(
        ({ details, more: older }) => {
          setLoaded(details);
          setMore(older);
          setAuthors((list) => {
            const names = new Set(list);
            for (const c of details) {
              const who = c.author.login || c.author.name;
              if (who) names.add(who);
            }
            return [...names].sort();
          });
          setLoad({ state: 'ready' });
        },
        (error: unknown) => {
          if (controller.signal.aborted || isAbortError(error)) return;
          setLoad({ state: 'failed', code: errorCode(error) });
        },
      );
    return () => controller.abort();
  }, [owner, repo, filters, offset, retry, preloaded]);

  const { onChurn, onCommits } = props;
  useEffect(() => {
    onChurn(commits.length > 0 ? churnOf(commits, filters) : null);
    onCommits(commits);
  }, [commits, filters, onChurn, onCommits]);

  const naming = props.naming ?? defaultNaming;
  const scenes = useMemo(() => {
    const book = logbookScene(commits, model);
    const told = [...commits].reverse().map((c) => ({ ...commitScene(c, model, lang), commit: c }));
    const list = [
      ...(book ? [{ ...book, label: undefined, commit: null as CommitDetail | null }] : []),
      ...told,
    ];
    const flows = applyEdits(
      list.map((s) => s.flow),
      { ...emptyEdits, naming },
    );
    return list.map((s, i) => ({ ...s, flow: flows[i]! }));
  }, [commits, model, lang, naming]);
  const flows = useMemo(() => scenes.map((s) => s.flow), [scenes]);
  const flats = useMemo(
    () =>
      scenes.map((s) =>
        stageFlow(s.flow, lang, s.label ? { heat: s.heat, label: s.label } : { heat: s.heat }),
      ),
    [scenes, lang],
  );
  const byId = useMemo(() => new Map(scenes.map((s) => [s.flow.id, s.commit])), [scenes]);

  const { onSelect } = props;
  const onScene = useMemo(
    () => (id: string | null) => onSelect(id ? (byId.get(id)?.sha ?? null) : null),
    [onSelect, byId],
  );

  const filterBar = preloaded ? (
    <p className="bc-note">{T.saved[lang]}</p>
  ) : (
    <div className="bc-commit-filters">
      <label>
        {T.branch[lang]}
        <select value={branch} onChange={(e) => (setBranch(e.target.value), setOffset(0))}>
          <option value="">{T.defaultBranch[lang]}</option>
          {branches.map((b) => (
            <option key={b.name} value={b.name}>
              {b.name}
            </option>
          ))}
        </select>
      </label>
      <label>
        {T.author[lang]}
        <select value={author} onChange={(e) => (setAuthor(e.target.value), setOffset(0))}>
          <option value="">{T.everyone[lang]}</option>
          {authors.map((a) => (
            <option key={a} value={a}>
              {a}
            </option>
          ))}
        </select>
      </label>
      <label>
        {T.period[lang]}
        <select
          value={period}
          onChange={(e) => (setPeriod(e.target.value as Period), setOffset(0))}
        >
          <option value="all">{T.all[lang]}</option>
          {(['7', '30', '90'] as const).map((d) => (
            <option key={d} value={d}>
              {T.days(Number(d))[lang]}
            </option>
          ))}
        </select>
      </label>
      <div className="bc-row">
        <button
          type="button"
          className="bc-button"
          disabled={load.state === 'loading' || offset === 0}
          onClick={() => setOffset((o) => Math.max(0, o - windowSize))}
        >
          {T.newer[lang]}
        </button>
        <button
          type="button"
          className="bc-button"
          disabled={load.state === 'loading' || !more}
          onClick={() => setOffset((o) => o + windowSize)}
        >
          {T.older[lang]}
        </button>
      </div>
    </div>
  );

  if (load.state === 'failed') {
    return (
      <div className="bc-card bc-tab-failed" role="alert">
        <p>{repoErrorText(load.code, lang)}</p>
        <button type="button" className="bc-button" onClick={() => setRetry((n) => n + 1)}>
          {T.retry[lang]}
        </button>
      </div>
    );
  }
  if (load.state === 'loading') {
    return (
      <div className="bc-card bc-progress" data-commits-loading="">
        {filterBar}
        <p role="status">
          {T.loading[lang]} {load.done}/{load.total}
        </p>
      </div>
    );
  }

  const project = projectName(model.repo);
  return (
    <ScenePlayer
      key={`${offset}|${branch}|${author}|${period}`}
      flows={flows}
      flats={flats}
      owner={owner === '~local' ? repo : owner}
      lang={lang}
      sceneOf={T.floorOf}
      intro={<p className="bc-lead">{T.intro[lang]}</p>}
      listTitle={T.title}
      listFooter={filterBar}
      sceneExtra={(flow) => {
        const c = byId.get(flow.id);
        return c ? <CommitCard commit={c} lang={lang} now={now} /> : null;
      }}
      note={T.note}
      empty={T.empty}
      onScene={onScene}
      setup={{
        naming,
        onNaming: props.setNaming,
        examples: namingExamples(flows),
      }}
      exportInfo={{
        title: `${project} · commits`,
        summary: T.summary[lang],
        subtitle: T.scenes(flows.length)[lang],
      }}
    />
  );
}
