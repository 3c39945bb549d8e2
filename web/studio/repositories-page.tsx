// The list of repositories the signed-in user can read on the code-hosting service, in the
// order the service gives them, with a search box and paging. Every new search starts a new
// generation and aborts the one before; answers of an older generation change nothing.
import { useEffect, useRef, useState } from 'react';
import type { BilingualText } from '../analysis/model';
import { errorText } from './texts';
import { bilingual as t, type Lang } from '../analysis/bilingual';
import { failureCode } from '../shell/failure';

export interface RepoSummary {
  owner: string;
  name: string;
  fullName: string;
  private: boolean;
  archived: boolean;
  description: string | null;
  language: string | null;
  pushedAt: string | null;
}

export interface RepoPage {
  repos: RepoSummary[];
  next: number | null;
}

/** How the page reads repositories: one page of a search, abortable. */
export type ListRepos = (page: number, search: string, signal?: AbortSignal) => Promise<RepoPage>;

export const repositoriesTexts = {
  title: t('Repositories', 'Repositórios'),
  subtitle: t(
    'Pick a project to see its commits and how it is built.',
    'Escolha um projeto para ver os commits e como ele é montado.',
  ),
  search: t('Search by name or description', 'Buscar por nome ou descrição'),
  searchLabel: t('Search repositories', 'Buscar repositórios'),
  more: t('Load more', 'Carregar mais'),
  loadingMore: t('Loading…', 'Carregando…'),
  loading: t('Loading repositories', 'Carregando repositórios'),
  empty: t('No repositories found', 'Nenhum repositório encontrado'),
  emptyHint: t(
    'Try another word. If you signed in through a GitHub App, install it on the repositories you want to open.',
    'Tente outra palavra. Se o login é por um GitHub App, instale o app nos repositórios que quer abrir.',
  ),
  emptyInstall: t(
    'Brindlecote only sees the repositories you allow, and only reads them. Choose them on GitHub and you come straight back here.',
    'O Brindlecote só vê os repositórios que você liberar, e só lê. Escolha no GitHub e você volta direto para cá.',
  ),
  install: t('Choose repositories on GitHub', 'Escolher repositórios no GitHub'),
  installMore: t(
    'Missing one? Choose more repositories on GitHub',
    'Falta algum? Escolha mais repositórios no GitHub',
  ),
  private: t('Private', 'Privado'),
  archived: t('Archived', 'Arquivado'),
  updated: t('Updated ', 'Atualizado '),
  retry: t('Try again', 'Tentar de novo'),
} satisfies Record<string, BilingualText>;

const units: [Intl.RelativeTimeFormatUnit, number][] = [
  ['year', 31_536_000],
  ['month', 2_592_000],
  ['week', 604_800],
  ['day', 86_400],
  ['hour', 3_600],
  ['minute', 60],
];

/** A date as a time relative to `now` ("3 days ago"); "" for an unreadable date. */
export function relativeTime(date: string, now: number, lang: Lang): string {
  const at = Date.parse(date);
  if (Number.isNaN(at)) return '';
  const seconds = (at - now) / 1000;
  const format = new Intl.RelativeTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', { numeric: 'auto' });
  for (const [unit, length] of units) {
    if (length <= Math.abs(seconds)) {
      // Halves round upwards: -1.5 gives -1.
      return format.format(Math.floor(seconds / length + 0.5), unit);
    }
  }
  return format.format(0, 'second');
}

const isAbort = (error: unknown) => error instanceof DOMException && error.name === 'AbortError';

type State = 'loading' | 'ready' | 'error';

export function RepositoriesPage({
  lang,
  install,
  onOpen,
  list,
}: {
  lang: Lang;
  install: string | null;
  onOpen: (owner: string, name: string) => void;
  list: ListRepos;
}) {
  const [input, setInput] = useState('');
  const [search, setSearch] = useState('');
  const [repos, setRepos] = useState<RepoSummary[]>([]);
  const [next, setNext] = useState<number | null>(null);
  const [state, setState] = useState<State>('loading');
  const [error, setError] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  const [retries, setRetries] = useState(0);
  const generation = useRef(0);
  const [now] = useState(() => Date.now());
  const texts = repositoriesTexts;

  // The search text settles 300 ms after the last keystroke.
  useEffect(() => {
    const timer = setTimeout(() => setSearch(input.trim()), 300);
    return () => clearTimeout(timer);
  }, [input]);

  useEffect(() => {
    const mine = ++generation.current;
    const controller = new AbortController();
    // eslint-disable-next-line react-hooks/set-state-in-effect -- a new load starts from a clean state
    setState('loading');
    setError(null);
    setLoadingMore(false);
    list(1, search, controller.signal).then(
      (page) => {
        if (generation.current !== mine) return;
        setRepos(page.repos);
        setNext(page.next);
        setState('ready');
      },
      (failure: unknown) => {
        if (isAbort(failure) || controller.signal.aborted || generation.current !== mine) return;
        setRepos([]);
        setNext(null);
        setError(failureCode(failure) ?? 'unavailable');
        setState('error');
      },
    );
    return () => controller.abort();
  }, [search, retries, list]);

  const loadMore = async () => {
    if (next === null) return;
    const mine = generation.current;
    setLoadingMore(true);
    try {
      const page = await list(next, search);
      if (generation.current !== mine) return;
      setRepos((shown) => [...shown, ...page.repos]);
      setNext(page.next);
      // A page that arrives after a failed one clears that failure's alert.
      setError(null);
      setState('ready');
    } catch (failure) {
      if (generation.current === mine) {
        setError(failureCode(failure) ?? 'unavailable');
        setState('error');
      }
    } finally {
      if (generation.current === mine) setLoadingMore(false);
    }
  };

  const owners = new Set(repos.map((r) => r.owner));
  return (
    <section className="bc-card bc-repositories">
      <h2>{texts.title[lang]}</h2>
      <p className="bc-lead">{texts.subtitle[lang]}</p>
      <form
        role="search"
        onSubmit={(event) => {
          event.preventDefault();
          setSearch(input.trim());
        }}
      >
        <input
          type="search"
          className="bc-search"
          aria-label={texts.searchLabel[lang]}
          placeholder={texts.search[lang]}
          value={input}
          onChange={(event) => setInput(event.target.value)}
        />
      </form>
      {state === 'loading' && repos.length === 0 ? (
        <div className="bc-repo-placeholders">
          <span className="bc-sr-only" role="status">
            {texts.loading[lang]}
          </span>
          {[0, 1, 2, 3, 4].map((i) => (
            <span key={i} className="bc-loading-bar" aria-hidden="true" />
          ))}
        </div>
      ) : state === 'error' && repos.length === 0 ? (
        <div className="bc-repo-error">
          <p role="alert">{errorText(error ?? 'unavailable', lang)}</p>
          <button type="button" className="bc-button" onClick={() => setRetries((n) => n + 1)}>
            {texts.retry[lang]}
          </button>
        </div>
      ) : state === 'ready' && repos.length === 0 ? (
        <div className="bc-repo-empty">
          <div className="bc-big-icon" aria-hidden="true">
            🏪
          </div>
          <p>
            <strong>{texts.empty[lang]}</strong>
          </p>
          {install && search === '' ? (
            <>
              <p className="bc-lead">{texts.emptyInstall[lang]}</p>
              <a className="bc-button" href={install}>
                {texts.install[lang]}
              </a>
            </>
          ) : (
            <p className="bc-lead">{texts.emptyHint[lang]}</p>
          )}
        </div>
      ) : (
        <ul className="bc-repo-list">
          {repos.map((repo) => (
            <li key={repo.fullName}>
              <button
                type="button"
                className="bc-repo-row"
                onClick={() => onOpen(repo.owner, repo.name)}
              >
                <strong>{owners.size > 1 ? `${repo.owner}/${repo.name}` : repo.name}</strong>
                {repo.private ? (
                  <span className="bc-badge">
                    <span aria-hidden="true">🔒 </span>
                    {texts.private[lang]}
                  </span>
                ) : null}
                {repo.archived ? <span className="bc-badge">{texts.archived[lang]}</span> : null}
                {repo.description ? (
                  <span className="bc-repo-description">{repo.description}</span>
                ) : null}
                <small>
                  {[
                    repo.language,
                    repo.pushedAt
                      ? texts.updated[lang] + relativeTime(repo.pushedAt, now, lang)
                      : null,
                  ]
                    .filter(Boolean)
                    .join(' · ')}
                </small>
              </button>
            </li>
          ))}
        </ul>
      )}
      {state === 'error' && repos.length > 0 ? (
        <p className="bc-error" role="alert">
          {errorText(error ?? 'unavailable', lang)}
        </p>
      ) : null}
      {next !== null ? (
        <button
          type="button"
          className="bc-button"
          disabled={loadingMore}
          onClick={() => void loadMore()}
        >
          {loadingMore ? texts.loadingMore[lang] : texts.more[lang]}
        </button>
      ) : null}
      {install ? (
        <a className="bc-install-more" href={install}>
          {texts.installMore[lang]}
        </a>
      ) : null}
    </section>
  );
}
