// The row of buttons that the shell hands to the studio's header: AI status and panel, help,
// the company button and a small menu (release notes, tour, leaving the company). It owns the
// dialogs these open and answers help requests sent from anywhere in the page.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { HelpCenter, type HelpRequest } from './help-center';
import { HELP_EVENT, isHelpTopicId } from './help-titles';
import { Icon } from './icons';
import { Modal } from './modal';
import { AiPanel, mcpStatus } from './neighbours';
import { pictures } from './pictures';
import { ReleaseNotes } from './release-notes';
import { shellTexts as t } from './shell-texts';
import type { Lang } from '../analysis/model';
import { Tour, tourSeen } from './tour';

const AI_POLL_MS = 60_000;
export const MCP_CHANGED_EVENT = 'brindlecote:mcp-changed';

type Dialog = 'none' | 'help' | 'ai' | 'leave';
type AiState = 'unavailable' | 'on' | 'off';

export interface ShellBarProps {
  lang: Lang;
  company: ReactNode;
  inCompany: boolean;
  name: string | null;
  onLeave: () => void;
}

/** The AI integration's on/off state, asked at mount, every minute, on focus and on change. */
function useAiState(): AiState {
  const [state, setState] = useState<AiState>('unavailable');
  useEffect(() => {
    let alive = true;
    const ask = () => {
      mcpStatus().then(
        (status) => alive && setState(status.ligado ? 'on' : 'off'),
        () => alive && setState('unavailable'),
      );
    };
    ask();
    const timer = window.setInterval(ask, AI_POLL_MS);
    window.addEventListener('focus', ask);
    window.addEventListener(MCP_CHANGED_EVENT, ask);
    return () => {
      alive = false;
      window.clearInterval(timer);
      window.removeEventListener('focus', ask);
      window.removeEventListener(MCP_CHANGED_EVENT, ask);
    };
  }, []);
  return state;
}

export function ShellBar({ lang, company, inCompany, name, onLeave }: ShellBarProps) {
  const [dialog, setDialog] = useState<Dialog>('none');
  const [request, setRequest] = useState<HelpRequest>({ topic: null });
  const [menuOpen, setMenuOpen] = useState(false);
  const [tourShows, setTourShows] = useState(() => !tourSeen());
  const [opener, setOpener] = useState<HTMLElement | null>(null);
  const ai = useAiState();
  const helpButton = useRef<HTMLButtonElement>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLUListElement>(null);
  const pendingFocus = useRef<'first' | 'last' | null>(null);

  const openDialog = (which: Dialog, from: HTMLElement | null) => {
    setOpener(from);
    setMenuOpen(false);
    setTourShows(false);
    setDialog(which);
  };

  useEffect(() => {
    const onHelp = (event: Event) => {
      const topic = (event as CustomEvent<unknown>).detail;
      if (!isHelpTopicId(topic)) return;
      const focused = document.activeElement;
      setRequest({ topic });
      openDialog('help', focused instanceof HTMLElement ? focused : null);
    };
    window.addEventListener(HELP_EVENT, onHelp);
    return () => window.removeEventListener(HELP_EVENT, onHelp);
  }, []);

  // Focus the first or last item once the menu is on screen.
  useEffect(() => {
    if (!menuOpen || !pendingFocus.current) return;
    const items = menuItems(menu.current);
    const target = pendingFocus.current === 'last' ? items[items.length - 1] : items[0];
    pendingFocus.current = null;
    target?.focus();
  }, [menuOpen]);

  // A press anywhere outside the bar and its menu closes the menu.
  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (event: PointerEvent) => {
      if (!bar.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
  }, [menuOpen]);

  const openMenu = (focus: 'first' | 'last') => {
    pendingFocus.current = focus;
    setMenuOpen(true);
  };

  const closeDialog = () => setDialog('none');
  const label = name ?? t.myAccount[lang];
  const accountName = name ? `${t.accountFor[lang]} ${name}` : label;
  const aiLabel = { on: t.aiOn, off: t.aiOff, unavailable: t.aiUnavailable }[ai][lang];

  return (
    <ReleaseNotes
      lang={lang}
      fallback={menuButton}
      onOpen={() => {
        setDialog('none');
        setTourShows(false);
        setMenuOpen(false);
      }}
    >
      {({ updated, open }) => (
        <div className="bc-shellbar-wrap" ref={bar}>
          {tourShows ? (
            <Tour lang={lang} fallback={menuButton} onClose={() => setTourShows(false)} />
          ) : null}
          <div className="bc-shellbar">
            <button
              type="button"
              className="bc-bar-button"
              title={t.aiTitle[lang]}
              onClick={(event) => openDialog('ai', event.currentTarget)}
            >
              <Icon name="ai" />
              <span>{t.ai[lang]}</span>
              <span
                className={`bc-ai-dot bc-ai-dot-${ai}`}
                role="img"
                aria-label={aiLabel}
                title={aiLabel}
              />
            </button>
            <button
              ref={helpButton}
              type="button"
              className="bc-bar-button"
              onClick={(event) => {
                setRequest({ topic: null });
                openDialog('help', event.currentTarget);
              }}
            >
              <Icon name="help" />
              <span>{t.help[lang]}</span>
              {updated ? (
                <>
                  <span className="bc-accent-dot" aria-hidden="true" />
                  <span className="bc-sr-only">{t.unread[lang]}</span>
                </>
              ) : null}
            </button>
            {company}
            <button
              ref={menuButton}
              type="button"
              className="bc-bar-button bc-menu-button"
              aria-label={accountName}
              aria-haspopup="menu"
              aria-expanded={menuOpen}
              aria-controls={menuOpen ? 'bc-shell-menu' : undefined}
              onClick={() => (menuOpen ? setMenuOpen(false) : openMenu('first'))}
              onKeyDown={(event) => {
                if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
                  event.preventDefault();
                  openMenu(event.key === 'ArrowDown' ? 'first' : 'last');
                }
              }}
            >
              <img className="bc-avatar" src={pictures.avatar} alt="" width={28} height={28} />
              <span className="bc-menu-label">{label}</span>
              <Icon name="chevron" />
            </button>
          </div>
          {menuOpen ? (
            <ul
              id="bc-shell-menu"
              ref={menu}
              className="bc-menu"
              role="menu"
              onBlur={(event) => {
                const next = event.relatedTarget as Node | null;
                if (next && !menu.current?.contains(next)) setMenuOpen(false);
              }}
              onKeyDown={(event) => {
                const items = menuItems(menu.current);
                const at = items.indexOf(document.activeElement as HTMLElement);
                const go = (i: number) => items[(i + items.length) % items.length]?.focus();
                if (event.key === 'ArrowDown') go(at + 1);
                else if (event.key === 'ArrowUp') go(at - 1);
                else if (event.key === 'Home') go(0);
                else if (event.key === 'End') go(items.length - 1);
                else if (event.key === 'Escape') {
                  setMenuOpen(false);
                  menuButton.current?.focus();
                } else return;
                event.preventDefault();
                event.stopPropagation();
              }}
            >
              <li role="none">
                <button type="button" role="menuitem" tabIndex={-1} onClick={open}>
                  <Icon name="news" />
                  <span>{t.whatsNew[lang]}</span>
                  {updated ? <span className="bc-accent-dot" aria-hidden="true" /> : null}
                </button>
              </li>
              <li role="none">
                <button
                  type="button"
                  role="menuitem"
                  tabIndex={-1}
                  onClick={() => {
                    setMenuOpen(false);
                    menuButton.current?.focus();
                    setTourShows(true);
                  }}
                >
                  <Icon name="tour" />
                  <span>{t.howToUse[lang]}</span>
                </button>
              </li>
              {inCompany ? (
                <>
                  <li role="separator" className="bc-menu-separator" />
                  <li role="none">
                    <button
                      type="button"
                      role="menuitem"
                      tabIndex={-1}
                      onClick={() => openDialog('leave', menuButton.current)}
                    >
                      <Icon name="leave" />
                      <span>{t.leaveCompany[lang]}</span>
                    </button>
                  </li>
                </>
              ) : null}
            </ul>
          ) : null}
          {dialog === 'help' ? (
            <Modal
              key={`help-${JSON.stringify(request)}`}
              label={t.help[lang]}
              size="lg"
              illustration={pictures['painel-ajuda']}
              closeLabel={t.close[lang]}
              opener={opener}
              fallback={helpButton}
              onClose={closeDialog}
            >
              <HelpCenter lang={lang} request={request} onClose={closeDialog} />
            </Modal>
          ) : null}
          {dialog === 'ai' ? (
            <Modal
              label={t.aiTitle[lang]}
              size="md"
              illustration={pictures['painel-ia']}
              closeLabel={t.close[lang]}
              opener={opener}
              fallback={menuButton}
              onClose={closeDialog}
            >
              <AiPanel lang={lang} onClose={closeDialog} />
            </Modal>
          ) : null}
          {dialog === 'leave' ? (
            <Modal
              label={t.leaveCompany[lang]}
              size="sm"
              alert
              closeLabel={t.close[lang]}
              opener={opener}
              fallback={menuButton}
              onClose={closeDialog}
            >
              <div className="bc-leave">
                <span className="bc-leave-tile">
                  <Icon name="leave" />
                </span>
                <p>{t.leaveConfirm[lang]}</p>
                <div className="bc-leave-actions">
                  <button type="button" className="bc-button" data-autofocus onClick={closeDialog}>
                    {t.cancel[lang]}
                  </button>
                  <button
                    type="button"
                    className="bc-button bc-button-danger"
                    onClick={() => {
                      closeDialog();
                      onLeave();
                    }}
                  >
                    {t.leave[lang]}
                  </button>
                </div>
              </div>
            </Modal>
          ) : null}
        </div>
      )}
    </ReleaseNotes>
  );
}

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return menu ? [...menu.querySelectorAll<HTMLElement>('[role="menuitem"]')] : [];
}
