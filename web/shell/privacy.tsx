// The privacy page, shown at "/privacidade" and "/privacy" by both hosts; it holds no state, the
// language and the navigation belong to its host.
import { isDesktop } from './bridge';
import { openHttps } from './outside';
import {
  privacyContact,
  privacyIntro,
  privacyLabels as l,
  privacyRevoke,
  privacySections,
  privacyUpdated,
} from './privacy-texts';
import type { Lang } from '../analysis/model';
import './shell.css';

function updatedOn(lang: Lang): string {
  const [year, month, day] = privacyUpdated.split('-').map(Number);
  const date = new Date(year ?? 0, (month ?? 1) - 1, day ?? 1);
  const text = new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en-US', {
    dateStyle: 'long',
  }).format(date);
  return l.updated[lang].replace('{date}', text);
}

function OutsideLink({ href, label }: { href: string; label: string }) {
  return (
    <a
      className="bc-privacy-link"
      href={href}
      target="_blank"
      rel="noreferrer noopener"
      onClick={(event) => {
        // In the desktop window only https addresses leave, through the system browser.
        if (!isDesktop() || href.startsWith('mailto:')) return;
        event.preventDefault();
        event.stopPropagation();
        void openHttps(href);
      }}
    >
      {label}
    </a>
  );
}

export function PrivacyPage({
  lang,
  setLang,
  onGo,
}: {
  lang: Lang;
  setLang: (lang: Lang) => void;
  onGo: (path: string) => void;
}) {
  return (
    <div className="bc-privacy" data-page="privacy">
      <div className="bc-privacy-column">
        <div className="bc-privacy-bar">
          <button type="button" className="bc-button" onClick={() => onGo('/')}>
            {'← '}
            {l.back[lang]}
          </button>
          <div role="group" aria-label={l.language.en} className="bc-lang-switch">
            {(['en', 'pt'] as const).map((code) => (
              <button
                key={code}
                type="button"
                className="bc-lang-button"
                aria-pressed={lang === code}
                onClick={() => setLang(code)}
              >
                {code.toUpperCase()}
              </button>
            ))}
          </div>
        </div>
        <article className="bc-card bc-privacy-card">
          <h1>{l.heading[lang]}</h1>
          <p className="bc-privacy-updated">{updatedOn(lang)}</p>
          <p>{privacyIntro[lang]}</p>
          {privacySections.map((section) => (
            <section key={section.title.en}>
              <h2>{section.title[lang]}</h2>
              {section.paragraphs.map((p) => (
                <p key={p.en}>{p[lang]}</p>
              ))}
              {section.items ? (
                <ul className="bc-privacy-items">
                  {section.items.map((item) => (
                    <li key={item.title.en} className="bc-privacy-item">
                      <strong>{item.title[lang]}</strong>
                      <p>{item.text[lang]}</p>
                    </li>
                  ))}
                </ul>
              ) : null}
            </section>
          ))}
          <p className="bc-privacy-links">
            <OutsideLink href={privacyContact} label={l.contact[lang]} />
            <OutsideLink href={privacyRevoke} label={l.revoke[lang]} />
          </p>
        </article>
      </div>
    </div>
  );
}
