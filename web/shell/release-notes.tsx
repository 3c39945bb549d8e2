// The release notes: they open by themselves once after an update, on request from the menu,
// and tell what each release brought. Beside them stands the release building; without the 3-D
// kit its text stands in its place.
import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import { FailSafe } from './fail-safe';
import { Icon, type IconName } from './icons';
import { Modal, type ElementSource } from './modal';
import { downloadPage, runUpdate, updateOffered } from './outside';
import {
  currentVersion,
  markNotesRead,
  notesUnread,
  registerRelease,
  releaseDate,
  releaseNotes,
  type ReleaseItem,
} from './releases';
import { shellTexts } from './shell-texts';
import type { Lang } from '../analysis/model';

const texts = {
  title: { pt: 'Novidades', en: 'What’s new' },
  growing: { pt: 'O Brindlecote está crescendo', en: 'Brindlecote is growing' },
  caption: {
    pt: 'Cada versão, um novo andar. Toque no prédio ou escolha uma versão.',
    en: 'Every release adds a floor. Tap the building or choose a version.',
  },
  versions: { pt: 'Versões do Brindlecote', en: 'Brindlecote releases' },
  building: { pt: 'Um andar para cada versão', en: 'One floor for each release' },
  buildingLoading: { pt: 'Preparando sua nova moradia…', en: 'Preparing your new home…' },
  buildingFallback: {
    pt: 'Cada versão é um novo andar. Escolha abaixo para explorar.',
    en: 'Every release adds a floor. Choose below to explore.',
  },
  badgeNew: { pt: 'Novo', en: 'New' },
  badgeStory: { pt: 'Nossa história', en: 'Our story' },
  leadNew: {
    pt: 'Uma nova moradia para boas ideias. Veja o que chegou ao seu estúdio.',
    en: 'A new home for good ideas. See what’s arrived in your studio.',
  },
  leadOld: {
    pt: 'Um andar da nossa história. Veja o que chegou nesta versão.',
    en: 'A floor of our story. See what arrived in this release.',
  },
} as const;

const itemIcons: ReadonlySet<IconName> = new Set([
  'news',
  'help',
  'ai',
  'tour',
  'video',
  'update',
  'feature',
]);

// The "first start of this version" step runs once per page life, however often the bar mounts
// (a change of company, or the development double mount).
let startup: { updated: boolean; unread: boolean; autoOpenTaken: boolean } | null = null;
function releaseStartup() {
  startup ??= { updated: registerRelease(), unread: notesUnread(), autoOpenTaken: false };
  return startup;
}

export interface ReleaseNotesControls {
  updated: boolean;
  open: (event: { currentTarget: EventTarget | null }) => void;
}

export function ReleaseNotes({
  lang,
  fallback,
  onOpen,
  children,
}: {
  lang: Lang;
  fallback?: ElementSource;
  onOpen: () => void;
  children: (controls: ReleaseNotesControls) => ReactNode;
}) {
  const [unread, setUnread] = useState(() => releaseStartup().unread);
  const [shown, setShown] = useState(false);
  const [selected, setSelected] = useState(currentVersion);
  const [opener, setOpener] = useState<HTMLElement | null>(null);
  const updateShown = useUpdateOffered();
  const onOpenRef = useRef(onOpen);
  useEffect(() => {
    onOpenRef.current = onOpen;
  });

  // Also for the page life's record, so that a bar mounted later (a change of company) does
  // not bring the mark back.
  const read = () => {
    releaseStartup().unread = false;
    setUnread(false);
    markNotesRead();
  };

  useEffect(() => {
    const start = releaseStartup();
    if (!start.updated || start.autoOpenTaken) return;
    start.autoOpenTaken = true;
    const focused = document.activeElement;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- opening by themselves follows the stored release
    setOpener(focused instanceof HTMLElement ? focused : null);
    onOpenRef.current();
    setSelected(currentVersion);
    setShown(true);
    read();
  }, []);

  const open = (event: { currentTarget: EventTarget | null }) => {
    setOpener(event.currentTarget instanceof HTMLElement ? event.currentTarget : null);
    setSelected(currentVersion);
    onOpen();
    setShown(true);
    read();
  };

  return (
    <>
      {children({ updated: unread, open })}
      {shown ? (
        <Modal
          label={texts.title[lang]}
          size="lg"
          closeLabel={shellTexts.close[lang]}
          opener={opener}
          fallback={fallback}
          onClose={() => setShown(false)}
          footer={updateShown ? <UpdateButton lang={lang} /> : undefined}
        >
          <ReleaseView lang={lang} selected={selected} onSelect={setSelected} />
        </Modal>
      ) : null}
    </>
  );
}

function ReleaseView({
  lang,
  selected,
  onSelect,
}: {
  lang: Lang;
  selected: string;
  onSelect: (version: string) => void;
}) {
  const release = releaseNotes.find((r) => r.versao === selected) ?? releaseNotes[0]!;
  const isCurrent = release.versao === currentVersion;
  return (
    <div className="bc-notes">
      <div className="bc-notes-side">
        <p className="bc-notes-growing">{texts.growing[lang]}</p>
        <div className="bc-notes-building" role="img" aria-label={texts.building[lang]}>
          <BuildingOrText lang={lang} selected={release.versao} onSelect={onSelect} />
        </div>
        <p className="bc-notes-caption">{texts.caption[lang]}</p>
        <nav className="bc-notes-versions" aria-label={texts.versions[lang]}>
          {releaseNotes.map((r) => (
            <button
              key={r.versao}
              type="button"
              className="bc-notes-version"
              aria-current={r.versao === release.versao ? 'true' : undefined}
              onClick={() => onSelect(r.versao)}
            >
              {r.versao}
            </button>
          ))}
        </nav>
      </div>
      <section className="bc-notes-main" aria-label={release.versao} aria-live="polite">
        <span className="bc-notes-badge">
          {isCurrent ? texts.badgeNew[lang] : texts.badgeStory[lang]}
        </span>
        <h3 className="bc-notes-version-title">{release.versao}</h3>
        <time className="bc-notes-date" dateTime={release.data}>
          {releaseDate(release.data, lang)}
        </time>
        <p className="bc-notes-lead">{isCurrent ? texts.leadNew[lang] : texts.leadOld[lang]}</p>
        {/* A fresh list per release, so its cards enter again. */}
        <ul className="bc-notes-items" key={`${release.versao}-${lang}`}>
          {release[lang].map((item, i) => (
            <NoteCard key={i} item={item} index={i} />
          ))}
        </ul>
      </section>
    </div>
  );
}

// The 3-D building is its own chunk, loaded when the notes open.
const ReleaseBuilding = lazy(() => import('../building/view/release-building'));
const versionsOldestFirst = releaseNotes.map((r) => r.versao).reverse();

/** Whether this machine can draw 3-D at all; without it the text stands in. */
function canDraw3d(): boolean {
  try {
    const c = document.createElement('canvas');
    return Boolean(c.getContext('webgl2') ?? c.getContext('webgl'));
  } catch {
    return false;
  }
}

function BuildingOrText({
  lang,
  selected,
  onSelect,
}: {
  lang: Lang;
  selected: string;
  onSelect: (version: string) => void;
}) {
  const [drawable] = useState(canDraw3d);
  const text = <p>{texts.buildingFallback[lang]}</p>;
  if (!drawable) return text;
  return (
    <FailSafe fallback={text}>
      <Suspense fallback={<p role="status">{texts.buildingLoading[lang]}</p>}>
        <ReleaseBuilding
          versions={versionsOldestFirst}
          selected={selected}
          onSelect={onSelect}
          lang={lang}
        />
      </Suspense>
    </FailSafe>
  );
}

function NoteCard({ item, index }: { item: ReleaseItem; index: number }) {
  const icon: IconName =
    typeof item === 'string' || !itemIcons.has(item.icone) ? 'news' : item.icone;
  return (
    <li className="bc-notes-card" style={{ animationDelay: `${Math.min(45 * index, 100)}ms` }}>
      <span className="bc-notes-tile">
        <Icon name={icon} />
      </span>
      <div>
        {typeof item === 'string' ? (
          <p>{item}</p>
        ) : (
          <>
            <strong>{item.titulo}</strong>
            <p>{item.texto}</p>
          </>
        )}
      </div>
    </li>
  );
}

/** Whether the update is offered: false until known, and for a build with nothing to offer. */
function useUpdateOffered(): boolean {
  const [offered, setOffered] = useState(false);
  useEffect(() => {
    let live = true;
    void updateOffered(downloadPage).then((yes) => {
      if (live) setOffered(yes);
    });
    return () => {
      live = false;
    };
  }, []);
  return offered;
}

export function UpdateButton({ lang }: { lang: Lang }) {
  const [running, setRunning] = useState(false);
  return (
    <button
      type="button"
      className="bc-button"
      disabled={running}
      onClick={() => {
        setRunning(true);
        void runUpdate(downloadPage).finally(() => setRunning(false));
      }}
    >
      {running ? shellTexts.updating[lang] : shellTexts.update[lang]}
    </button>
  );
}
