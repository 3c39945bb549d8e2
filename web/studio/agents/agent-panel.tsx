// An AI agent opened from the map's side panel: who runs it, its instructions and tools, and
// its decision graph on the pan-and-zoom board.
import { useId, useMemo, useState } from 'react';
import type { Agent, BilingualText, Lang } from '../../analysis/model';
import { clip, wrapLabel } from '../map/layout';
import { PanZoomBoard } from '../map/pan-zoom-board';
import { ArrowMarker } from '../map/arrow-marker';
import { agentGraphLayout, lookOf, type LaidNode } from './graph-layout';
import { bilingual as t } from '../../analysis/bilingual';

export const agentTexts = {
  loops: t('Loops until done', 'Repete até terminar'),
  instructions: t('Instructions', 'Instruções'),
  showMore: t('Show more', 'Ver mais'),
  showLess: t('Show less', 'Ver menos'),
  tools: t('Tools', 'Ferramentas'),
  decides: t('How it decides', 'Como decide'),
  drawn: t(
    'Drawn from the tool loop in the code.',
    'Desenhado a partir do laço de ferramentas do código.',
  ),
  noSteps: t('No steps were found for this agent.', 'Não encontramos etapas para este agente.'),
  board: t('Decision graph', 'Grafo de decisões'),
} satisfies Record<string, BilingualText>;

const linkColour = '#8a93b0';

export function AgentPanel({ agent, lang }: { agent: Agent; lang: Lang }) {
  const [more, setMore] = useState(false);
  const layout = useMemo(() => agentGraphLayout(agent.graph), [agent.graph]);
  const arrow = `${useId().replace(/:/g, '')}-agent-arrow`;
  const a = agentTexts;
  const instructions = agent.instructions ?? '';
  return (
    <div className="bc-agent-panel" data-agent={agent.id}>
      <h4>{agent.name}</h4>
      <ul className="bc-chips">
        <li>{agent.provider}</li>
        {agent.model ? (
          <li>
            <code>{agent.model}</code>
          </li>
        ) : null}
        {agent.framework ? <li>{agent.framework}</li> : null}
        {agent.loop ? <li>{a.loops[lang]}</li> : null}
      </ul>
      {instructions !== '' ? (
        <>
          <h5>{a.instructions[lang]}</h5>
          <blockquote
            className={more ? 'bc-agent-instructions' : 'bc-agent-instructions bc-clamp-4'}
          >
            {instructions}
          </blockquote>
          {instructions.length > 200 ? (
            <button type="button" className="bc-link-button" onClick={() => setMore(!more)}>
              {more ? a.showLess[lang] : a.showMore[lang]}
            </button>
          ) : null}
        </>
      ) : null}
      {agent.tools.length > 0 ? (
        <>
          <h5>{a.tools[lang]}</h5>
          <ul className="bc-agent-tools">
            {agent.tools.map((tool, i) => (
              <li key={i}>
                <span aria-hidden="true">🛠️</span> <code>{tool.name}</code>
                {tool.description ? ` · ${tool.description}` : null}
              </li>
            ))}
          </ul>
        </>
      ) : null}
      <h5>{a.decides[lang]}</h5>
      {agent.graph.explicit ? null : <p className="bc-map-note">{a.drawn[lang]}</p>}
      {layout.nodes.length === 0 ? (
        <p>{a.noSteps[lang]}</p>
      ) : (
        <PanZoomBoard
          width={layout.width}
          height={layout.height}
          label={a.board}
          lang={lang}
          className="bc-agent-board"
        >
          <defs>
            <ArrowMarker id={arrow} colour={linkColour} size={8} />
          </defs>
          {layout.links.map((l, i) => (
            <path
              key={i}
              d={l.d}
              fill="none"
              stroke={linkColour}
              strokeWidth={1.6}
              strokeDasharray={l.loop ? '6 5' : undefined}
              markerEnd={`url(#${arrow})`}
              data-link={`${l.from}>${l.to}`}
              data-loop={l.loop ? '' : undefined}
            />
          ))}
          {layout.links.map((l, i) => {
            if (!l.label || l.condition === null) return null;
            const text = clip(l.condition, 28);
            const w = 6.8 * Array.from(text).length + 16;
            return (
              <g key={`label-${i}`}>
                <rect
                  x={l.label.x - w / 2}
                  y={l.label.y - 10}
                  width={w}
                  height={20}
                  rx={10}
                  fill="#fff"
                  stroke="rgba(35,38,58,0.12)"
                />
                <text
                  x={l.label.x}
                  y={l.label.y + 4}
                  textAnchor="middle"
                  fontSize={12}
                  fill="#5b6078"
                >
                  {text}
                </text>
              </g>
            );
          })}
          {layout.nodes.map((n) => (
            <AgentNode key={n.id} node={n} />
          ))}
        </PanZoomBoard>
      )}
    </div>
  );
}

/** One laid-out node: its shape by kind and its label in up to two centred lines. */
export function AgentNode({ node }: { node: LaidNode }) {
  const look = lookOf(node.kind);
  const { x, y, w, h } = node;
  const lines = wrapLabel(node.label, node.kind === 'decision' ? 22 : 26);
  if (look.icon && lines.length > 0) lines[0] = `${look.icon} ${lines[0]}`;
  const cx = x + w / 2;
  const cy = y + h / 2;
  const pill = node.kind === 'start' || node.kind === 'end';
  const textColour = pill ? '#fff' : '#23263a';
  return (
    <g data-node={node.id} data-kind={node.kind}>
      <title>{node.file ? `${node.label} (${node.file})` : node.label}</title>
      {node.kind === 'decision' ? (
        <polygon
          points={`${cx},${y} ${x + w},${cy} ${cx},${y + h} ${x},${cy}`}
          fill={look.fill}
          stroke={look.stroke}
          strokeWidth={1.5}
        />
      ) : (
        <rect
          x={x}
          y={y}
          width={w}
          height={h}
          rx={pill ? h / 2 : 16}
          fill={look.fill}
          stroke={look.stroke}
          strokeWidth={1.5}
          strokeDasharray={node.kind === 'instructions' ? '5 4' : undefined}
        />
      )}
      <text textAnchor="middle" fontSize={13} fontWeight={700} fill={textColour}>
        {lines.map((line, i) => (
          <tspan key={i} x={cx} y={cy - (lines.length - 1) * 8 + 4.5 + i * 16}>
            {line}
          </tspan>
        ))}
      </text>
    </g>
  );
}
