// The web entry: the whole page in an ordinary browser. It keeps the language, the route with the
// browser's history, the weather, the view (the building, a flat being entered, or inside one),
// the white flash between views, and the building state of the login on show; it shows the
// landing card, the demo building, an account's building, the privacy page or the studio, which
// it loads on demand. Every timer it starts is cleared when the route changes or the page goes.

import {
  Component,
  lazy,
  Suspense,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import '@fontsource-variable/nunito';
import type { View } from '../building/camera/framing';
import type { StageCaption } from '../building/staging/types';
import { weathers, type Weather } from '../building/street/weather';
import { parseRoute, type Route } from '../shell/routes';
import { readStored, writeStored } from '../shell/storage';
import { browserLang } from '../shell/texts';
import type { StudioProps } from '../shell/neighbours';
import { flatCharacterModels, flatFurnitureModels } from '../flats/tables';
import { useFlatTransition, useTimers, type Timers } from '../player/flat-transition';
import { shownView } from '../player/player-view';
import { StepControl } from '../player/step-control';
import '../player/player.css';
import { demoBuilding } from './demo';
import {
  BuildingNavigation,
  BuildingPanel,
  Credits,
  FlatPanel,
  LandingCard,
  LanguageGroup,
  LoginForm,
  Logo,
  ModeSwitch,
  StatusCard,
  WeatherGroup,
} from './parts';
import { entryTexts as t, pageTitle } from './texts';
import { accountStatus, buildingCount, shownBuilding } from './town';
import { useAsleep, useCardBand, useMedia, useWeatherCycle } from './town-hooks';
import { hasNextBuilding, useBuilding } from './use-building';
import './entry.css';
import type { Lang } from '../analysis/bilingual';

const BuildingScene = lazy(() =>
  import('../building/view/scene').then((m) => ({ default: m.BuildingScene })),
);
const PrivacyPage = lazy(() =>
  import('../shell/privacy').then((m) => ({ default: m.PrivacyPage })),
);

type StudioComponent = (props: StudioProps) => ReactNode;
let studioModule: Promise<StudioComponent> | null = null;
/** Loads the studio once; a failed load may be tried again later. */
function loadStudio(): Promise<StudioComponent> {
  studioModule ??= import('../studio/studio').then(
    (m) => m.Studio as StudioComponent,
    (reason: unknown) => {
      studioModule = null;
      throw reason;
    },
  );
  return studioModule;
}
const Studio = lazy(() => loadStudio().then((Studio) => ({ default: Studio })));

const LANG_KEY = 'lang';
const HINT_KEY = 'langHintSeen';

function initialLang(): Lang {
  const stored = readStored(LANG_KEY);
  if (stored === 'pt' || stored === 'en') return stored;
  return browserLang();
}

const documentLang = (lang: Lang) => (lang === 'pt' ? 'pt-BR' : 'en');

const weatherGradients: Record<Weather, string> = {
  sun: 'linear-gradient(#cfe0ff 0%, #e6ecff 45%, #f1f0ff 100%)',
  clouds: 'linear-gradient(#d5dbe8 0%, #e4e8f1 50%, #eceef4 100%)',
  rain: 'linear-gradient(#a9b3c9 0%, #c4cad9 50%, #d3d8e3 100%)',
  night: 'linear-gradient(#141a3d 0%, #27306a 55%, #3a3f78 100%)',
};

/** Keeps the page standing when a part of it fails: a card with a way to reload. */
class PageBoundary extends Component<{ lang: Lang; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    if (!this.state.failed) return this.props.children;
    const { lang } = this.props;
    return (
      <div className="bc-web-failed" role="alert">
        <p>{t.somethingWrong[lang]}</p>
        <button type="button" onClick={() => location.reload()}>
          {t.reload[lang]}
        </button>
      </div>
    );
  }
}

/** The 3-D scene alone may fail (no WebGL): the cards and the panel stay usable. */
class SceneBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? null : this.props.children;
  }
}

interface Caption {
  text: StageCaption | null;
  step: number;
  total: number;
}

const noCaption: Caption = { text: null, step: -1, total: 0 };

export function App() {
  const [lang, setLangState] = useState<Lang>(initialLang);
  const [route, setRoute] = useState<Route>(() => parseRoute(location.pathname));
  const [hint, setHint] = useState(() => readStored(HINT_KEY) !== '1');
  const token = useRef(0);
  const lastTown = useRef(route.studio ? '/' : location.pathname);
  const [view, setView] = useState<View>({ mode: 'building', entering: null });
  // The last route the building layer showed: it stays under the studio and the privacy page.
  const [townRoute, setTownRoute] = useState<Route | null>(() =>
    !route.studio && !route.privacy ? route : null,
  );
  const townSeen = townRoute !== null;
  const timers = useTimers();

  useEffect(() => {
    document.documentElement.lang = documentLang(lang);
  }, [lang]);

  const closeHint = useCallback(() => {
    setHint(false);
    writeStored(HINT_KEY, '1');
  }, []);
  useEffect(() => {
    if (!hint) return;
    const id = setTimeout(closeHint, 15_000);
    return () => clearTimeout(id);
  }, [hint, closeHint]);

  const setLang = useCallback(
    (next: Lang) => {
      setLangState(next);
      document.documentElement.lang = documentLang(next);
      writeStored(LANG_KEY, next);
      closeHint();
    },
    [closeHint],
  );

  /** Shows a route: the studio's code first when it goes there; only the latest call applies. */
  const show = useCallback(
    async (path: string, push: boolean) => {
      const mine = ++token.current;
      const next = parseRoute(path);
      if (next.studio) await loadStudio().catch(() => undefined);
      if (mine !== token.current) return;
      if (push) history.pushState(null, '', path);
      timers.clear();
      setRoute(next);
      setView({ mode: 'building', entering: null });
      if (!next.studio) lastTown.current = path;
      if (!next.studio && !next.privacy) setTownRoute(next);
    },
    [timers],
  );
  const go = useCallback((path: string) => void show(path, true), [show]);

  useEffect(() => {
    const onPop = () => void show(location.pathname, false);
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, [show]);

  useEffect(() => {
    if (!route.studio) document.title = pageTitle(route.login);
  }, [route]);

  const studioWay = useMemo(
    () => ({
      onStudio: () => go('/studio'),
      onPrepare: () => void loadStudio().catch(() => undefined),
    }),
    [go],
  );

  if (route.privacy) {
    return (
      <div data-app="web" className="bc-web">
        <Suspense fallback={<div className="bc-web-plain" />}>
          <PrivacyPage lang={lang} setLang={setLang} onGo={go} />
        </Suspense>
        {townSeen ? (
          <Town
            hidden
            route={townRoute}
            lang={lang}
            setLang={setLang}
            hint={hint}
            closeHint={closeHint}
            view={view}
            setView={setView}
            go={go}
            timers={timers}
            studioWay={studioWay}
          />
        ) : null}
      </div>
    );
  }

  const town = townRoute ? (
    <Town
      hidden={Boolean(route.studio)}
      route={townRoute}
      lang={lang}
      setLang={setLang}
      hint={hint}
      closeHint={closeHint}
      view={view}
      setView={setView}
      go={go}
      timers={timers}
      studioWay={studioWay}
    />
  ) : null;

  return (
    <div data-app="web" className="bc-web">
      <PageBoundary lang={lang}>
        {town}
        <StudioLayer
          route={route}
          overlay={townSeen}
          lang={lang}
          setLang={setLang}
          go={go}
          onTown={() => go(lastTown.current)}
        />
      </PageBoundary>
    </div>
  );
}

/** The studio, full page, or over the building when the building was shown before. */
function StudioLayer({
  route,
  overlay,
  lang,
  setLang,
  go,
  onTown,
}: {
  route: Route;
  overlay: boolean;
  lang: Lang;
  setLang: (lang: Lang) => void;
  go: (path: string) => void;
  onTown: () => void;
}) {
  const open = Boolean(route.studio);
  // The last studio route, kept while the overlay fades out.
  const [shown, setShown] = useState<Route['studio'] | null>(route.studio ?? null);
  const [closing, setClosing] = useState(false);
  const reduced = useMedia('(prefers-reduced-motion: reduce)');
  if (open && route.studio !== shown) {
    setShown(route.studio);
    setClosing(false);
  }
  if (!open && shown && !closing) {
    if (!overlay || reduced) setShown(null);
    else setClosing(true);
  }
  useEffect(() => {
    if (!closing) return;
    const id = setTimeout(() => {
      setShown(null);
      setClosing(false);
    }, 260);
    return () => clearTimeout(id);
  }, [closing]);
  if (!shown) return null;
  const studio = (
    <Suspense fallback={<div className="bc-web-plain" />}>
      <Studio
        owner={shown.owner}
        repo={shown.repo}
        lang={lang}
        setLang={setLang}
        onGo={go}
        onTown={onTown}
        desktop={false}
        headerActions={
          <ModeSwitch
            mode="studio"
            lang={lang}
            onTown={onTown}
            onStudio={() => undefined}
            onPrepare={() => undefined}
          />
        }
        slots={{ start: () => null, canPublish: false, publish: () => null }}
      />
    </Suspense>
  );
  if (!overlay) return <div className="bc-web-studio-page">{studio}</div>;
  const motion = reduced ? ' bc-web-still' : '';
  return (
    <div
      className={`bc-web-studio-overlay${closing ? ' bc-web-studio-closing' : ''}${motion}`}
      inert={closing}
    >
      {studio}
    </div>
  );
}

interface TownProps {
  hidden: boolean;
  route: Route;
  lang: Lang;
  setLang: (lang: Lang) => void;
  hint: boolean;
  closeHint: () => void;
  view: View;
  setView: (view: View) => void;
  go: (path: string) => void;
  timers: Timers;
  studioWay: { onStudio: () => void; onPrepare: () => void };
}

/** The building layer: the street scene with the header, the cards, the panel and the bar. */
function Town(props: TownProps) {
  const { hidden, route, lang, view, setView, go, timers } = props;
  const landing = route.login === null && !route.demo;
  const account = route.login !== null;
  const { state: accountState, prepare, go: goBuilding } = useBuilding(route.login);
  const ready = shownBuilding(account, accountState, demoBuilding);
  const flats = useMemo(() => (ready ? (ready.lots[ready.at]?.flats ?? []) : []), [ready]);
  const [weather, setWeather] = useState<Weather>('sun');
  const [auto, setAuto] = useState(true);
  const [flash, setFlash] = useState(false);
  const [hovered, setHovered] = useState<string | null>(null);
  const [caption, setCaption] = useState<Caption>(noCaption);
  const [moved, setMoved] = useState(false);
  const [recenter, setRecenter] = useState(0);
  const reduced = useMedia('(prefers-reduced-motion: reduce)');
  const wide = useMedia('(min-width: 64rem)');
  const coarse = useMedia('(pointer: coarse)');
  const root = useRef<HTMLDivElement>(null);
  const header = useRef<HTMLElement>(null);
  const footer = useRef<HTMLElement>(null);

  const asleep = useAsleep(hidden);

  // The rooms' furniture and the residents load while the street is shown, so that stepping
  // into a flat does not wait for them.
  useEffect(() => {
    void import('../building/view/models').then(
      (m) =>
        m.preloadModels([
          ...flatFurnitureModels.map(m.furnitureUrl),
          ...flatCharacterModels.map(m.characterUrl),
        ]),
      () => undefined,
    );
  }, []);

  // Weather moves on every 22 seconds while automatic, counted afresh on every route.
  const routeKey = `${route.login ?? ''}|${route.demo}`;
  useWeatherCycle(auto && !hidden, routeKey, setWeather);

  useCardBand(root, header, footer);

  const inside = view.mode === 'inside' ? flats.find((f) => f.id === view.id) : undefined;

  const transition = useFlatTransition(timers, setView, setFlash);
  const enter = useCallback(
    (id: string) => {
      setHovered(null);
      transition.enter(id, reduced ? 'cut' : 'walk');
    },
    [reduced, transition],
  );
  const leave = transition.leave;

  useEffect(() => {
    if (view.mode !== 'inside') return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') leave();
    };
    addEventListener('keydown', onKey);
    return () => removeEventListener('keydown', onKey);
  }, [view.mode, leave]);

  const visit = useCallback(
    (delta: number) => {
      void prepare(delta).then((ok) => {
        if (!ok) return;
        setHovered(null);
        setFlash(true);
        timers.later(320, () => {
          goBuilding(delta);
          setView({ mode: 'building', entering: null });
          setFlash(false);
        });
      });
    },
    [prepare, goBuilding, setView, timers],
  );

  const onCaption = useCallback((value: unknown, step: number, total: number) => {
    setCaption({ text: (value as StageCaption | null) ?? null, step, total });
  }, []);

  const count = buildingCount(ready, account);
  const nextExists = ready ? hasNextBuilding(ready) : false;
  const navigation =
    ready && account && count > 1 ? (
      <BuildingNavigation
        lang={lang}
        at={ready.at}
        count={count}
        trip={ready.trip}
        hasNext={nextExists}
        onVisit={visit}
        chip={!wide}
      />
    ) : null;
  const showPanel = wide && ready !== null && !landing;
  const narrator = inside ? inside.stories[inside.narrator] : undefined;
  const captions = (narrator?.captions ?? []).map((c) => c.caption as StageCaption);
  const owner = ready?.owner.login ?? route.login ?? '';
  const status = accountStatus(account, accountState);

  return (
    <div
      ref={root}
      className={`bc-web-town${hidden ? ' bc-web-town-hidden' : ''}`}
      inert={hidden}
      aria-hidden={hidden || undefined}
    >
      <div className="bc-web-skies" aria-hidden="true">
        {weathers.map((w) => (
          <div
            key={w}
            className="bc-web-sky"
            style={{ background: weatherGradients[w], opacity: w === weather ? 1 : 0 }}
          />
        ))}
      </div>
      <div className={landing ? 'bc-web-scene bc-web-dimmed' : 'bc-web-scene'}>
        <SceneBoundary>
          <Suspense fallback={null}>
            <BuildingScene
              lang={lang}
              weather={weather}
              flats={flats}
              owner={owner}
              view={shownView(view, flats)}
              hovered={hovered}
              onHover={landing ? undefined : setHovered}
              onSelect={landing ? undefined : enter}
              onBack={leave}
              onCaption={onCaption}
              recenter={recenter}
              onMoved={setMoved}
              lot={ready?.at ?? 0}
              panel={showPanel}
              asleep={asleep}
            />
          </Suspense>
        </SceneBoundary>
      </div>
      <div className={flash ? 'bc-web-flash bc-web-flash-on' : 'bc-web-flash'} aria-hidden="true" />

      <header ref={header} className="bc-web-header">
        <a
          className="bc-web-home"
          href="/"
          data-measure=""
          onClick={(event) => {
            event.preventDefault();
            go('/');
          }}
        >
          <Logo />
          <span>
            <strong>{t.productName[lang]}</strong>
            <span className="bc-web-tagline">{t.tagline[lang]}</span>
          </span>
        </a>
        <div data-measure="">
          <ModeSwitch
            mode="town"
            lang={lang}
            onTown={() => undefined}
            onStudio={props.studioWay.onStudio}
            onPrepare={props.studioWay.onPrepare}
          />
        </div>
        {landing ? null : (
          <div className="bc-web-header-login" data-measure="">
            <LoginForm
              lang={lang}
              key={route.login ?? ''}
              initial={route.login ?? ''}
              onLogin={(l) => go(`/${encodeURIComponent(l)}`)}
            />
          </div>
        )}
        <div className="bc-web-header-right" data-measure="">
          <WeatherGroup
            lang={lang}
            weather={weather}
            auto={auto}
            onPick={(w) => {
              setWeather(w);
              setAuto(false);
            }}
            onAuto={() => setAuto((a) => !a)}
          />
          <LanguageGroup
            lang={lang}
            setLang={props.setLang}
            hint={props.hint}
            onCloseHint={props.closeHint}
          />
        </div>
      </header>

      {landing ? (
        <div className="bc-web-middle">
          <LandingCard lang={lang} onGo={go} studio={props.studioWay} />
        </div>
      ) : null}
      {status && route.login ? (
        <div className="bc-web-middle">
          <StatusCard lang={lang} login={route.login} error={status.error} onGo={go} />
        </div>
      ) : null}

      {showPanel && ready ? (
        <aside className="bc-web-panel">
          {inside ? (
            <FlatPanel
              flat={inside}
              lang={lang}
              owner={ready.owner.login}
              studioLink={account}
              onBack={leave}
              onGo={go}
            />
          ) : (
            <BuildingPanel
              state={ready}
              lang={lang}
              count={count}
              demo={route.demo}
              hovered={hovered}
              onHover={setHovered}
              onEnter={enter}
              navigation={navigation}
            />
          )}
        </aside>
      ) : null}

      <footer ref={footer} className="bc-web-footer">
        {!wide && ready && !landing ? (
          inside ? (
            <button type="button" className="bc-web-back" onClick={leave}>
              ← {t.back[lang]}
            </button>
          ) : (
            navigation
          )
        ) : null}
        {ready && !landing ? (
          inside ? (
            inside.cast.length === 0 ? (
              <p className="bc-web-bar-text">{t.vacant[lang]}</p>
            ) : (
              <StepControl
                steps={captions}
                current={caption.step}
                text={caption.text ? caption.text[lang] : ''}
                loopLabel={t.loop[lang]}
              />
            )
          ) : (
            <p className="bc-web-bar-text">
              {coarse ? t.hintTouch[lang] : t.hint[lang]}
              {moved ? (
                <button
                  type="button"
                  className="bc-web-recenter"
                  onClick={() => setRecenter((n) => n + 1)}
                >
                  {t.recenter[lang]}
                </button>
              ) : null}
            </p>
          )
        ) : null}
        <Credits lang={lang} onGo={go} />
      </footer>
    </div>
  );
}
