// The start screens' way to a folder on this computer: pick one in the system's dialog, or
// reopen or forget a recent one. The recent list is read again after every pick, reopen and
// forget, because each of them moves entries and a stale index would reach the wrong folder.
import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
import { HelpButton } from '../../shell/help-button';
import type { FolderInfo, RecentFolder } from './local';
import { studioTexts } from '../texts';
import type { Lang } from '../../analysis/bilingual';

/** The worded reason of each code the back end rejects a pick with. */
const pickReasons: Partial<Record<string, keyof typeof studioTexts>> = {
  busy: 'pickBusy',
  'not-local': 'pickNotLocal',
  gone: 'pickGone',
  denied: 'pickDenied',
};

/**
 * Why a pick failed, as the user reads it, in the page's language: the back end answers a
 * code, and a code without a text of its own ("failed", "unreadable") gives the bare sentence.
 */
export function pickFailure(reason: unknown, lang: Lang): string {
  const t = studioTexts;
  const key = typeof reason === 'string' ? pickReasons[reason.trim()] : undefined;
  return key === undefined ? `${t.pickFailed[lang]}.` : `${t.pickFailed[lang]}: ${t[key][lang]}.`;
}

const loadLocal = () => import('./local');
const shownRecent = 5;

export function FolderPicker({
  lang,
  onOpen,
  prefer,
}: {
  lang: Lang;
  onOpen: (folder: FolderInfo) => void;
  prefer?: string;
}) {
  const [picking, setPicking] = useState(false);
  const [recent, setRecent] = useState<RecentFolder[]>([]);
  const [moved, setMoved] = useState(false);
  const [pickError, setPickError] = useState<unknown>(null);
  const openPreferred = useEffectEvent((folder: FolderInfo) => onOpen(folder));
  const alive = useRef(true);

  const refresh = useCallback(async () => {
    const local = await loadLocal();
    const list = await local.recentFolders();
    if (alive.current) setRecent(list);
    return list;
  }, []);

  useEffect(() => {
    alive.current = true;
    void (async () => {
      const list = await refresh();
      if (prefer === undefined) return;
      const index = list.findIndex((f) => f.exists && f.name === prefer);
      if (index < 0) return;
      try {
        const local = await loadLocal();
        const folder = await local.reopenFolder(index);
        if (alive.current) openPreferred(folder);
      } catch {
        // A failed reopen of the preferred folder leaves the picker as it is.
      }
    })();
    return () => {
      alive.current = false;
    };
  }, [prefer, refresh]);

  const pick = async () => {
    setPicking(true);
    setPickError(null);
    try {
      const local = await loadLocal();
      const folder = await local.pickFolder();
      void refresh();
      if (folder) onOpen(folder);
    } catch (reason) {
      // The picker stays as it was, saying why: a folder that cannot be read must not look
      // like a dialog that did nothing.
      if (alive.current) setPickError(reason ?? 'failed');
    } finally {
      if (alive.current) setPicking(false);
    }
  };

  const reopen = async (index: number) => {
    setMoved(false);
    try {
      const local = await loadLocal();
      const folder = await local.reopenFolder(index);
      void refresh();
      onOpen(folder);
    } catch {
      if (alive.current) setMoved(true);
      void refresh();
    }
  };

  const forget = async (index: number) => {
    try {
      const local = await loadLocal();
      await local.forgetFolder(index);
    } catch {
      // Nothing to tell: the list read below shows what is left.
    }
    await refresh();
  };

  const t = studioTexts;
  return (
    <div className="bc-folder-picker" data-folder-picker="">
      <div className="bc-row">
        <button
          type="button"
          className="bc-button bc-button-primary"
          disabled={picking}
          onClick={() => void pick()}
        >
          <span aria-hidden="true">📁 </span>
          {t.openFolder[lang]}
        </button>
      </div>
      {pickError !== null ? (
        <p className="bc-error" role="alert" data-pick-error="">
          {pickFailure(pickError, lang)}
        </p>
      ) : null}
      <p className="bc-lead">
        {t.openFolderLead[lang]} <HelpButton topic="abrir-pasta" lang={lang} />
      </p>
      {recent.length > 0 ? (
        <>
          <h3 className="bc-small-heading">{t.recentFolders[lang]}</h3>
          <ul className="bc-recent">
            {recent.slice(0, shownRecent).map((folder, index) => (
              <li key={`${index}:${folder.path}`} className="bc-recent-row">
                <button
                  type="button"
                  className="bc-recent-open"
                  disabled={!folder.exists}
                  title={folder.path}
                  onClick={() => void reopen(index)}
                >
                  <strong>{folder.name}</strong>
                  <small>{folder.exists ? folder.path : t.folderMoved[lang]}</small>
                </button>
                <button
                  type="button"
                  className="bc-recent-forget"
                  title={t.forgetFolder[lang]}
                  aria-label={`${t.forgetFolder[lang]}: ${folder.name}`}
                  onClick={() => void forget(index)}
                >
                  {'×'}
                </button>
              </li>
            ))}
          </ul>
          {moved ? (
            <p className="bc-error" role="alert">
              {t.folderMoved[lang]}
            </p>
          ) : null}
        </>
      ) : null}
    </div>
  );
}
