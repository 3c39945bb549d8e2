// The row of buttons that the shell hands to the studio's header: AI status and panel, help,
// the company button and a small menu (release notes, tour, leaving the company). It owns the
// dialogs these open and answers help requests sent from anywhere in the page.
import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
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

/** Answers help requests sent from anywhere in the page by opening the help on their topic. */
function useHelpRequests(onRequest: (request: HelpRequest, from: HTMLElement | null) => void) {
  const latest = useRef(onRequest);
  useEffect(() => {
    latest.current = onRequest;
  });
  useEffect(() => {
    const onHelp = (event: Event) => {
      const topic = (event as CustomEvent<unknown>).detail;
      if (!isHelpTopicId(topic)) return;
      const focused = document.activeElement;
      latest.current({ topic }, focused instanceof HTMLElement ? focused : null);
    };
    window.addEventListener(HELP_EVENT, onHelp);
    return () => window.removeEventListener(HELP_EVENT, onHelp);
  }, []);
}

/** While the menu is open: its first or last item takes the focus, and a press outside closes it. */
function useMenuBehaviour(
  menuOpen: boolean,
  menuRef: RefObject<HTMLUListElement | null>,
  barRef: RefObject<HTMLDivElement | null>,
  pendingFocusRef: RefObject<'first' | 'last' | null>,
  close: () => void,
) {
  useEffect(() => {
    if (!menuOpen || !pendingFocusRef.current) return;
    const items = menuItems(menuRef.current);
    const target = pendingFocusRef.current === 'last' ? items[items.length - 1] : items[0];
    pendingFocusRef.current = null;
    target?.focus();
  }, [menuOpen, menuRef, pendingFocusRef]);

  const latestClose = useRef(close);
  useEffect(() => {
    latestClose.current = close;
  });
  useEffect(() => {
    if (!menuOpen) return;
    const onPress = (event: PointerEvent) => {
      if (!barRef.current?.contains(event.target as Node)) latestClose.current();
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
  }, [menuOpen, barRef]);
}

interface AccountMenuProps {
  lang: Lang;
  inCompany: boolean;
  updated: boolean;
  menu: RefObject<HTMLUListElement | null>;
  menuButton: RefObject<HTMLButtonElement | null>;
  onClose: () => void;
  onReleaseNotes: (event: { currentTarget: EventTarget | null }) => void;
  onTour: () => void;
  onLeave: () => void;
}

/** The account menu: release notes, the tour and, in a company, leaving it; arrow keys move. */
function AccountMenu(props: AccountMenuProps) {
  const { lang, menu, menuButton, onClose } = props;
  return (
    <ul
      id="bc-shell-menu"
      ref={menu}
      className="bc-menu"
      role="menu"
      onBlur={(event) => {
        const next = event.relatedTarget as Node | null;
        if (next && !menu.current?.contains(next)) onClose();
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
          onClose();
          menuButton.current?.focus();
        } else return;
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      <li role="none">
        <button type="button" role="menuitem" tabIndex={-1} onClick={props.onReleaseNotes}>
          <Icon name="news" />
          <span>{t.whatsNew[lang]}</span>
          {props.updated ? <span className="bc-accent-dot" aria-hidden="true" /> : null}
        </button>
      </li>
      <li role="none">
        <button type="button" role="menuitem" tabIndex={-1} onClick={props.onTour}>
          <Icon name="tour" />
          <span>{t.howToUse[lang]}</span>
        </button>
      </li>
      {props.inCompany ? (
        <>
          <li role="separator" className="bc-menu-separator" />
          <li role="none">
            <button type="button" role="menuitem" tabIndex={-1} onClick={props.onLeave}>
              <Icon name="leave" />
              <span>{t.leaveCompany[lang]}</span>
            </button>
          </li>
        </>
      ) : null}
    </ul>
  );
}

/** The question before leaving the company, with its two answers. */
function LeaveQuestion({
  lang,
  onCancel,
  onLeave,
}: {
  lang: Lang;
  onCancel: () => void;
  onLeave: () => void;
}) {
  return (
    <div className="bc-leave">
      <span className="bc-leave-tile">
        <Icon name="leave" />
      </span>
      <p>{t.leaveConfirm[lang]}</p>
      <div className="bc-leave-actions">
        <button type="button" className="bc-button" data-autofocus onClick={onCancel}>
          {t.cancel[lang]}
        </button>
        <button type="button" className="bc-button bc-button-danger" onClick={onLeave}>
          {t.leave[lang]}
        </button>
      </div>
    </div>
  );
}

interface ShellDialogProps {
  lang: Lang;
  dialog: Dialog;
  request: HelpRequest;
  opener: HTMLElement | null;
  helpButton: RefObject<HTMLButtonElement | null>;
  menuButton: RefObject<HTMLButtonElement | null>;
  onClose: () => void;
  onLeave: () => void;
}

/** The dialog the bar has open, if any: the help, the AI panel or the question before leaving. */
function ShellDialog(props: ShellDialogProps) {
  const { lang, dialog, request, opener, helpButton, menuButton, onClose } = props;
  if (dialog === 'help')
    return (
      <Modal
        key={`help-${JSON.stringify(request)}`}
        label={t.help[lang]}
        size="lg"
        illustration={pictures['painel-ajuda']}
        closeLabel={t.close[lang]}
        opener={opener}
        fallback={helpButton}
        onClose={onClose}
      >
        <HelpCenter lang={lang} request={request} onClose={onClose} />
      </Modal>
    );
  if (dialog === 'ai')
    return (
      <Modal
        label={t.aiTitle[lang]}
        size="md"
        illustration={pictures['painel-ia']}
        closeLabel={t.close[lang]}
        opener={opener}
        fallback={menuButton}
        onClose={onClose}
      >
        <AiPanel lang={lang} onClose={onClose} />
      </Modal>
    );
  if (dialog === 'leave')
    return (
      <Modal
        label={t.leaveCompany[lang]}
        size="sm"
        alert
        closeLabel={t.close[lang]}
        opener={opener}
        fallback={menuButton}
        onClose={onClose}
      >
        <LeaveQuestion
          lang={lang}
          onCancel={onClose}
          onLeave={() => {
            onClose();
            props.onLeave();
          }}
        />
      </Modal>
    );
  return null;
}

interface BarButtonsProps {
  lang: Lang;
  ai: AiState;
  updated: boolean;
  company: ReactNode;
  accountName: string;
  label: string;
  menuOpen: boolean;
  helpButton: RefObject<HTMLButtonElement | null>;
  menuButton: RefObject<HTMLButtonElement | null>;
  onAi: (from: HTMLElement) => void;
  onHelp: (from: HTMLElement) => void;
  /** opens the menu with its first or last item focused, or closes it (null) */
  onMenu: (focus: 'first' | 'last' | null) => void;
}

/** The bar's own buttons: AI, help, the company's button and the account menu's button. */
function BarButtons(props: BarButtonsProps) {
  const { lang, ai, updated, accountName, label, menuOpen, helpButton, menuButton } = props;
  const aiLabel = { on: t.aiOn, off: t.aiOff, unavailable: t.aiUnavailable }[ai][lang];
  return (
    <div className="bc-shellbar">
      <button
        type="button"
        className="bc-bar-button"
        title={t.aiTitle[lang]}
        onClick={(event) => props.onAi(event.currentTarget)}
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
        onClick={(event) => props.onHelp(event.currentTarget)}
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
      {props.company}
      <button
        ref={menuButton}
        type="button"
        className="bc-bar-button bc-menu-button"
        aria-label={accountName}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        aria-controls={menuOpen ? 'bc-shell-menu' : undefined}
        // While the menu is open, a press on its button keeps the focus in the menu: the menu
        // would otherwise lose it, close on that, and the click would open it again.
        onMouseDown={(event) => {
          if (menuOpen) event.preventDefault();
        }}
        onClick={() => props.onMenu(menuOpen ? null : 'first')}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            event.preventDefault();
            props.onMenu(event.key === 'ArrowDown' ? 'first' : 'last');
          }
        }}
      >
        <img className="bc-avatar" src={pictures.avatar} alt="" width={28} height={28} />
        <span className="bc-menu-label">{label}</span>
        <Icon name="chevron" />
      </button>
    </div>
  );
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
  const openHelp = (asked: HelpRequest, from: HTMLElement | null) => {
    setRequest(asked);
    openDialog('help', from);
  };
  useHelpRequests(openHelp);
  useMenuBehaviour(menuOpen, menu, bar, pendingFocus, () => setMenuOpen(false));

  const openMenu = (focus: 'first' | 'last') => {
    pendingFocus.current = focus;
    setMenuOpen(true);
  };

  const closeDialog = () => setDialog('none');
  const label = name ?? t.myAccount[lang];
  const accountName = name ? `${t.accountFor[lang]} ${name}` : label;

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
          <BarButtons
            lang={lang}
            ai={ai}
            updated={updated}
            company={company}
            accountName={accountName}
            label={label}
            menuOpen={menuOpen}
            helpButton={helpButton}
            menuButton={menuButton}
            onAi={(from) => openDialog('ai', from)}
            onHelp={(from) => openHelp({ topic: null }, from)}
            onMenu={(focus) => {
              if (focus !== null) return openMenu(focus);
              setMenuOpen(false);
              menuButton.current?.focus();
            }}
          />
          {menuOpen ? (
            <AccountMenu
              lang={lang}
              inCompany={inCompany}
              updated={updated}
              menu={menu}
              menuButton={menuButton}
              onClose={() => setMenuOpen(false)}
              onReleaseNotes={open}
              onTour={() => {
                setMenuOpen(false);
                menuButton.current?.focus();
                setTourShows(true);
              }}
              onLeave={() => openDialog('leave', menuButton.current)}
            />
          ) : null}
          <ShellDialog
            lang={lang}
            dialog={dialog}
            request={request}
            opener={opener}
            helpButton={helpButton}
            menuButton={menuButton}
            onClose={closeDialog}
            onLeave={onLeave}
          />
        </div>
      )}
    </ReleaseNotes>
  );
}

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return menu ? [...menu.querySelectorAll<HTMLElement>('[role="menuitem"]')] : [];
}
