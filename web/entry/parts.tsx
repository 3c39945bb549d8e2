// The web entry's screen furniture: the logo, the switch between the building and the studio,
// the login forms, the weather and language groups with the language hint, the landing and status
// cards, the side panel, the building navigation and the step dots of a flat's loop.

import { useId, useState, type ReactNode } from 'react';
import type { Weather } from '../building/street/weather';
import { weathers } from '../building/street/weather';
import { residentDoes, roleInfo, type FlatRecord } from '../flats/flat';
import { roles, type Role } from '../flats/tables';
import { FloorButton, floorRows, type FloorClasses } from '../player/floor-button';
import { normaliseLogin } from './building';
import { modelsCredit, makerCredit, suggestedLogins } from './settings';
import {
  apartmentsCount,
  buildingOf,
  entryTexts as t,
  errorText,
  hintTexts,
  loadingText,
  openPrs,
  residentsCount,
  weatherIcons,
  weatherNames,
} from './texts';
import type { ReadyState, Trip } from './use-building';
import type { Lang } from '../analysis/bilingual';

/** The product's logo: a small coral building with four windows and a teal door. */
export function Logo() {
  return (
    <svg width="34" height="34" viewBox="0 0 34 34" aria-hidden="true" className="bc-web-logo">
      <rect x="6" y="5" width="22" height="26" rx="3" fill="#f0786a" />
      <rect x="4" y="3" width="26" height="4" rx="2" fill="#e2554f" />
      <rect x="10" y="10" width="5" height="5" rx="1" fill="#ffffff" />
      <rect x="19" y="10" width="5" height="5" rx="1" fill="#fff3b0" />
      <rect x="10" y="18" width="5" height="5" rx="1" fill="#fff3b0" />
      <rect x="19" y="18" width="5" height="5" rx="1" fill="#ffffff" />
      <rect x="14" y="25" width="6" height="6" rx="1" fill="#3f9c8f" />
    </svg>
  );
}

export interface ModeSwitchProps {
  mode: 'town' | 'studio';
  lang: Lang;
  onTown: () => void;
  onStudio: () => void;
  onPrepare: () => void;
}

/** The two-button switch between the building and the studio; the current one is pressed. */
export function ModeSwitch({ mode, lang, onTown, onStudio, onPrepare }: ModeSwitchProps) {
  const button = (
    which: 'town' | 'studio',
    icon: string,
    label: string,
    title: string,
    onPress: () => void,
  ) => {
    const current = mode === which;
    return (
      <button
        type="button"
        className={`bc-web-mode${current ? ' bc-web-mode-current' : ''}`}
        aria-pressed={current}
        disabled={current}
        title={title}
        onClick={onPress}
        onMouseEnter={current ? undefined : onPrepare}
        onFocus={current ? undefined : onPrepare}
      >
        <span aria-hidden="true">{icon}</span> {label}
      </button>
    );
  };
  return (
    <div className="bc-web-modes" role="group" aria-label={t.mode[lang]}>
      {button('town', '🏢', t.town[lang], t.townTitle[lang], onTown)}
      {button('studio', '🎬', t.studio[lang], t.studioModeTitle[lang], onStudio)}
    </div>
  );
}

/** A login form; it navigates only when what was typed holds a login. */
export function LoginForm({
  lang,
  initial = '',
  large = false,
  onLogin,
}: {
  lang: Lang;
  initial?: string;
  large?: boolean;
  onLogin: (login: string) => void;
}) {
  const [typed, setTyped] = useState(initial);
  const id = useId();
  return (
    <form
      className={large ? 'bc-web-login bc-web-login-large' : 'bc-web-login'}
      role="search"
      onSubmit={(event) => {
        event.preventDefault();
        const login = normaliseLogin(typed);
        if (login !== '') onLogin(login);
      }}
    >
      <label htmlFor={id} className="bc-web-at">
        @
      </label>
      <input
        id={id}
        name="login"
        value={typed}
        placeholder={t.placeholder[lang]}
        aria-label={t.placeholder[lang]}
        autoCapitalize="none"
        autoCorrect="off"
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => setTyped(event.target.value)}
      />
      <button type="submit">{t.build[lang]}</button>
    </form>
  );
}

export function WeatherGroup({
  lang,
  weather,
  auto,
  onPick,
  onAuto,
}: {
  lang: Lang;
  weather: Weather;
  auto: boolean;
  onPick: (w: Weather) => void;
  onAuto: () => void;
}) {
  return (
    <div className="bc-web-group" role="group" aria-label={t.weather[lang]}>
      {weathers.map((w) => (
        <button
          key={w}
          type="button"
          className={w === weather ? 'bc-web-chip bc-web-chip-on' : 'bc-web-chip'}
          aria-pressed={w === weather}
          aria-label={weatherNames[w][lang]}
          title={weatherNames[w][lang]}
          onClick={() => onPick(w)}
        >
          {weatherIcons[w]}
        </button>
      ))}
      <button
        type="button"
        className={auto ? 'bc-web-chip bc-web-chip-on' : 'bc-web-chip'}
        aria-pressed={auto}
        onClick={onAuto}
      >
        {t.auto[lang]}
      </button>
    </div>
  );
}

export function LanguageGroup({
  lang,
  setLang,
  hint,
  onCloseHint,
}: {
  lang: Lang;
  setLang: (lang: Lang) => void;
  hint: boolean;
  onCloseHint: () => void;
}) {
  const other: Lang = lang === 'pt' ? 'en' : 'pt';
  const words = lang === 'en' ? hintTexts.toPortuguese : hintTexts.toEnglish;
  return (
    <div className="bc-web-group bc-web-langs" role="group" aria-label={t.language[lang]}>
      {(['en', 'pt'] as const).map((l) => (
        <span key={l} className="bc-web-lang-slot">
          <button
            type="button"
            className={l === lang ? 'bc-web-chip bc-web-chip-on' : 'bc-web-chip'}
            aria-pressed={l === lang}
            lang={l === 'pt' ? 'pt-BR' : 'en'}
            onClick={() => setLang(l)}
          >
            {l.toUpperCase()}
          </button>
          {hint && l === other ? (
            <span className="bc-web-hint" lang={other === 'pt' ? 'pt-BR' : 'en'}>
              <span aria-hidden="true" className="bc-web-hint-arrow">
                ↑
              </span>
              <button type="button" className="bc-web-hint-text" onClick={() => setLang(other)}>
                {words.text}
              </button>
              <button
                type="button"
                className="bc-web-hint-close"
                aria-label={words.close}
                title={words.close}
                onClick={onCloseHint}
              >
                {'×'}
              </button>
            </span>
          ) : null}
        </span>
      ))}
    </div>
  );
}

/** Preloads the studio when the pointer or the focus comes near a way into it. */
export interface StudioWay {
  onStudio: () => void;
  onPrepare: () => void;
}

export function LandingCard({
  lang,
  onGo,
  studio,
}: {
  lang: Lang;
  onGo: (path: string) => void;
  studio: StudioWay;
}) {
  return (
    <section className="bc-web-card bc-web-landing" aria-labelledby="bc-web-landing-title">
      <div className="bc-web-landing-icon" aria-hidden="true">
        🏢
      </div>
      <h1 id="bc-web-landing-title">{t.landingTitle[lang]}</h1>
      <p className="bc-web-lead">{t.landingLead[lang]}</p>
      <LoginForm lang={lang} large onLogin={(login) => onGo(`/${encodeURIComponent(login)}`)} />
      <p className="bc-web-examples">
        <span>{t.examples[lang]}</span>{' '}
        {suggestedLogins.map((login) => (
          <button
            key={login}
            type="button"
            className="bc-web-pill"
            onClick={() => onGo(`/${encodeURIComponent(login)}`)}
          >
            @{login}
          </button>
        ))}
        <button type="button" className="bc-web-pill" onClick={() => onGo('/demo')}>
          {t.demo[lang]}
        </button>
      </p>
      <a
        className="bc-web-studio-link"
        href="/studio"
        onClick={(event) => {
          event.preventDefault();
          studio.onStudio();
        }}
        onMouseEnter={studio.onPrepare}
        onFocus={studio.onPrepare}
      >
        <span aria-hidden="true" className="bc-web-studio-key">
          🔑
        </span>
        <span>
          <strong>{t.studioTitle[lang]}</strong>
          <span className="bc-web-studio-lead">{t.studioLead[lang]}</span>
        </span>
        <span aria-hidden="true">→</span>
      </a>
      <p className="bc-web-note">{t.note[lang]}</p>
    </section>
  );
}

export function StatusCard({
  lang,
  login,
  error,
  onGo,
}: {
  lang: Lang;
  login: string;
  error: string | null;
  onGo: (path: string) => void;
}) {
  if (error === null) {
    return (
      <section className="bc-web-card bc-web-status">
        <div className="bc-web-status-icon bc-web-bounce" aria-hidden="true">
          🏗️
        </div>
        <p className="bc-web-status-text" role="status" aria-live="polite">
          {loadingText(login)[lang]}
        </p>
        <p className="bc-web-lead">{t.loadingLead[lang]}</p>
      </section>
    );
  }
  const icon = error === 'not-found' ? '🔎' : error === 'no-repos' ? '🏚️' : '😵';
  return (
    <section className="bc-web-card bc-web-status">
      <div className="bc-web-status-icon" aria-hidden="true">
        {icon}
      </div>
      <p className="bc-web-status-text" role="alert">
        {errorText(error, login)[lang]}
      </p>
      <LoginForm lang={lang} key={login} onLogin={(next) => onGo(`/${encodeURIComponent(next)}`)} />
    </section>
  );
}

export interface NavigationProps {
  lang: Lang;
  at: number;
  count: number;
  trip: Trip;
  hasNext: boolean;
  onVisit: (delta: number) => void;
  /** Shows the "Building i of n" chip (narrow screens). */
  chip: boolean;
}

export function BuildingNavigation({
  lang,
  at,
  count,
  trip,
  hasNext,
  onVisit,
  chip,
}: NavigationProps) {
  const moving = trip === 'moving';
  const label =
    trip === 'moving'
      ? t.walking[lang]
      : trip === 'failed'
        ? t.tripFailed[lang]
        : trip === 'too-large'
          ? t.tripTooLarge[lang]
          : t.nextBuilding[lang];
  return (
    <div className="bc-web-nav">
      {at > 0 ? (
        <button
          type="button"
          className="bc-web-nav-back"
          aria-label={t.previousBuilding[lang]}
          title={t.previousBuilding[lang]}
          disabled={moving}
          onClick={() => onVisit(-1)}
        >
          ←
        </button>
      ) : null}
      {chip ? <span className="bc-web-nav-chip">{buildingOf(at + 1, count)[lang]}</span> : null}
      {hasNext ? (
        <button
          type="button"
          className={
            trip === 'failed' || trip === 'too-large'
              ? 'bc-web-nav-next bc-web-nav-failed'
              : 'bc-web-nav-next'
          }
          disabled={moving}
          onClick={() => onVisit(1)}
        >
          {label} <span aria-hidden="true">→</span>
        </button>
      ) : null}
    </div>
  );
}

const isRole = (role: string): role is Role => (roles as readonly string[]).includes(role);

function StatusChips({ flat, lang }: { flat: FlatRecord; lang: Lang }) {
  const chips: { key: string; icon: string; text: string; tone: string }[] = [];
  const open = flat.status.prs?.open ?? 0;
  if (open > 0) chips.push({ key: 'prs', icon: '📬', text: openPrs(open)[lang], tone: 'amber' });
  if (flat.status.prs?.conflict)
    chips.push({ key: 'conflict', icon: '💥', text: t.mergeConflict[lang], tone: 'red' });
  if (flat.status.ci === 'failing')
    chips.push({ key: 'ci', icon: '❌', text: t.testsFailing[lang], tone: 'red' });
  if (flat.status.ci === 'passing')
    chips.push({ key: 'ci', icon: '✅', text: t.testsPassing[lang], tone: 'green' });
  if (chips.length === 0) return null;
  return (
    <ul className="bc-web-chips">
      {chips.map((c) => (
        <li key={c.key} className={`bc-web-status-chip bc-web-tone-${c.tone}`}>
          <span aria-hidden="true">{c.icon}</span> {c.text}
        </li>
      ))}
    </ul>
  );
}

export function FlatPanel({
  flat,
  lang,
  owner,
  studioLink,
  onBack,
  onGo,
}: {
  flat: FlatRecord;
  lang: Lang;
  owner: string;
  studioLink: boolean;
  onBack: () => void;
  onGo: (path: string) => void;
}) {
  const studioPath = `/studio/${encodeURIComponent(owner)}/${encodeURIComponent(flat.repo)}`;
  return (
    <div className="bc-web-panel-body">
      <button type="button" className="bc-web-back" onClick={onBack}>
        ← {t.back[lang]}
      </button>
      <h2 className="bc-web-repo">{flat.repo}</h2>
      <p className="bc-web-intro">{flat.intro[lang]}</p>
      <StatusChips flat={flat} lang={lang} />
      {flat.url && studioLink ? (
        <a
          className="bc-web-action"
          href={studioPath}
          onClick={(event) => {
            event.preventDefault();
            onGo(studioPath);
          }}
        >
          {t.openInStudio[lang]} →
        </a>
      ) : null}
      {flat.url ? (
        <p className="bc-web-github">
          <a className="bc-web-action" href={flat.url} target="_blank" rel="noreferrer noopener">
            {t.onGitHub[lang]} ↗
          </a>
          {flat.stars > 0 ? <span className="bc-web-stars">★ {flat.stars}</span> : null}
        </p>
      ) : null}
      <h3>{t.cast[lang]}</h3>
      {flat.cast.length === 0 ? (
        <p className="bc-web-muted">{residentsCount(0)[lang]}</p>
      ) : (
        <ul className="bc-web-cast">
          {flat.cast.map((m) => {
            const known = isRole(m.role);
            return (
              <li key={m.id}>
                <span className="bc-web-dot" style={{ background: m.color }} aria-hidden="true" />
                <span>
                  <strong>
                    {m.tech} · {known ? roleInfo(m.role as Role).name[lang] : m.role}
                  </strong>
                  {known ? (
                    <span className="bc-web-does">
                      {residentDoes(m.role as Role, m.tech)[lang]}
                    </span>
                  ) : null}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      <p className="bc-web-note">{t.note[lang]}</p>
    </div>
  );
}

const floorClasses: FloorClasses = {
  button: 'bc-web-flat',
  hover: 'bc-web-flat-hover',
  number: 'bc-web-floor',
};

export function BuildingPanel({
  state,
  lang,
  count,
  demo,
  hovered,
  onHover,
  onEnter,
  navigation,
}: {
  state: ReadyState;
  lang: Lang;
  count: number;
  demo: boolean;
  hovered: string | null;
  onHover: (id: string | null) => void;
  onEnter: (id: string) => void;
  navigation: ReactNode;
}) {
  const flats = state.lots[state.at]?.flats ?? [];
  return (
    <div className="bc-web-panel-body">
      <div className="bc-web-owner">
        {state.owner.avatarUrl ? (
          <img
            className="bc-web-avatar"
            src={state.owner.avatarUrl}
            alt=""
            width={44}
            height={44}
          />
        ) : null}
        <div>
          <h2 className="bc-web-login-name">@{state.owner.login}</h2>
          <p className="bc-web-muted">{apartmentsCount(state.total)[lang]}</p>
        </div>
      </div>
      {count > 1 ? (
        <>
          <p className="bc-web-which">{buildingOf(state.at + 1, count)[lang]}</p>
          {navigation}
        </>
      ) : null}
      {demo ? <p className="bc-web-demo-note">{t.demoNote[lang]}</p> : null}
      <ul className="bc-web-flats" aria-label={t.flats[lang]}>
        {floorRows(flats).map(({ flat, floor }) => {
          const noCode = flat.language.name === '—';
          const devops = flat.cast.find((m) => m.role === 'devops');
          return (
            <li key={flat.id}>
              <FloorButton
                id={flat.id}
                floor={floor}
                hovered={hovered === flat.id}
                classes={floorClasses}
                onHover={onHover}
                onEnter={onEnter}
              >
                <span className="bc-web-flat-text">
                  <span className="bc-web-flat-name">{flat.repo}</span>
                  <span className="bc-web-flat-meta">
                    <span
                      className="bc-web-dot"
                      style={{ background: flat.language.color }}
                      aria-hidden="true"
                    />
                    {noCode ? t.noCode[lang] : flat.language.name} ·{' '}
                    {residentsCount(flat.cast.length)[lang]}
                  </span>
                </span>
                {devops?.tech === 'Docker' ? (
                  <span className="bc-web-badge">{t.docker[lang]}</span>
                ) : null}
              </FloorButton>
            </li>
          );
        })}
      </ul>
      <p className="bc-web-note">{t.note[lang]}</p>
    </div>
  );
}

export function Credits({ lang, onGo }: { lang: Lang; onGo: (path: string) => void }) {
  const privacy = lang === 'pt' ? '/privacidade' : '/privacy';
  return (
    <p className="bc-web-credits">
      {t.madeBy[lang]} {makerCredit.name}
      {makerCredit.links.map((link) => (
        <span key={link.href}>
          {' · '}
          <a href={link.href} target="_blank" rel="noreferrer noopener">
            {link.label}
          </a>
        </span>
      ))}
      {' · '}
      <a
        href={privacy}
        onClick={(event) => {
          event.preventDefault();
          onGo(privacy);
        }}
      >
        {t.privacy[lang]}
      </a>
      {' · '}
      <span>{modelsCredit[lang]}</span>
    </p>
  );
}
