// The map tab: the analysed system as bands of boxes joined by curves, on the pan-and-zoom
// board, with the heat of recent commits or the selected commit's badges, and a side panel for
// the chosen component. Layout and colours come from the pure functions in layout.ts.
import { useEffect, useId, useMemo, useState } from 'react';
import type { Lang, ModelComponent, ProjectModel } from '../../analysis/model';
import type { Churn, CommitDetail } from '../records';
import { externalName } from '../../analysis/text/labels';
import {
  churnByComponent,
  clip,
  commitFilesByComponent,
  externalKey,
  heatColor,
  heatLevel,
  mapLayout,
  shownComponents,
  wrapLabel,
  type Box,
  type MapLayout,
} from './layout';
import { PanZoomBoard } from './pan-zoom-board';
import { ArrowMarker } from './arrow-marker';
import { ComponentPanel } from './component-panel';
import {
  bandFills,
  bandNames,
  countWords,
  counted,
  fill,
  grouped,
  mapTexts,
  serviceKinds,
} from './texts';

export interface ArchitectureMapProps {
  model: ProjectModel;
  lang: Lang;
  churn: Churn | null;
  onLoadChurn: (() => void) | null;
  churnLoading: boolean;
  commit: CommitDetail | null;
}

type Mode = 'none' | 'heat' | 'commit';

export const mapColours = {
  text: '#23263a',
  secondary: '#5b6078',
  highlight: '#2f8fe6',
  line: 'rgba(35,38,58,0.25)',
  arrow: 'rgba(35,38,58,0.45)',
  outline: 'rgba(35,38,58,0.12)',
  entry: '#3f9c8f',
};

export function ArchitectureMap({
  model,
  lang,
  churn,
  onLoadChurn,
  churnLoading,
  commit,
}: ArchitectureMapProps) {
  const [showTests, setShowTests] = useState(false);
  const [mode, setMode] = useState<Mode>(commit ? 'commit' : churn ? 'heat' : 'none');
  const [selected, setSelected] = useState<string | null>(null);
  const [hovered, setHovered] = useState<string | null>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const [openAgent, setOpenAgent] = useState<string | null>(null);

  const layout = useMemo(() => mapLayout(model, showTests), [model, showTests]);
  const heat = useMemo(() => {
    if (!churn) return null;
    const per = churnByComponent(model.components, churn.files);
    const largest = Math.max(0, ...[...per.values()].map((c) => c.total));
    return { per, largest };
  }, [model, churn]);
  const commitCounts = useMemo(
    () =>
      mode === 'commit' && commit ? commitFilesByComponent(model.components, commit.files) : null,
    [model, commit, mode],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setSelected(null);
      setOpenAgent(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const select = (id: string) => {
    setSelected(id);
    setOpenAgent(null);
  };

  // Heat needs commits: a folder without history has none to count, so it is not offered.
  const heatOffered = churn !== null || onLoadChurn !== null;
  const shown = shownComponents(model, showTests);
  const shownIds = new Set(shown.map((c) => c.id));
  const t = mapTexts;
  const chosen = selected ? (model.components.find((c) => c.id === selected) ?? null) : null;

  return (
    <div className="bc-map">
      <div className="bc-card bc-map-head">
        <p>{model.summary[lang]}</p>
        <p className="bc-map-counts">
          <span>{counted(shown.length, countWords.parts, lang)}</span>
          <span>
            {counted(
              layout.edges.filter((e) => e.kind === 'dependency').length,
              countWords.connections,
              lang,
            )}
          </span>
          <span>
            {counted(
              model.endpoints.filter((e) => shownIds.has(e.component)).length,
              countWords.routes,
              lang,
            )}
          </span>
          <span>
            {counted(
              model.agents.filter((a) => shownIds.has(a.component)).length,
              countWords.agents,
              lang,
            )}
          </span>
        </p>
        {model.stats.truncated ? (
          <p className="bc-map-truncated">
            {fill(t.truncated[lang], {
              analyzed: grouped(model.stats.analyzed, lang),
              files: grouped(model.stats.files, lang),
            })}
          </p>
        ) : null}
        <div className="bc-map-controls">
          <div role="radiogroup" aria-label={t.highlight[lang]} className="bc-map-modes">
            <span>{t.highlight[lang]}</span>
            {(['none', 'heat', 'commit'] as const).map((m) => (
              <label key={m}>
                <input
                  type="radio"
                  name="bc-map-mode"
                  checked={mode === m}
                  disabled={(m === 'commit' && !commit) || (m === 'heat' && !heatOffered)}
                  onChange={() => setMode(m)}
                />
                {t[m][lang]}
              </label>
            ))}
          </div>
          <label>
            <input
              type="checkbox"
              checked={showTests}
              onChange={(e) => setShowTests(e.target.checked)}
            />
            {t.showTests[lang]}
          </label>
        </div>
        {mode === 'heat' && !churn && onLoadChurn ? (
          <p className="bc-map-compute">
            <button
              type="button"
              className="bc-button"
              disabled={churnLoading}
              onClick={onLoadChurn}
            >
              {t.compute[lang]}
            </button>
            <span>{churnLoading ? t.counting[lang] : t.computeLead[lang]}</span>
          </p>
        ) : null}
        {mode === 'heat' && churn ? (
          <p className="bc-map-legend" data-legend="">
            <span>{t.less[lang]}</span>
            <span
              className="bc-map-ramp"
              style={{
                background: `linear-gradient(90deg, ${heatColor(0)}, ${heatColor(0.5)}, ${heatColor(1)})`,
              }}
            />
            <span>{t.more[lang]}</span>
            <span>{`· ${fill(t.lastCommits[lang], { n: grouped(churn.commits, lang) })}`}</span>
          </p>
        ) : null}
        {mode === 'commit' ? (
          <p className="bc-map-commit">
            {commit ? `${t.showingCommit[lang]}${clip(commit.headline, 90)}` : t.pickCommit[lang]}
          </p>
        ) : null}
      </div>
      {shown.length === 0 ? (
        <div className="bc-card bc-map-empty">{t.noParts[lang]}</div>
      ) : (
        <div className="bc-map-body">
          <PanZoomBoard
            width={layout.width}
            height={layout.height}
            label={t.board}
            lang={lang}
            className="bc-map-board"
          >
            <MapDrawing
              model={model}
              lang={lang}
              layout={layout}
              heat={mode === 'heat' ? heat : null}
              commitCounts={commitCounts}
              selected={selected}
              hovered={hovered}
              focused={focused}
              onSelect={select}
              onHover={setHovered}
              onFocus={setFocused}
            />
          </PanZoomBoard>
          {chosen ? (
            <ComponentPanel
              model={model}
              lang={lang}
              component={chosen}
              churn={
                churn
                  ? (heat?.per.get(chosen.id) ?? { additions: 0, deletions: 0, total: 0 })
                  : null
              }
              openAgent={openAgent}
              onToggleAgent={(id) => setOpenAgent((open) => (open === id ? null : id))}
              onSelect={select}
              onClose={() => {
                setSelected(null);
                setOpenAgent(null);
              }}
            />
          ) : (
            <p className="bc-map-hint">{t.panelHint[lang]}</p>
          )}
        </div>
      )}
    </div>
  );
}

interface DrawingProps {
  model: ProjectModel;
  lang: Lang;
  layout: MapLayout;
  heat: { per: Map<string, { total: number }>; largest: number } | null;
  commitCounts: Map<string, number> | null;
  selected: string | null;
  hovered: string | null;
  focused: string | null;
  onSelect: (id: string) => void;
  onHover: (id: string | null) => void;
  onFocus: (id: string | null) => void;
}

function MapDrawing({
  model,
  lang,
  layout,
  heat,
  commitCounts,
  selected,
  hovered,
  focused,
  onSelect,
  onHover,
  onFocus,
}: DrawingProps) {
  const ids = useId().replace(/:/g, '');
  const plain = `${ids}-arrow`;
  const lit = `${ids}-lit`;
  const c = mapColours;
  const attention = hovered ?? focused ?? selected;
  const neighbourhood = useMemo(() => {
    if (attention === null || !layout.boxes.has(attention)) return null;
    const around = new Set([attention]);
    for (const e of layout.edges) {
      if (e.from === attention) around.add(e.to);
      if (e.to === attention) around.add(e.from);
    }
    return around;
  }, [attention, layout]);

  const opacity = (key: string): number => {
    if (neighbourhood && !neighbourhood.has(key)) return 0.25;
    if (commitCounts && !key.startsWith('ext:') && !commitCounts.has(key)) return 0.35;
    return 1;
  };
  const agentsIn = new Set(model.agents.map((a) => a.component));

  return (
    <g className="bc-map-drawing" fontFamily="inherit">
      <defs>
        {[
          [plain, c.arrow],
          [lit, c.highlight],
        ].map(([id, colour]) => (
          <ArrowMarker key={id} id={id!} colour={colour!} size={9} />
        ))}
      </defs>
      {layout.bands.map((band) => {
        const lines = wrapLabel(bandNames[band.key][lang], 16);
        const mid = band.top + band.height / 2;
        return (
          <g key={band.key} data-band={band.key}>
            <rect
              x={0}
              y={band.top}
              width={layout.width}
              height={band.height}
              rx={22}
              fill={bandFills[band.key]}
            />
            <text x={24} fontSize={13} fontWeight={800} fill={c.secondary}>
              {lines.map((line, i) => (
                <tspan key={i} x={24} y={mid + (i - (lines.length - 1) / 2) * 17 + 4.5}>
                  {line}
                </tspan>
              ))}
            </text>
          </g>
        );
      })}
      {layout.edges.map((e, i) => {
        const touches = attention !== null && (e.from === attention || e.to === attention);
        return (
          <path
            key={i}
            d={e.d}
            fill="none"
            strokeLinecap="round"
            stroke={touches ? c.highlight : c.line}
            strokeWidth={e.width}
            opacity={touches ? 1 : neighbourhood ? 0.3 : 1}
            markerEnd={`url(#${touches ? lit : plain})`}
            data-edge={`${e.from}>${e.to}`}
          />
        );
      })}
      {model.externals.map((ext) => {
        const key = externalKey(ext.id);
        const box = layout.boxes.get(key);
        if (!box) return null;
        const kind = serviceKinds[ext.kind] ?? serviceKinds.http;
        return (
          <g
            key={key}
            role="img"
            aria-label={`${kind.name[lang]}: ${externalName(ext)[lang]}`}
            opacity={opacity(key)}
            onPointerEnter={() => onHover(key)}
            onPointerLeave={() => onHover(null)}
            data-box={key}
          >
            <rect
              x={box.x}
              y={box.y}
              width={box.w}
              height={box.h}
              rx={box.h / 2}
              fill="#fff"
              stroke={c.outline}
            />
            <text
              x={box.x + box.w / 2}
              y={box.y + box.h / 2 + 4.5}
              textAnchor="middle"
              fontSize={13}
              fontWeight={700}
              fill={c.text}
            >
              {`${kind.icon} ${clip(externalName(ext)[lang], 18)}`}
            </text>
          </g>
        );
      })}
      {model.components.map((comp) => {
        const box = layout.boxes.get(comp.id);
        if (!box) return null;
        return (
          <ComponentBox
            key={comp.id}
            component={comp}
            box={box}
            lang={lang}
            level={heat ? heatLevel(heat.per.get(comp.id)?.total ?? 0, heat.largest) : 0}
            heatOn={heat !== null}
            badge={commitCounts?.get(comp.id) ?? null}
            lit={selected === comp.id || focused === comp.id}
            hasAgent={agentsIn.has(comp.id)}
            opacity={opacity(comp.id)}
            onSelect={onSelect}
            onHover={onHover}
            onFocus={onFocus}
          />
        );
      })}
    </g>
  );
}

interface BoxProps {
  component: ModelComponent;
  box: Box;
  lang: Lang;
  level: number;
  heatOn: boolean;
  badge: number | null;
  lit: boolean;
  hasAgent: boolean;
  opacity: number;
  onSelect: (id: string) => void;
  onHover: (id: string | null) => void;
  onFocus: (id: string | null) => void;
}

function ComponentBox({
  component,
  box,
  lang,
  level,
  heatOn,
  badge,
  lit,
  hasAgent,
  opacity,
  onSelect,
  onHover,
  onFocus,
}: BoxProps) {
  const c = mapColours;
  const { x, y, w, h } = box;
  const hot = heatOn && level > 0;
  const white = hot && level > 0.6;
  const stroke = lit ? c.highlight : badge !== null ? c.highlight : c.outline;
  const strokeWidth = lit ? 2.5 : badge !== null ? 2 : 1;
  const second = [
    counted(component.files, countWords.files, lang),
    ...(component.tech[0] ? [component.tech[0]] : []),
  ].join(' · ');
  const name = [
    component.name,
    bandNames[component.layer][lang],
    counted(component.files, countWords.files, lang),
    ...(component.entry ? [mapTexts.entryPoint[lang]] : []),
    ...(hasAgent ? [mapTexts.hasAgent[lang]] : []),
  ].join('. ');
  return (
    <g
      role="button"
      tabIndex={0}
      aria-label={name}
      aria-pressed={lit}
      className="bc-map-box"
      opacity={opacity}
      onClick={() => onSelect(component.id)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onSelect(component.id);
        }
      }}
      onPointerEnter={() => onHover(component.id)}
      onPointerLeave={() => onHover(null)}
      onFocus={() => onFocus(component.id)}
      onBlur={() => onFocus(null)}
      data-box={component.id}
    >
      <rect
        x={x}
        y={y}
        width={w}
        height={h}
        rx={18}
        fill={hot ? heatColor(level) : '#fff'}
        stroke={stroke}
        strokeWidth={strokeWidth}
      />
      {component.entry ? <circle cx={x + 16} cy={y + 22} r={4} fill={c.entry} /> : null}
      <text
        x={x + (component.entry ? 28 : 16)}
        y={y + 27}
        fontSize={14}
        fontWeight={800}
        fill={white ? '#fff' : c.text}
      >
        {clip(component.name, component.entry ? 17 : 19)}
      </text>
      <text
        x={x + 16}
        y={y + 47}
        fontSize={11.5}
        fill={white ? '#fff' : c.secondary}
        opacity={white ? 0.85 : 1}
      >
        {clip(second, 22)}
      </text>
      {hasAgent ? (
        <text x={x + w - 12} y={y + h - 10} textAnchor="end" fontSize={14} aria-hidden="true">
          🤖
        </text>
      ) : null}
      {badge !== null ? (
        <g data-badge={badge}>
          <rect x={x + w - 32} y={y - 12} width={40} height={20} rx={10} fill={c.highlight} />
          <text
            x={x + w - 12}
            y={y + 2}
            textAnchor="middle"
            fontSize={12}
            fontWeight={800}
            fill="#fff"
          >
            {badge}
          </text>
        </g>
      ) : null}
    </g>
  );
}
