// The company's side of the studio: the card on the studio's start screen (the presentations the
// team published, or the offer to host or join a company), and the save menu's entry that
// publishes the open presentation as a new version. The studio only sees them through the
// slots `companySlots` builds.
import { useCallback, useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import type { Lang } from '../analysis/model';
import { createPortal } from 'react-dom';
import { Modal } from '../shell/modal';
import { parsePresentation, type PresentationFile } from '../studio/presentation';
import {
  companyFailureText,
  empresaAbrir,
  empresaProjetos,
  empresaPublicar,
  formatCompanyTime,
  mayPublish,
  openCompanyDialog,
  rejectionCode,
  type ProjetoInfo,
  type SessaoInfo,
} from './api';
import { presentationLabels as l, presentationTexts as t } from './texts';
import './company.css';

/** Where an open presentation came from when it is a published version. */
export interface PublishedOrigin {
  projeto: string;
  numero: number;
  publicadaPor: string;
  publicadaEm: number;
  /** False when the version came from this computer's cache: the server did not answer. */
  conectado: boolean;
}

export type OpenPublished = (file: PresentationFile, origin: PublishedOrigin) => void;

export interface PublishFields {
  /** Builds the presentation as the studio holds it at the moment of the call. */
  file: () => PresentationFile;
  projectId: string;
  origin: PublishedOrigin | null;
}

/** What the studio mounts from company mode. */
export interface StudioSlots {
  start: (open: OpenPublished) => ReactNode;
  canPublish: boolean;
  publish: (fields: PublishFields) => ReactNode;
}

export function companySlots(eu: SessaoInfo | null, lang: Lang): StudioSlots {
  return {
    start: (open) => <CompanyPresentations lang={lang} eu={eu} open={open} />,
    canPublish: eu !== null && mayPublish(eu.membro.papeis),
    publish: (fields) => <PublishMenuItem lang={lang} {...fields} />,
  };
}

/**
 * Fetches the latest version of `projeto` and reads it as a presentation file. Rejects with
 * {codigo: "resposta"} when the file is not one; rejections of the command pass unchanged.
 */
export async function openPublished(
  projeto: string,
): Promise<{ file: PresentationFile; origin: PublishedOrigin }> {
  const answer = await empresaAbrir(projeto);
  const file = parsePresentation(answer.arquivo);
  if (!file) throw { codigo: 'resposta' };
  return {
    file,
    origin: {
      projeto,
      numero: answer.versao.numero,
      publicadaPor: answer.versao.publicada_por,
      publicadaEm: answer.versao.publicada_em,
      conectado: answer.conectado,
    },
  };
}

/** The version a publication of `projectId` builds on: the opened one, for that project only. */
export function publishBase(origin: PublishedOrigin | null, projectId: string): number | null {
  return origin && origin.projeto === projectId ? origin.numero : null;
}

export function CompanyPresentations({
  lang,
  eu,
  open,
}: {
  lang: Lang;
  eu: SessaoInfo | null;
  open: OpenPublished;
}) {
  return eu ? (
    <CompanyPresentationList lang={lang} eu={eu} open={open} />
  ) : (
    <CompanyOfferCard lang={lang} />
  );
}

export function CompanyOfferCard({ lang }: { lang: Lang }) {
  return (
    <section className="bc-card bc-company-card" aria-label={l.company[lang]}>
      <h2 className="bc-company-card-title">
        <span aria-hidden="true">🏢 </span>
        {l.company[lang]}
      </h2>
      <p className="bc-company-lead">{l.offerLead[lang]}</p>
      <div className="bc-company-actions">
        <button type="button" className="bc-button" onClick={() => openCompanyDialog('servidor')}>
          {l.offerServer[lang]}
        </button>
        <button
          type="button"
          className="bc-button bc-button-primary"
          onClick={() => openCompanyDialog('entrar')}
        >
          {l.offerJoin[lang]}
        </button>
      </div>
    </section>
  );
}

interface Listing {
  projetos: ProjetoInfo[];
  conectado: boolean;
}

export function CompanyPresentationList({
  lang,
  eu,
  open,
}: {
  lang: Lang;
  eu: SessaoInfo;
  open: OpenPublished;
}) {
  const [list, setList] = useState<Listing | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [opening, setOpening] = useState<string | null>(null);
  // A focus and a language change can ask twice at once: only the latest answer is shown.
  const asked = useRef(0);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const refresh = useCallback(async () => {
    const ticket = ++asked.current;
    try {
      const answer = await empresaProjetos();
      if (!alive.current || ticket !== asked.current) return;
      setList(answer);
      setError(null);
    } catch (reason) {
      if (!alive.current || ticket !== asked.current) return;
      setError(companyFailureText(reason, lang));
    }
  }, [lang]);

  // Asked again when the language changes too: `refresh` changes with it.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the list loads with the card
    void refresh();
  }, [refresh]);

  useEffect(() => {
    const onFocus = () => void refresh();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [refresh]);

  const openProject = async (id: string) => {
    setOpening(id);
    setError(null);
    try {
      const { file, origin } = await openPublished(id);
      if (alive.current) open(file, origin);
    } catch (reason) {
      if (alive.current) setError(companyFailureText(reason, lang));
    } finally {
      if (alive.current) setOpening(null);
    }
  };

  const title = t.listTitle[lang](eu.empresa.nome);
  let body: ReactNode = null;
  if (list === null && error === null) {
    body = (
      <p className="bc-company-pulse" aria-busy="true">
        …
      </p>
    );
  } else if (list && list.projetos.length === 0) {
    body = <p className="bc-company-note">{l.empty[lang]}</p>;
  } else if (list) {
    body = (
      <ul className="bc-company-projects">
        {list.projetos.map((p) => (
          <li key={p.id} className="bc-company-project">
            <div className="bc-company-project-text">
              <strong className="bc-company-project-name" title={p.nome}>
                {p.nome}
              </strong>
              <small>
                {p.id}
                {' · '}
                {t.versionLine[lang](
                  p.ultima.numero,
                  p.ultima.publicada_por,
                  formatCompanyTime(p.ultima.publicada_em, lang),
                )}
              </small>
            </div>
            <button
              type="button"
              className="bc-button"
              disabled={opening !== null}
              onClick={() => void openProject(p.id)}
            >
              {opening === p.id ? l.opening[lang] : l.open[lang]}
            </button>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <section className="bc-card bc-company-card" aria-label={title}>
      <div className="bc-company-card-head">
        <h2 className="bc-company-card-title">
          <span aria-hidden="true">🏢 </span>
          {title}
        </h2>
        <button type="button" className="bc-button" onClick={() => void refresh()}>
          <span aria-hidden="true">↻ </span>
          {l.refresh[lang]}
        </button>
      </div>
      {list && !list.conectado ? (
        <p className="bc-company-warn" role="status">
          {l.offline[lang]}
        </p>
      ) : null}
      {error ? (
        <p className="bc-company-error" role="alert">
          {error}
        </p>
      ) : null}
      {body}
    </section>
  );
}

export function PublishMenuItem({ lang, ...fields }: PublishFields & { lang: Lang }) {
  const [shown, setShown] = useState(false);
  const entry = useRef<HTMLButtonElement>(null);
  // The entry sits in a drop-down, which hides what it holds once closed (a press inside the
  // dialog closes it): the dialog lives at the end of the body, and the focus goes back to the
  // menu's own button when the entry is no longer on screen.
  const returnTo = useRef<HTMLElement | null>(null);
  const close = () => {
    const button = entry.current;
    returnTo.current =
      button && button.getClientRects().length > 0
        ? button
        : (button?.closest('details')?.querySelector('summary') ?? null);
    setShown(false);
  };
  return (
    <>
      <button
        ref={entry}
        type="button"
        className="bc-menu-item"
        aria-haspopup="dialog"
        data-company-publish=""
        onClick={() => setShown(true)}
      >
        <span aria-hidden="true">🏢 </span>
        {l.publishToCompany[lang]}
      </button>
      {shown
        ? createPortal(
            <Modal
              label={l.publishToCompany[lang]}
              closeLabel={l.close[lang]}
              opener={returnTo}
              onClose={close}
            >
              <PublishDialog lang={lang} {...fields} />
            </Modal>,
            document.body,
          )
        : null}
    </>
  );
}

type Message = { text: string; ok: boolean } | null;

export function PublishDialog({ lang, file, projectId, origin }: PublishFields & { lang: Lang }) {
  const [id, setId] = useState(projectId);
  const [name, setName] = useState(() => file().model.repo.name);
  const [last, setLast] = useState<{ projeto: string; numero: number } | null>(null);
  const [conflict, setConflict] = useState(false);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message>(null);
  const running = useRef(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  // What this dialog published last is the base for the same id, so a second publication in
  // a row never conflicts with the first.
  const base = last && last.projeto === id ? last.numero : publishBase(origin, id);
  const blank = id.trim() === '' || name.trim() === '';

  const publish = async (force: boolean) => {
    if (blank || running.current) return;
    running.current = true;
    setBusy(true);
    setMessage(null);
    try {
      const n = await empresaPublicar(id.trim(), name.trim(), JSON.stringify(file()), base, force);
      if (!alive.current) return;
      setLast({ projeto: id, numero: n });
      setConflict(false);
      setMessage({ text: t.published[lang](n), ok: true });
    } catch (reason) {
      if (!alive.current) return;
      if (rejectionCode(reason) === 'conflito') setConflict(true);
      setMessage({ text: companyFailureText(reason, lang), ok: false });
    } finally {
      running.current = false;
      if (alive.current) setBusy(false);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (!conflict) void publish(false);
  };

  return (
    <form className="bc-company-view" onSubmit={onSubmit}>
      <p className="bc-company-lead">{l.publishLead[lang]}</p>
      <label className="bc-company-field">
        <span>{l.teamName[lang]}</span>
        <input
          value={name}
          maxLength={200}
          data-autofocus=""
          onChange={(e) => setName(e.currentTarget.value)}
        />
      </label>
      <label className="bc-company-field">
        <span>{l.project[lang]}</span>
        <input
          className="bc-company-mono"
          value={id}
          spellCheck={false}
          onChange={(e) => {
            setId(e.currentTarget.value);
            setConflict(false);
          }}
        />
      </label>
      <small className="bc-company-note">{l.projectNote[lang]}</small>
      {message ? (
        message.ok ? (
          <p className="bc-company-ok" role="status">
            {message.text}
          </p>
        ) : (
          <p className="bc-company-error" role="alert">
            {message.text}
          </p>
        )
      ) : null}
      <div className="bc-company-actions">
        {conflict ? (
          <button
            type="button"
            className="bc-button bc-button-danger"
            disabled={busy}
            onClick={() => void publish(true)}
          >
            {busy ? l.publishing[lang] : l.publishAnyway[lang]}
          </button>
        ) : (
          <button type="submit" className="bc-button bc-button-primary" disabled={busy || blank}>
            {busy ? l.publishing[lang] : l.publish[lang]}
          </button>
        )}
      </div>
    </form>
  );
}
