// The features tab: what a user can do with the analysed system, one page per feature (how it is
// reached, what it does and why, how to use it, the drawing of its scene), with ready-to-post
// exports beside each (a short vertical video, a picture carousel and the post's text) that end
// with the user's call to action. With requirements, the tab also lists them, searchable, with
// their cards, diagrams and the view that ties them to the features.
import { useState } from 'react';
import type { BilingualText, Guide } from '../analysis/model';
import type { Flow } from '../analysis/scene';
import { requirementKey } from '../analysis/requirements/requirements';
import { kindColors } from '../building/staging/tables';
import { carouselFileName } from '../exports/names';
import { buildCarousel, captionText } from '../exports/social';
import { RequirementDiagrams } from '../requirements/diagrams';
import { RequirementCard } from '../requirements/requirement-card';
import { RequirementLinks } from '../requirements/requirement-links';
import { gradeBadges } from '../requirements/texts';
import { HelpButton } from '../shell/help-button';
import { FlowFigure } from './flow-figure';
import { saveBlob } from '../exports/save-file';
import { maxCta, maxLink, shareKit, useCallToAction } from './share-kit';
import { studioNeighbours, type FeaturesTabProps } from './tab-registry';
import { requirementsTemplate } from '../analysis/requirements/requirements';
import './features.css';
import { bilingual as t, type Lang } from '../analysis/bilingual';

export const featuresTexts = {
  title: t('Features', 'Funcionalidades'),
  lead: t(
    'What you can do with the system, one page each: why it matters, how to use it and a diagram of how it works inside.',
    'O que dá para fazer com o sistema, uma página cada: para que serve, como usar e o diagrama de como funciona por dentro.',
  ),
  why: t('Why it matters', 'Para que serve'),
  use: t('How to use it', 'Como usar'),
  diagram: t('How it works inside', 'Como funciona por dentro'),
  noDiagram: t(
    'No scene for this feature yet. Ask the AI ("Script" button or through MCP) to write one and point the feature at it with "scene".',
    'Ainda sem cena para esta funcionalidade. Peça à IA (botão "Roteiro" ou pelo MCP) para escrever uma cena e ligar a funcionalidade a ela em "scene".',
  ),
  noUse: t(
    'The step by step isn’t written yet. The AI writes it in "use" in the script.',
    'O passo a passo ainda não foi escrito. A IA escreve em "use" no roteiro.',
  ),
  play: t('▶ See it in the presentation', '▶ Ver na apresentação'),
  via: {
    button: t('A button on screen', 'Botão na tela'),
    command: t('A command', 'Comando'),
    readme: t('Told in the README', 'Descrito no README'),
  } as Record<string, BilingualText>,
  social: t('Ready to post', 'Pronto para postar'),
  socialLead: t(
    'A short vertical video, a carousel and the post’s text for this feature, ending with your call to action and link, so whoever sees it arrives ready to become a lead.',
    'Vídeo curto vertical, carrossel e legenda desta funcionalidade, terminando com a sua chamada e o seu link: quem vê já chega pronto para virar cliente.',
  ),
  ctaLabel: t('Call to action at the end', 'Chamada no final'),
  ctaPlaceholder: t('Want this working in your business?', 'Quer isso funcionando no seu negócio?'),
  linkLabel: t('Link (site, WhatsApp, calendar)', 'Link (site, WhatsApp, agenda)'),
  short: t('🎬 Short video (9:16)', '🎬 Vídeo curto (9:16)'),
  shortHint: t(
    'Reels, TikTok and Shorts. Needs the feature’s scene.',
    'Reels, TikTok e Shorts. Precisa da cena da funcionalidade.',
  ),
  noVideo: [
    t('This system can’t record video here;', 'Este sistema não grava vídeo aqui;'),
    t('the carousel and the text work.', 'o carrossel e a legenda funcionam.'),
  ],
  carousel: t('🖼️ Carousel (4:5)', '🖼️ Carrossel (4:5)'),
  copy: t('📋 Copy the post’s text', '📋 Copiar legenda'),
  copied: t('Text copied', 'Legenda copiada'),
  making: t('Making…', 'Montando…'),
  failed: t('It couldn’t be made. Try again.', 'Não deu para montar. Tente de novo.'),
  requirements: t('Requirements', 'Requisitos'),
  search: t('Search requirements', 'Buscar requisito'),
  trace: t('Ties to the code', 'Ligação com o código'),
  fromCode: t('Read from the code', 'Lidas do código'),
  unwrittenTag: t('no requirement', 'sem requisito'),
  template: t('Copy the requirement template', 'Copiar modelo de requisito'),
  templateCopied: t(
    'Template copied: paste it into a .md in the repo.',
    'Modelo copiado: cole num .md do repositório.',
  ),
  skipped: t('Left out (reading limit):', 'Ficaram de fora (limite de leitura):'),
  truncated: t(
    'Some text was left out: over 300 requirements, a flow over 40 steps or a line over 1000 characters. The warnings on each requirement say where.',
    'Parte do texto ficou de fora: há mais de 300 requisitos, um fluxo com mais de 40 passos ou uma linha com mais de 1000 caracteres. Os avisos de cada requisito dizem onde.',
  ),
  noMatch: t('No requirement with that text.', 'Nenhum requisito com esse texto.'),
};

type Selection =
  { kind: 'trace' } | { kind: 'requirement'; key: string } | { kind: 'guide'; index: number };

/** The items whose id, a space and name contain the trimmed search, case aside. */
export function searchRequirements<T extends { id: string; name: string }>(
  items: readonly T[],
  search: string,
): T[] {
  const q = search.trim().toLowerCase();
  return items.filter((r) => `${r.id} ${r.name}`.toLowerCase().includes(q));
}

export function FeaturesTab(props: FeaturesTabProps) {
  const { lang, guides, flows, model, requirements, project } = props;
  const T = featuresTexts;
  const items = requirements?.items ?? [];
  const [selection, setSelection] = useState<Selection>(() =>
    items[0] ? { kind: 'requirement', key: requirementKey(items[0]) } : { kind: 'guide', index: 0 },
  );
  const [search, setSearch] = useState('');
  const [templateCopied, setTemplateCopied] = useState(false);
  const found = searchRequirements(items, search);
  const unwritten = new Set(requirements?.unwritten ?? []);
  const skipped = requirements?.skipped ?? [];

  const selected =
    selection.kind === 'requirement'
      ? items.find((r) => requirementKey(r) === selection.key)
      : undefined;
  const guideIndex =
    selection.kind === 'guide' ? Math.min(selection.index, Math.max(0, guides.length - 1)) : -1;
  const guide = guideIndex >= 0 ? guides[guideIndex] : undefined;

  const copyTemplate = () => {
    navigator.clipboard.writeText(requirementsTemplate[lang]).then(
      () => setTemplateCopied(true),
      () => {},
    );
  };

  return (
    <div className="bc-features">
      <nav className="bc-features-nav bc-card">
        <h2>
          {'✨ '}
          {T.title[lang]}
        </h2>
        <HelpButton topic={items.length > 0 ? 'requisitos' : 'funcionalidades'} lang={lang} />
        <p className="bc-lead bc-features-lead">{T.lead[lang]}</p>
        {requirements && items.length > 0 ? (
          <>
            <button
              type="button"
              className={`bc-features-item${selection.kind === 'trace' ? ' bc-features-current' : ''}`}
              onClick={() => setSelection({ kind: 'trace' })}
            >
              {`🔗 ${T.trace[lang]}`}
            </button>
            <h3 className="bc-small-heading">{`${T.requirements[lang]} (${items.length})`}</h3>
            <input
              type="search"
              maxLength={100}
              value={search}
              aria-label={T.search[lang]}
              placeholder={T.search[lang]}
              onChange={(e) => setSearch(e.target.value)}
            />
            {found.map((r) => {
              const key = requirementKey(r);
              const badge = gradeBadges[r.quality.level] ?? gradeBadges.incomplete;
              return (
                <button
                  key={key}
                  type="button"
                  className={`bc-features-item${selection.kind === 'requirement' && selection.key === key ? ' bc-features-current' : ''}`}
                  onClick={() => setSelection({ kind: 'requirement', key })}
                >
                  <span className="bc-dot" style={{ background: badge.ink }} aria-hidden="true" />
                  <code>{r.id}</code> {r.name}
                </button>
              );
            })}
            {found.length === 0 ? <p className="bc-note">{T.noMatch[lang]}</p> : null}
            {skipped.length > 0 ? (
              <p className="bc-note">
                {`${T.skipped[lang]} ${skipped.slice(0, 5).join(', ')}${skipped.length > 5 ? '…' : ''}`}
              </p>
            ) : null}
            {requirements.truncated ? <p className="bc-note">{T.truncated[lang]}</p> : null}
            {guides.length > 0 ? <h3 className="bc-small-heading">{T.fromCode[lang]}</h3> : null}
          </>
        ) : null}
        {guides.map((g, i) => (
          <button
            key={i}
            type="button"
            className={`bc-features-item${guideIndex === i ? ' bc-features-current' : ''}`}
            onClick={() => setSelection({ kind: 'guide', index: i })}
          >
            {g.name[lang]}
            {unwritten.has(i) ? (
              <span className="bc-note">{` · ${T.unwrittenTag[lang]}`}</span>
            ) : null}
          </button>
        ))}
        <button type="button" className="bc-button" onClick={copyTemplate}>
          {`📋 ${T.template[lang]}`}
        </button>
        {templateCopied ? (
          <p className="bc-note" role="status">
            {T.templateCopied[lang]}
          </p>
        ) : null}
      </nav>
      <section className="bc-features-main">
        {selection.kind === 'trace' && requirements ? (
          <RequirementLinks
            requirements={requirements}
            guides={guides}
            lang={lang}
            onOpen={(key) => setSelection({ kind: 'requirement', key })}
          />
        ) : null}
        {selected ? (
          <RequirementCard
            item={selected}
            lang={lang}
            onPlay={() => props.play(`requirement:${requirementKey(selected)}`)}
            diagrams={<RequirementDiagrams req={selected} model={model} lang={lang} />}
          />
        ) : null}
        {guide ? (
          <GuideCard
            guide={guide}
            flows={flows}
            lang={lang}
            project={project}
            onPlay={props.play}
            onShort={props.short}
          />
        ) : null}
      </section>
    </div>
  );
}

function GuideCard({
  guide,
  flows,
  lang,
  project,
  onPlay,
  onShort,
}: {
  guide: Guide;
  flows: readonly Flow[];
  lang: Lang;
  project: string;
  onPlay: (scene: string) => void;
  onShort: FeaturesTabProps['short'];
}) {
  const T = featuresTexts;
  const scene = guide.scene ? flows.find((f) => f.id === guide.scene) : undefined;
  return (
    <article className="bc-card bc-guide">
      {T.via[guide.via] ? <p className="bc-player-kicker">{T.via[guide.via]![lang]}</p> : null}
      <h2>{guide.name[lang]}</h2>
      {guide.does ? <p className="bc-lead">{guide.does[lang]}</p> : null}
      {guide.why ? (
        <>
          <h3 className="bc-small-heading">{`🎯 ${T.why[lang]}`}</h3>
          <p>{guide.why[lang]}</p>
        </>
      ) : null}
      <h3 className="bc-small-heading">{`👆 ${T.use[lang]}`}</h3>
      {guide.use.length > 0 ? (
        <ol>
          {guide.use.map((u, i) => (
            <li key={i}>{u[lang]}</li>
          ))}
        </ol>
      ) : (
        <p className="bc-note">{T.noUse[lang]}</p>
      )}
      <h3 className="bc-small-heading">{`🧩 ${T.diagram[lang]}`}</h3>
      {scene ? (
        <>
          <button type="button" className="bc-button" onClick={() => onPlay(scene.id)}>
            {T.play[lang]}
          </button>
          <div className="bc-guide-figure">
            <FlowFigure flow={scene} lang={lang} />
          </div>
        </>
      ) : (
        <p className="bc-note">{T.noDiagram[lang]}</p>
      )}
      <Social guide={guide} scene={scene} lang={lang} project={project} onShort={onShort} />
    </article>
  );
}

function Social({
  guide,
  scene,
  lang,
  project,
  onShort,
}: {
  guide: Guide;
  scene: Flow | undefined;
  lang: Lang;
  project: string;
  onShort: FeaturesTabProps['short'];
}) {
  const T = featuresTexts;
  const [pair, setPair] = useCallToAction(project);
  const [making, setMaking] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const canVideo = studioNeighbours.canRecordVideo();
  const kit = () => shareKit(guide, scene, project, lang, pair, (kind) => kindColors[kind]);

  const carousel = () => {
    setMaking(true);
    setStatus(null);
    const made = kit();
    buildCarousel(made)
      .then((zip) => saveBlob(carouselFileName(made.name, lang), zip))
      .then(
        (outcome) => setStatus(outcome === 'failed' ? T.failed[lang] : null),
        () => setStatus(T.failed[lang]),
      )
      .finally(() => setMaking(false));
  };
  const copy = () => {
    navigator.clipboard.writeText(captionText(kit())).then(
      () => setStatus(T.copied[lang]),
      () => setStatus(T.failed[lang]),
    );
  };

  return (
    <section className="bc-social">
      <h3>{`📣 ${T.social[lang]}`}</h3>
      <p className="bc-note">{T.socialLead[lang]}</p>
      <label>
        {T.ctaLabel[lang]}
        <input
          type="text"
          maxLength={maxCta}
          placeholder={T.ctaPlaceholder[lang]}
          value={pair.cta}
          onChange={(e) => setPair({ ...pair, cta: e.target.value })}
        />
      </label>
      <label>
        {T.linkLabel[lang]}
        <input
          type="url"
          inputMode="url"
          maxLength={maxLink}
          placeholder="https://"
          value={pair.link}
          onChange={(e) => setPair({ ...pair, link: e.target.value })}
        />
      </label>
      <div className="bc-row">
        {scene && canVideo ? (
          <button
            type="button"
            className="bc-button"
            title={T.shortHint[lang]}
            onClick={() => onShort(scene.id, kit())}
          >
            {T.short[lang]}
          </button>
        ) : null}
        <button type="button" className="bc-button" disabled={making} onClick={carousel}>
          {making ? T.making[lang] : T.carousel[lang]}
        </button>
        <button type="button" className="bc-button" onClick={copy}>
          {T.copy[lang]}
        </button>
      </div>
      {scene && !canVideo ? (
        <p className="bc-note">
          {T.noVideo[0]![lang]}
          <br />
          {T.noVideo[1]![lang]}
        </p>
      ) : null}
      {status ? (
        <p className="bc-note" role="status">
          {status}
        </p>
      ) : null}
    </section>
  );
}
