// The studio's root, behind the "/studio" routes: it chooses what to show (a project view on an
// open presentation file or a local folder, the card that asks for a forgotten folder again, or
// the start screen) and draws the studio's header. Each source gets its own project view,
// keyed so that moving to another one starts fresh.
import { useEffect, useRef, useState } from 'react';
import { localFolder, localOwner, projectName, type FolderInfo } from './sources/local';
import type { StudioProps } from '../shell/neighbours';
import { repoApi } from '../github/repo-api';
import { useGitHubSession } from '../github/session';
import { GitHubSignIn, SignedInUser } from '../github/sign-in-screen';
import { DeviceCodeView } from '../github/sign-in-views';
import { RepositoriesPage } from './repositories-page';
import './github-mount';
import { exampleModel } from './example';
import { maxPresentationBytes, parsePresentation, type PresentationFile } from './presentation';
import { ProjectView, type PublishedOrigin, type StudioSource } from './project-view';
import { FolderPicker } from './sources/folder-picker';
import { OpenFileButtons } from './sources/open-file-buttons';
import { studioTexts } from './texts';
import './studio.css';
import type { Lang } from '../analysis/bilingual';

const productName = 'Brindlecote';

interface OpenFile {
  file: PresentationFile;
  origin: PublishedOrigin | null;
}

/** True when the address asks for the example: an `example` parameter other than "0". */
export function asksForExample(search: string): boolean {
  const value = new URLSearchParams(search).get('example');
  return value !== null && value !== '0';
}

/** The address without its `example` parameter, other parameters and the fragment kept. */
export function withoutExample(href: string): string {
  const url = new URL(href);
  url.searchParams.delete('example');
  return url.pathname + url.search + url.hash;
}

function Logo() {
  return (
    <svg width="34" height="34" viewBox="0 0 34 34" aria-hidden="true">
      <rect x="7" y="6" width="20" height="25" rx="3" fill="#705091" />
      <rect x="5" y="3" width="24" height="5" rx="2" fill="#7c5cff" />
      {[11, 17, 23].map((y) => (
        <g key={y} fill="#ffe9a8">
          <rect x="11" y={y - 1} width="4" height="3" rx="1" />
          <rect x="19" y={y - 1} width="4" height="3" rx="1" />
        </g>
      ))}
      <rect x="15" y="26" width="4" height="5" fill="#3b2a52" />
    </svg>
  );
}

function LanguageSwitch({ lang, setLang }: { lang: Lang; setLang: (lang: Lang) => void }) {
  const other: Lang = lang === 'pt' ? 'en' : 'pt';
  return (
    <>
      <button
        type="button"
        className="bc-button bc-lang-narrow"
        aria-label={studioTexts.switchLanguage[lang]}
        onClick={() => setLang(other)}
      >
        {other.toUpperCase()}
      </button>
      <div className="bc-lang-wide" role="group" aria-label={studioTexts.languageGroup[lang]}>
        {(['en', 'pt'] as const).map((l) => (
          <button
            key={l}
            type="button"
            className={`bc-lang-button${l === lang ? ' bc-lang-current' : ''}`}
            aria-pressed={l === lang}
            onClick={() => setLang(l)}
          >
            {l.toUpperCase()}
          </button>
        ))}
      </div>
    </>
  );
}

export function Studio({
  owner,
  repo,
  lang,
  setLang,
  onGo,
  desktop,
  headerActions,
  slots,
}: StudioProps) {
  const [open, setOpen] = useState<OpenFile | null>(() =>
    asksForExample(location.search) ? { file: exampleModel(), origin: null } : null,
  );
  const [badFile, setBadFile] = useState(false);
  const t = studioTexts;
  const gh = useGitHubSession();
  const session = gh.state;

  // The example parameter is consumed once; the address keeps everything else.
  useEffect(() => {
    if (asksForExample(location.search))
      history.replaceState(history.state, '', withoutExample(location.href));
  }, []);

  // Another project route closes the open file.
  const routeKey = `${owner ?? ''}/${repo ?? ''}`;
  const lastRoute = useRef(routeKey);
  useEffect(() => {
    if (lastRoute.current === routeKey) return;
    lastRoute.current = routeKey;
    setOpen(null);
  }, [routeKey]);

  const localRoute = desktop && owner === localOwner && repo !== null;
  const folder: FolderInfo | null = localRoute ? localFolder(repo) : null;

  useEffect(() => {
    let title: string;
    if (open) title = `${open.file.model.repo.name} · ${t.studio[lang]}`;
    else if (owner !== null && repo !== null) {
      title = `${owner === localOwner ? repo : `${owner}/${repo}`} · ${t.studio[lang]}`;
    } else title = `${t.studio[lang]} · ${productName}`;
    document.title = title;
  }, [open, owner, repo, lang, t.studio]);

  const openFolder = (info: FolderInfo) =>
    onGo(`/studio/${localOwner}/${encodeURIComponent(info.name)}`);

  const openFile = async (chosen: File) => {
    let text: string;
    try {
      // Refused by size before it is read: a huge file never reaches memory.
      if (chosen.size > maxPresentationBytes) throw new Error('too big');
      text = await chosen.text();
    } catch {
      setBadFile(true);
      return;
    }
    const file = parsePresentation(text);
    if (!file) {
      setBadFile(true);
      return;
    }
    setBadFile(false);
    setOpen({ file, origin: null });
  };

  const openExample = () => {
    setBadFile(false);
    setOpen({ file: exampleModel(), origin: null });
  };

  const openPublished = (file: PresentationFile, origin: PublishedOrigin) => {
    setBadFile(false);
    setOpen({ file, origin });
  };

  const closeFile = () => {
    setOpen(null);
    onGo('/studio');
  };

  const openFiles = (
    <OpenFileButtons
      lang={lang}
      onOpen={(f) => void openFile(f)}
      error={badFile}
      onExample={openExample}
    />
  );

  const card = slots.start(openPublished);
  const companyCard = card ? <section className="bc-start-slot">{card}</section> : null;

  let body;
  let source: StudioSource | null = null;
  let viewKey = '';
  if (open) {
    source = { kind: 'file', file: open.file, ...(open.origin ? { origin: open.origin } : {}) };
    viewKey = open.origin ? `company:${open.origin.projeto}#${open.origin.numero}` : 'file';
  } else if (localRoute && folder) {
    source = { kind: 'local', folder };
    viewKey = `local:${folder.id}`;
  }
  if (!source && !localRoute && session.status === 'signed-in' && owner !== null && repo !== null) {
    source = { kind: 'repo', owner, repo };
    viewKey = `repo:${owner}/${repo}`;
  }
  if (source) {
    body = <ProjectView key={viewKey} source={source} lang={lang} slots={slots} />;
  } else if (localRoute) {
    body = (
      <div className="bc-start">
        <section className="bc-card bc-start-card" data-folder-gone="">
          <div className="bc-big-icon" aria-hidden="true">
            📁
          </div>
          <p>{t.folderGone[lang]}</p>
          <FolderPicker lang={lang} onOpen={openFolder} prefer={repo ?? undefined} />
        </section>
      </div>
    );
  } else if (session.status === 'loading') {
    body = (
      <p className="bc-gh-checking" aria-busy="true">
        …
      </p>
    );
  } else if (session.status === 'waiting') {
    body = <DeviceCodeView code={session.code} lang={lang} onCancel={gh.cancel} />;
  } else if (session.status === 'signed-in') {
    body = (
      <div className="bc-start" data-repositories-screen="">
        {companyCard}
        {desktop ? (
          <section className="bc-card bc-start-card">
            <FolderPicker lang={lang} onOpen={openFolder} />
          </section>
        ) : null}
        <RepositoriesPage
          lang={lang}
          install={gh.install}
          onOpen={(o: string, r: string) =>
            onGo(`/studio/${encodeURIComponent(o)}/${encodeURIComponent(r)}`)
          }
          list={repoApi.repos}
        />
        {openFiles}
      </div>
    );
  } else {
    body = (
      <div className="bc-start" data-start-screen="">
        {companyCard}
        <section className="bc-card bc-start-card">
          <div className="bc-big-icon" aria-hidden="true">
            🔑
          </div>
          <h1 className="bc-start-title">{t.signInTitle[lang]}</h1>
          <p className="bc-lead">{t.signInLead[lang]}</p>
          {desktop ? <FolderPicker lang={lang} onOpen={openFolder} /> : null}
          <p className="bc-or">{t.orGitHub[lang]}</p>
          <GitHubSignIn
            lang={lang}
            desktop={desktop}
            session={session}
            signIn={gh.signIn}
            paste={gh.paste}
            privacyNote={t.privacyDesktop[lang]}
          />
        </section>
        {openFiles}
      </div>
    );
  }

  const onProjectRoute = owner !== null && repo !== null;
  return (
    <div className="bc-studio-root" data-studio="">
      <header className="bc-studio-top">
        <a
          href="/"
          className="bc-logo"
          title={t.backHome[lang]}
          aria-label={`${productName} ${t.studio[lang]}`}
          onClick={(event) => {
            event.preventDefault();
            onGo('/');
          }}
        >
          <Logo />
          <span className="bc-logo-words">
            <strong>{productName}</strong>
            <small>{t.studio[lang]}</small>
          </span>
        </a>
        {open || onProjectRoute ? (
          <nav className="bc-crumbs" aria-label={t.studio[lang]}>
            {open || owner === localOwner ? (
              <button
                type="button"
                className="bc-crumb-back"
                aria-label={t.back[lang]}
                title={t.back[lang]}
                onClick={closeFile}
              >
                ←
              </button>
            ) : null}
            {open ? (
              <span>
                {t.savedFile[lang]} · {projectName(open.file.model.repo)}
              </span>
            ) : owner === localOwner ? (
              <span>
                <span aria-hidden="true">📁 </span>
                {t.localFolder[lang]}
              </span>
            ) : (
              <span>
                {owner} / {repo}
              </span>
            )}
          </nav>
        ) : null}
        <div className="bc-top-right">
          <LanguageSwitch lang={lang} setLang={setLang} />
          {session.status === 'signed-in' ? (
            <SignedInUser
              lang={lang}
              user={session.user}
              onSignOut={() => {
                gh.signOut();
                onGo('/studio');
              }}
            />
          ) : null}
          {headerActions}
        </div>
      </header>
      <div className="bc-studio-content">{body}</div>
    </div>
  );
}
