// The company button of the bottom bar and its dialog: the start view (become the server, or
// join), the join form, the server form, the server's status with the administration of
// members and invitations on the host computer, and the member view on other computers.
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { HelpButton } from '../shell/help-button';
import { Modal } from '../shell/modal';
import type { Lang } from '../analysis/model';
import {
  COMPANY_OPEN_EVENT,
  companyErrorText,
  companyFailureText,
  companyRoles,
  empresaConviteCriar,
  empresaConviteRevogar,
  empresaConvites,
  empresaEntrar,
  empresaMembroPapeis,
  empresaMembroRemover,
  empresaMembros,
  empresaSair,
  empresaServidorDesligar,
  empresaServidorLigar,
  empresaServidorStatus,
  formatCompanyTime,
  isCompanyAdmin,
  notifyCompanyChanged,
  rejectionCode,
  roleLabels,
  type CompanyView,
  type Convite,
  type Membro,
  type Papel,
  type ServidorStatus,
  type SessaoInfo,
} from './api';
import { companyLabels as l, companyTexts as t } from './texts';
import './company.css';

type StatusHandler = (status: ServidorStatus | null) => void;

function ErrorBox({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p className="bc-company-error" role="alert">
      {text}
    </p>
  );
}

/** Selects the whole text of the element on one click. */
function selectAll(event: { currentTarget: HTMLElement }) {
  const range = document.createRange();
  range.selectNodeContents(event.currentTarget);
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
}

/** "Your name", as the join form and the first start of the server ask it. */
function NameField({
  lang,
  value,
  onChange,
}: {
  lang: Lang;
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <label className="bc-company-field">
      <span>{l.yourName[lang]}</span>
      <input
        value={value}
        autoComplete="name"
        maxLength={200}
        onChange={(e) => onChange(e.currentTarget.value)}
      />
    </label>
  );
}

export function RoleChecks({
  lang,
  value,
  onChange,
  idPrefix,
}: {
  lang: Lang;
  value: readonly Papel[];
  onChange: (roles: Papel[]) => void;
  idPrefix: string;
}) {
  return (
    <fieldset className="bc-company-roles">
      <legend className="bc-sr-only">{l.roleGroup[lang]}</legend>
      {companyRoles.map((role) => {
        const id = `${idPrefix}-${role}`;
        return (
          <label key={role} htmlFor={id} className="bc-company-role">
            <input
              id={id}
              type="checkbox"
              checked={value.includes(role)}
              onChange={(event) =>
                onChange(
                  event.currentTarget.checked
                    ? [...value.filter((r) => r !== role), role]
                    : value.filter((r) => r !== role),
                )
              }
            />
            <span>{t.roles[role][lang]}</span>
          </label>
        );
      })}
    </fieldset>
  );
}

export function CompanyStartView({
  lang,
  onView,
}: {
  lang: Lang;
  onView: (v: CompanyView) => void;
}) {
  return (
    <div className="bc-company-view">
      <p className="bc-company-lead">{l.startLead[lang]}</p>
      <div className="bc-company-choices">
        <button type="button" className="bc-company-choice" onClick={() => onView('servidor')}>
          <strong>{l.titleServer[lang]}</strong>
          <span>{l.startServerNote[lang]}</span>
        </button>
        <button type="button" className="bc-company-choice" onClick={() => onView('entrar')}>
          <strong>{l.titleJoin[lang]}</strong>
          <span>{l.startJoinNote[lang]}</span>
        </button>
      </div>
    </div>
  );
}

/** One request at a time from a form: busy while it runs, its failure as the form's error. */
function useFormRequest(lang: Lang, firstError: string | null = null) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(firstError);
  const run = async <T,>(request: () => Promise<T>, done: (value: T) => void) => {
    setError(null);
    setBusy(true);
    try {
      const value = await request();
      setBusy(false);
      done(value);
    } catch (reason) {
      setBusy(false);
      setError(companyErrorText(reason, lang));
    }
  };
  return { busy, error, run };
}

export function CompanyJoinForm({
  lang,
  onJoined,
  onBack,
  help = true,
}: {
  lang: Lang;
  onJoined: () => void;
  onBack?: () => void;
  help?: boolean;
}) {
  const [address, setAddress] = useState('');
  const [code, setCode] = useState('');
  const [name, setName] = useState('');
  const { busy, error, run } = useFormRequest(lang);
  const complete = [address, code, name].every((v) => v.trim() !== '');
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!complete || busy) return;
    await run(() => empresaEntrar(address, code, name), onJoined);
  };
  return (
    <form className="bc-company-view" onSubmit={(e) => void submit(e)}>
      <p className="bc-company-lead">
        {l.joinLead[lang]} {help ? <HelpButton topic="empresa-entrar" lang={lang} /> : null}
      </p>
      <label className="bc-company-field">
        <span>{l.serverAddress[lang]}</span>
        <input
          value={address}
          placeholder="192.168.0.5:4787"
          autoComplete="off"
          spellCheck={false}
          autoFocus
          onChange={(e) => setAddress(e.currentTarget.value)}
        />
      </label>
      <label className="bc-company-field">
        <span>{l.inviteCode[lang]}</span>
        <input
          className="bc-company-code-input"
          value={code}
          placeholder="XXXX-XXXX"
          autoComplete="off"
          spellCheck={false}
          onChange={(e) => setCode(e.currentTarget.value)}
        />
      </label>
      <NameField lang={lang} value={name} onChange={setName} />
      <ErrorBox text={error} />
      <div className="bc-company-actions">
        <button type="submit" className="bc-button bc-button-primary" disabled={busy || !complete}>
          {busy ? l.joining[lang] : l.join[lang]}
        </button>
        {onBack ? (
          <button type="button" className="bc-company-link" onClick={onBack}>
            {l.back[lang]}
          </button>
        ) : null}
      </div>
    </form>
  );
}

export function CompanyServerForm({
  lang,
  status,
  onStatus,
}: {
  lang: Lang;
  status: ServidorStatus | null;
  onStatus: StatusHandler;
}) {
  const firstStart = !status?.nome_empresa;
  const [company, setCompany] = useState(status?.nome_empresa ?? '');
  const [adminName, setAdminName] = useState('');
  const [portText, setPortText] = useState(String(status?.porta ?? 4787));
  const { busy, error, run } = useFormRequest(lang, status?.erro ?? null);
  const port = /^\d+$/.test(portText) ? Number(portText) : NaN;
  const valid =
    company.trim() !== '' &&
    (!firstStart || adminName.trim() !== '') &&
    Number.isInteger(port) &&
    port >= 1024 &&
    port <= 65535;
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!valid || busy) return;
    await run(
      () => empresaServidorLigar(company, firstStart ? adminName : '', port),
      (started) => {
        onStatus(started);
        notifyCompanyChanged();
      },
    );
  };
  return (
    <form className="bc-company-view" onSubmit={(e) => void submit(e)}>
      <p className="bc-company-lead">
        {l.serverLead[lang]} <HelpButton topic="empresa-servidor" lang={lang} />
      </p>
      <label className="bc-company-field">
        <span>{l.companyName[lang]}</span>
        <input
          value={company}
          maxLength={100}
          autoFocus
          onChange={(e) => setCompany(e.currentTarget.value)}
        />
      </label>
      {firstStart ? <NameField lang={lang} value={adminName} onChange={setAdminName} /> : null}
      <label className="bc-company-field">
        <span>{l.port[lang]}</span>
        <input
          value={portText}
          inputMode="numeric"
          onChange={(e) => setPortText(e.currentTarget.value.replace(/\D/g, ''))}
        />
      </label>
      <small className="bc-company-note">{l.portNote[lang]}</small>
      <ErrorBox text={error} />
      <div className="bc-company-actions">
        <button type="submit" className="bc-button bc-button-primary" disabled={busy || !valid}>
          {busy ? l.turningOn[lang] : l.turnOn[lang]}
        </button>
      </div>
    </form>
  );
}

export function CompanyServerStatus({
  lang,
  status,
  onStatus,
}: {
  lang: Lang;
  status: ServidorStatus;
  onStatus: StatusHandler;
}) {
  const [stopping, setStopping] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const stop = async () => {
    setStopping(true);
    setMessage(null);
    try {
      const text = await empresaServidorDesligar();
      if (typeof text === 'string' && text !== '') setMessage(text);
      onStatus(null);
      notifyCompanyChanged();
    } catch (reason) {
      setMessage(companyErrorText(reason, lang));
    } finally {
      setStopping(false);
    }
  };
  const p = status.porta;
  return (
    <div className="bc-company-status">
      <p className="bc-company-on">
        <span className="bc-company-dot bc-company-dot-on" aria-hidden="true" />
        {l.serverOn[lang]} · {status.nome_empresa} · {t.people[lang](status.pessoas)}
      </p>
      <section>
        <h3>{l.addressForColleagues[lang]}</h3>
        {status.enderecos.length > 0 ? (
          status.enderecos.map((a) => (
            <p key={a} className="bc-company-address" onClick={selectAll}>
              {a}
            </p>
          ))
        ) : (
          <p className="bc-company-error-text">{status.enderecos_erro}</p>
        )}
        <p className="bc-company-note">{l.addressNote[lang]}</p>
        <p className="bc-company-note">
          {l.onThisComputer[lang]} <code>{status.local}</code>
        </p>
      </section>
      <p className="bc-company-note">
        {status.inicio_automatico === true ? l.autostartOn[lang] : l.autostartOff[lang]}
      </p>
      <p className="bc-company-note">{l.runsWhileOpen[lang]}</p>
      <section>
        <h3>
          {l.backup[lang]} <HelpButton topic="empresa-backup" lang={lang} />
        </h3>
        <p className="bc-company-folder" onClick={selectAll}>
          {status.pasta}
        </p>
        <p className="bc-company-note">{l.backupNote[lang]}</p>
      </section>
      <details className="bc-company-details">
        <summary>
          {l.cantJoin[lang]} <HelpButton topic="empresa-fora-do-escritorio" lang={lang} />
        </summary>
        <p>{t.firewall.windows[lang](p)}</p>
        <p>{t.firewall.linux[lang](p)}</p>
        <p>{t.firewall.away[lang](p)}</p>
      </details>
      <ErrorBox text={message} />
      <div className="bc-company-actions">
        <button type="button" className="bc-button" disabled={stopping} onClick={() => void stop()}>
          {l.turnOff[lang]}
        </button>
        <small>{l.turnOffNote[lang]}</small>
      </div>
    </div>
  );
}

function openInvitation(c: Convite, nowMs: number): boolean {
  return c.usado_em === null && c.revogado_em === null && c.expira_em * 1000 > nowMs;
}

export function CompanyAdminView({
  lang,
  status,
  onStatus,
}: {
  lang: Lang;
  status: ServidorStatus;
  onStatus: StatusHandler;
}) {
  const [roles, setRoles] = useState<Papel[]>(['vendedor']);
  const [made, setMade] = useState<{ codigo: string; expira_em: number } | null>(null);
  const [copied, setCopied] = useState(false);
  const [invites, setInvites] = useState<Convite[]>([]);
  const [members, setMembers] = useState<Membro[]>([]);
  const [edits, setEdits] = useState<Record<string, Papel[]>>({});
  const [removing, setRemoving] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      const all = await empresaConvites();
      setInvites(all.filter((c) => openInvitation(c, Date.now())));
    } catch (reason) {
      setError(companyFailureText(reason, lang));
    }
    try {
      const all = await empresaMembros();
      setMembers(all.filter((m) => m.removido_em === null));
    } catch (reason) {
      setError(companyFailureText(reason, lang));
    }
  }, [lang]);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the lists load with the view
    void reload();
  }, [reload]);

  const act = async (work: () => Promise<unknown>) => {
    setError(null);
    try {
      await work();
      await reload();
    } catch (reason) {
      setError(companyFailureText(reason, lang));
    }
  };

  const makeInvite = async () => {
    setError(null);
    setCopied(false);
    try {
      setMade(await empresaConviteCriar(roles));
      await reload();
    } catch (reason) {
      setError(companyFailureText(reason, lang));
    }
  };

  const copy = async (code: string) => {
    try {
      await navigator.clipboard.writeText(code);
      setCopied(true);
    } catch {
      // A clipboard that is missing or refuses leaves the button as it was.
    }
  };

  return (
    <div className="bc-company-view">
      <CompanyServerStatus lang={lang} status={status} onStatus={onStatus} />
      <section className="bc-company-section">
        <h3>{l.newInvite[lang]}</h3>
        <p className="bc-company-note">{l.newInviteNote[lang]}</p>
        <RoleChecks lang={lang} value={roles} onChange={setRoles} idPrefix="convite" />
        <button
          type="button"
          className="bc-button bc-button-primary"
          disabled={roles.length === 0}
          onClick={() => void makeInvite()}
        >
          {l.makeInvite[lang]}
        </button>
        {made ? (
          <div className="bc-company-made">
            <span>{l.code[lang]}</span>
            <p className="bc-company-code" onClick={selectAll}>
              {made.codigo}
            </p>
            <button type="button" className="bc-button" onClick={() => void copy(made.codigo)}>
              {copied ? l.copied[lang] : l.copy[lang]}
            </button>
            <small>{t.validUntil[lang](formatCompanyTime(made.expira_em, lang))}</small>
          </div>
        ) : null}
      </section>
      {invites.length > 0 ? (
        <section className="bc-company-section">
          <h3>{l.openInvites[lang]}</h3>
          <ul className="bc-company-list">
            {invites.map((c) => (
              <li key={c.id}>
                <span>
                  {roleLabels(c.papeis, lang)} ·{' '}
                  {t.validUntil[lang](formatCompanyTime(c.expira_em, lang))}
                </span>
                <button
                  type="button"
                  className="bc-button"
                  onClick={() => void act(() => empresaConviteRevogar(c.id))}
                >
                  {l.cancel[lang]}
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      <section className="bc-company-section">
        <h3>{t.peopleTitle[lang](members.length)}</h3>
        <ul className="bc-company-list">
          {members.map((m) => {
            const shown = edits[m.id] ?? m.papeis;
            const changed = shown.join(',') !== m.papeis.join(',');
            return (
              <li key={m.id} className="bc-company-member">
                <strong>{m.nome}</strong>
                <RoleChecks
                  lang={lang}
                  value={shown}
                  onChange={(r) => setEdits((e) => ({ ...e, [m.id]: r }))}
                  idPrefix={`membro-${m.id}`}
                />
                <div className="bc-company-actions">
                  {changed ? (
                    <button
                      type="button"
                      className="bc-button bc-button-primary"
                      disabled={shown.length === 0}
                      onClick={() => {
                        setEdits((e) => {
                          const rest = { ...e };
                          delete rest[m.id];
                          return rest;
                        });
                        void act(() => empresaMembroPapeis(m.id, shown));
                      }}
                    >
                      {l.saveRoles[lang]}
                    </button>
                  ) : null}
                  <button type="button" className="bc-button" onClick={() => setRemoving(m.id)}>
                    {l.remove[lang]}
                  </button>
                </div>
                {removing === m.id ? (
                  <div className="bc-company-confirm" role="group">
                    <p>{t.removeQuestion[lang](m.nome)}</p>
                    <button type="button" className="bc-button" onClick={() => setRemoving(null)}>
                      {l.cancel[lang]}
                    </button>
                    <button
                      type="button"
                      className="bc-button bc-button-danger"
                      onClick={() => {
                        setRemoving(null);
                        void act(() => empresaMembroRemover(m.id));
                      }}
                    >
                      {l.removeForSure[lang]}
                    </button>
                  </div>
                ) : null}
              </li>
            );
          })}
        </ul>
      </section>
      <ErrorBox text={error} />
    </div>
  );
}

export function CompanyMemberView({
  lang,
  eu,
  onLeft,
}: {
  lang: Lang;
  eu: SessaoInfo;
  onLeft: () => void;
}) {
  const [asking, setAsking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const leave = async () => {
    setError(null);
    try {
      await empresaSair();
    } catch (reason) {
      // A keyring that did not forget the session would bring it back once it answers.
      if (rejectionCode(reason) === 'keyring') {
        setAsking(false);
        setError(companyErrorText(reason, lang));
        return;
      }
    }
    notifyCompanyChanged();
    onLeft();
  };
  return (
    <div className="bc-company-view">
      <p>
        {l.partOf[lang]} <strong>{eu.empresa.nome}</strong>
      </p>
      <p>
        {l.yourRoles[lang]}: <strong>{roleLabels(eu.membro.papeis, lang)}</strong>
      </p>
      <p>
        {l.server[lang]}: <code>{eu.endereco}</code>
      </p>
      <p className={eu.conectado ? 'bc-company-ok' : 'bc-company-warn'} role="status">
        {eu.conectado ? l.connected[lang] : l.offline[lang]}
      </p>
      {isCompanyAdmin(eu.membro.papeis) ? (
        <p className="bc-company-note">{l.adminOnServer[lang]}</p>
      ) : null}
      {asking ? (
        <div className="bc-company-confirm" role="group">
          <p>{l.leaveQuestion[lang]}</p>
          <button type="button" className="bc-button" onClick={() => setAsking(false)}>
            {l.cancel[lang]}
          </button>
          <button type="button" className="bc-button bc-button-danger" onClick={() => void leave()}>
            {l.leave[lang]}
          </button>
        </div>
      ) : (
        <div className="bc-company-actions">
          <button type="button" className="bc-button" onClick={() => setAsking(true)}>
            {l.leave[lang]}
          </button>
        </div>
      )}
      <ErrorBox text={error} />
    </div>
  );
}

/** The keyring's state as the shell knows it: unreadable, and whether a new ask runs. */
export interface KeyringTrouble {
  retrying: boolean;
  onRetry: () => void;
}

/** Why the company waits while the keyring cannot be read, with a way to ask again. */
function KeyringNotice({ lang, keyring }: { lang: Lang; keyring: KeyringTrouble }) {
  return (
    <div className="bc-company-keyring" role="status" data-keyring-notice="">
      <p>{companyErrorText({ codigo: 'keyring' }, lang)}</p>
      <button
        type="button"
        className="bc-button"
        disabled={keyring.retrying}
        onClick={keyring.onRetry}
      >
        {l.tryAgain[lang]}
      </button>
    </div>
  );
}

export function CompanyDialog({
  lang,
  eu,
  view,
  onView,
  onDone,
  keyring = null,
}: {
  lang: Lang;
  eu: SessaoInfo | null;
  view: CompanyView;
  onView: (v: CompanyView) => void;
  onDone: () => void;
  keyring?: KeyringTrouble | null;
}) {
  const [status, setStatus] = useState<ServidorStatus | null>(null);
  const [loaded, setLoaded] = useState(false);
  const load = useCallback(async () => {
    setLoaded(false);
    try {
      setStatus(await empresaServidorStatus());
    } catch {
      setStatus(null); // counts as no server
    }
    setLoaded(true);
  }, []);
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the status loads with the dialog
    void load();
  }, [load]);
  const onStatus: StatusHandler = (next) => {
    if (next) setStatus(next);
    else void load();
  };
  if (!loaded) return <p className="bc-company-pulse">…</p>;
  const content =
    view === 'entrar' ? (
      <CompanyJoinForm
        lang={lang}
        onJoined={() => {
          notifyCompanyChanged();
          onDone();
        }}
        onBack={() => onView('inicio')}
      />
    ) : status?.ligado ? (
      <CompanyAdminView lang={lang} status={status} onStatus={onStatus} />
    ) : view === 'servidor' ? (
      <CompanyServerForm lang={lang} status={status} onStatus={onStatus} />
    ) : eu ? (
      <CompanyMemberView lang={lang} eu={eu} onLeft={onDone} />
    ) : (
      <CompanyStartView lang={lang} onView={onView} />
    );
  return (
    <>
      {keyring ? <KeyringNotice lang={lang} keyring={keyring} /> : null}
      {content}
    </>
  );
}

// The open dialog's view outlives the button: joining or starting a server changes the
// company, and the shell then builds the bar (and this button) anew.
let openView: CompanyView | null = null;

export function CompanyButton({
  lang,
  eu,
  keyring = null,
}: {
  lang: Lang;
  eu: SessaoInfo | null;
  /** Set while this computer's keyring cannot be read: the button says so. */
  keyring?: KeyringTrouble | null;
}) {
  const [view, setViewState] = useState<CompanyView | null>(() => openView);
  const setView = useCallback((next: CompanyView | null) => {
    openView = next;
    setViewState(next);
  }, []);
  const button = useRef<HTMLButtonElement>(null);
  const opener = useRef<HTMLElement | null>(null);
  useEffect(() => {
    const onAsk = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      const asked: CompanyView = detail === 'entrar' || detail === 'servidor' ? detail : 'inicio';
      opener.current =
        document.activeElement instanceof HTMLElement ? document.activeElement : null;
      setView(asked);
    };
    window.addEventListener(COMPANY_OPEN_EVENT, onAsk);
    return () => window.removeEventListener(COMPANY_OPEN_EVENT, onAsk);
  }, [setView]);
  const dot = eu ? (eu.conectado ? l.connected : l.offline)[lang] : null;
  const title =
    view === 'entrar'
      ? l.titleJoin[lang]
      : view === 'servidor'
        ? l.titleServer[lang]
        : l.button[lang];
  return (
    <>
      <button
        ref={button}
        type="button"
        className="bc-bar-button"
        aria-haspopup="dialog"
        onClick={() => {
          opener.current = button.current;
          setView('inicio');
        }}
      >
        <span aria-hidden="true">🏢</span> <span>{l.button[lang]}</span>
        {dot ? (
          <span
            className={`bc-company-dot ${eu?.conectado ? 'bc-company-dot-on' : 'bc-company-dot-off'}`}
            role="img"
            aria-label={dot}
            title={dot}
          />
        ) : null}
        {keyring ? (
          <span
            className="bc-company-keyring-mark"
            role="img"
            aria-label={l.keyringMark[lang]}
            title={l.keyringMark[lang]}
            data-keyring-mark=""
          >
            {'!'}
          </span>
        ) : null}
      </button>
      {view ? (
        <Modal
          label={title}
          size="md"
          closeLabel={l.close[lang]}
          opener={opener}
          fallback={button}
          onClose={() => setView(null)}
        >
          <CompanyDialog
            lang={lang}
            eu={eu}
            view={view}
            onView={setView}
            onDone={() => setView(null)}
            keyring={keyring}
          />
        </Modal>
      ) : null}
    </>
  );
}
