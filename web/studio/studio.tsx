// The studio's root, behind the "/studio" routes: it chooses what to show (a project view on an
// open presentation file or a local folder, the card that asks for a forgotten folder again, or
// the start screen) and draws the studio's header. Each source gets its own project view,
// keyed so that moving to another one starts fresh. What it decides is in studio-route.ts.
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
import {
  maxPresentationBytes,
  parsePresentation,
  presentationRefusal,
  type PresentationFile,
  type PresentationRefusal,
} from './presentation';
import { ProjectView } from './project-view';
import type { PublishedOrigin } from '../shell/neighbours';
import { LanguageSwitch, Logo } from './studio-parts';
import {
  asksForExample,
  productName,
  studioSource,
  studioTitle,
  withoutExample,
  type OpenFile,
} from './studio-route';
import { FolderPicker } from './sources/folder-picker';
import { OpenFileButtons } from './sources/open-file-buttons';
import { studioTexts } from './texts';
import './studio.css';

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
  const [badFile, setBadFile] = useState<PresentationRefusal | null>(null);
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
    setBadFile(null);
  }, [routeKey]);

  const localRoute = desktop && owner === localOwner && repo !== null;
  const folder: FolderInfo | null = localRoute ? localFolder(repo) : null;

  useEffect(() => {
    document.title = studioTitle(open, owner, repo, lang);
  }, [open, owner, repo, lang]);

  const openFolder = (info: FolderInfo) => {
    setBadFile(null);
    onGo(`/studio/${localOwner}/${encodeURIComponent(info.name)}`);
  };

  const openFile = async (chosen: File) => {
    let text: string;
    try {
      // Refused by size before it is read: a huge file never reaches memory.
      if (chosen.size > maxPresentationBytes) throw new Error('too big');
      text = await chosen.text();
    } catch {
      setBadFile('invalid');
      return;
    }
    const file = parsePresentation(text);
    if (!file) {
      setBadFile(presentationRefusal(text));
      return;
    }
    setBadFile(null);
    setOpen({ file, origin: null });
  };

  const openExample = () => {
    setBadFile(null);
    setOpen({ file: exampleModel(), origin: null });
  };

  const openPublished = (file: PresentationFile, origin: PublishedOrigin) => {
    setBadFile(null);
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
  const project = studioSource({
    open,
    localRoute,
    folder,
    signedIn: session.status === 'signed-in',
    owner,
    repo,
  });
  if (project) {
    body = <ProjectView key={project.key} source={project.source} lang={lang} slots={slots} />;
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
            {open || owner === localOwner || session.status === 'signed-in' ? (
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
