// The diagrams section of a requirement's card: sequence, use case, expanded use case and
// activity, on the diagram board, with the user's arrangement and rewordings kept per project
// and requirement, and the copies and pictures to take away. What the user's hands change in
// the layout is decided in diagram-edits.ts.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import type { Lang, ProjectModel, Requirement } from '../analysis/model';
import { saveBlob } from '../exports/save-file';
import { FlowFigure } from '../studio/flow-figure';
import { ArrowMarker } from '../studio/map/arrow-marker';
import { activityGraph, activityLayout, stepLine, type Offset } from './activity';
import { DiagramBoard } from './diagram-board';
import {
  automaticLayout,
  isArranged,
  movedLayout,
  orderedLanes,
  rewordedLayout,
  shiftedLanes,
  shownKind,
} from './diagram-edits';
import {
  guideKey,
  kindKey,
  layoutKey,
  loadLayout,
  ownText,
  reworded,
  saveLayout,
  storedKind,
  type DiagramLayout,
} from './diagram-store';
import {
  diagramPng,
  diagramSlug,
  mermaidText,
  requirementMarkdown,
  type DiagramKind,
} from './export';
import { requirementScene, requirementTitle } from './requirement-flow';
import { diagramTexts, guideSteps, fill } from './texts';
import { castOfUseCase, layoutUseCase } from './usecase';
import { readStored, writeStored } from '../shell/storage';
import './requirements.css';

/** The kinds a requirement can be drawn as, in their order. */
export function availableKinds(r: Requirement, hasActors: boolean): DiagramKind[] {
  const out: DiagramKind[] = [];
  if (r.main.length > 0) out.push('sequence');
  if (hasActors) out.push('usecase');
  if (
    r.form === 'template' &&
    (r.main.length > 0 || (r.actor ?? '') !== '' || (r.acceptance ?? '') !== '')
  )
    out.push('expanded');
  if (r.main.length > 0) out.push('activity');
  return out;
}

type Status = 'idle' | 'copied' | 'failed';

export function RequirementDiagrams({
  req,
  model,
  lang,
}: {
  req: Requirement;
  model: ProjectModel;
  lang: Lang;
}) {
  const key = layoutKey(model.repo.owner, model.repo.name, req);
  return <DiagramsFor key={key} storageKey={key} req={req} model={model} lang={lang} />;
}

function DiagramsFor({
  storageKey,
  req: original,
  model,
  lang,
}: {
  storageKey: string;
  req: Requirement;
  model: ProjectModel;
  lang: Lang;
}) {
  const t = diagramTexts;
  const [layout, setLayout] = useState<DiagramLayout>(() => loadLayout(storageKey));
  const [organizing, setOrganizing] = useState(false);
  const [guide, setGuide] = useState(() => readStored(guideKey) !== '1');
  const [edit, setEdit] = useState<{ node: string; text: string } | null>(null);
  const [notice, setNotice] = useState(false);
  const [status, setStatus] = useState<Status>('idle');
  const [chosen, setChosen] = useState<DiagramKind | null>(() => storedKind());
  const dragBase = useRef<Offset | null>(null);
  const dragFrom = useRef<DiagramLayout | null>(null);
  const picture = useRef<HTMLDivElement>(null);

  const { req, active } = useMemo(() => reworded(original, layout.texts), [original, layout.texts]);
  const cast = useMemo(() => castOfUseCase(req, model), [req, model]);
  const kinds = availableKinds(req, cast.actors.length > 0);
  const kind = shownKind(chosen, kinds);

  const store = (next: DiagramLayout) => {
    setLayout(next);
    saveLayout(storageKey, next);
  };

  if (kind === null) return null;

  const movedOf = (k: 'usecase' | 'activity') => layout.moved[k] ?? {};
  const arranged = isArranged(layout, kind);

  const onMove = (node: string, dx: number, dy: number, final: boolean) => {
    if (kind !== 'usecase' && kind !== 'activity') return;
    if (dragBase.current === null) {
      dragBase.current = movedOf(kind)[node] ?? { x: 0, y: 0 };
      dragFrom.current = layout;
    }
    const next = movedLayout(layout, kind, node, dragBase.current, dx, dy);
    if (final) {
      dragBase.current = null;
      dragFrom.current = null;
      store(next);
    } else setLayout(next);
  };

  const onMoveCancelled = () => {
    if (dragFrom.current) setLayout(dragFrom.current);
    dragBase.current = null;
    dragFrom.current = null;
  };

  const onPick = (node: string) => {
    const own = ownText(original, node);
    if (own === null) {
      setEdit(null);
      setNotice(true);
      return;
    }
    setNotice(false);
    setEdit({ node, text: ownText(req, node) ?? own });
  };

  const saveEdit = () => {
    if (!edit) return;
    setEdit(null);
    const next = rewordedLayout(layout, edit.node, ownText(original, edit.node), edit.text);
    if (next) store(next);
  };

  const copy = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      setStatus('copied');
    } catch {
      setStatus('failed');
    }
  };

  const savePicture = async () => {
    const svg = picture.current?.querySelector('svg');
    if (!svg || (kind !== 'usecase' && kind !== 'activity')) return;
    try {
      const png = await diagramPng(svg);
      await saveBlob(`${diagramSlug(req)}-${kind}.png`, png);
      setStatus('idle');
    } catch {
      setStatus('failed');
    }
  };

  const toggleOrganize = () => {
    setOrganizing(!organizing);
    setEdit(null);
    setNotice(false);
  };

  const scene = requirementScene(req, model);
  const actors = orderedLanes(scene.flow.actors, layout.order);
  const shift = (id: string, by: -1 | 1) => {
    const order = shiftedLanes(
      actors.map((a) => a.id),
      id,
      by,
    );
    if (order) store({ ...layout, order });
  };

  const toolbar = (
    <>
      <button type="button" aria-pressed={organizing} onClick={toggleOrganize}>
        {organizing ? t.done[lang] : t.organize[lang]}
      </button>
      {arranged ? (
        <button type="button" onClick={() => store(automaticLayout(layout, kind))}>
          {t.automatic[lang]}
        </button>
      ) : null}
      <button type="button" aria-expanded={guide} onClick={() => setGuide(!guide)}>
        <span aria-hidden="true">💡 </span>
        {t.tidy[lang]}
      </button>
    </>
  );

  const uncertainNames = (ids: Set<string>, list: typeof actors) =>
    list.filter((a) => ids.has(a.id)).map((a) => a.name[lang]);

  let body: React.ReactNode;
  if (kind === 'expanded') body = <ExpandedUseCase req={req} lang={lang} />;
  else {
    const drawing =
      kind === 'sequence' ? (
        <FlowFigure
          flow={{ ...scene.flow, actors }}
          lang={lang}
          organizing={organizing}
          onShift={shift}
        />
      ) : kind === 'usecase' ? (
        <UseCaseDrawing
          req={req}
          model={model}
          lang={lang}
          cast={cast}
          moved={movedOf('usecase')}
        />
      ) : (
        <ActivityDrawing req={req} lang={lang} moved={movedOf('activity')} />
      );
    body = (
      <div ref={picture}>
        <DiagramBoard
          lang={lang}
          organizing={organizing}
          onMove={onMove}
          onMoveCancelled={onMoveCancelled}
          onPick={onPick}
          toolbar={toolbar}
          {...(kind === 'sequence' ? { width: Math.max(640, 190 * actors.length) } : {})}
        >
          {drawing}
        </DiagramBoard>
      </div>
    );
  }

  const sequenceUncertain = kind === 'sequence' ? uncertainNames(scene.uncertain, actors) : [];
  return (
    <section className="bc-diagrams" data-diagrams="">
      <h4>{t.heading[lang]}</h4>
      <div role="tablist" className="bc-diagram-tabs">
        {kinds.map((k) => (
          <button
            key={k}
            type="button"
            role="tab"
            aria-selected={k === kind}
            onClick={() => {
              setChosen(k);
              writeStored(kindKey, k);
              setStatus('idle');
            }}
          >
            {t[k][lang]}
          </button>
        ))}
      </div>
      {guide && kind !== 'expanded' ? (
        <div className="bc-diagram-guide" role="region" aria-label={t.guideTitle[lang]}>
          <h5>{t.guideTitle[lang]}</h5>
          <ol>
            {guideSteps.map((s, i) => (
              <li key={i}>
                <strong>{s.title[lang]}</strong> {s.text[lang]}
              </li>
            ))}
          </ol>
          <button
            type="button"
            className="bc-button"
            onClick={() => {
              writeStored(guideKey, '1');
              setGuide(false);
            }}
          >
            {t.gotIt[lang]}
          </button>
        </div>
      ) : null}
      {body}
      {notice ? <p role="status">{t.readOnly[lang]}</p> : null}
      {edit ? (
        <EditForm
          lang={lang}
          text={edit.text}
          onChange={(text) => setEdit({ ...edit, text })}
          onSave={saveEdit}
          onCancel={() => setEdit(null)}
        />
      ) : null}
      {sequenceUncertain.length > 0 ? (
        <p className="bc-diagram-caption">{`${t.uncertainTie[lang]} ${sequenceUncertain.join(', ')}`}</p>
      ) : null}
      {kind === 'usecase' ? (
        <>
          {(original.actor ?? '').trim() === '' ? (
            <p className="bc-diagram-caption">{t.actorMissing[lang]}</p>
          ) : null}
          {cast.actors
            .filter((a) => cast.uncertain.has(a.id))
            .map((a) => (
              <p key={a.id} className="bc-diagram-caption">{`${a.name[lang]}: ${a.note[lang]}`}</p>
            ))}
        </>
      ) : null}
      {active.length > 0 ? (
        <div className="bc-diagram-notice" role="note">
          <span aria-hidden="true">⚠️ </span>
          {t.changedNotice[lang]}{' '}
          <button
            type="button"
            className="bc-button"
            onClick={() => void copy(requirementMarkdown(req))}
          >
            <span aria-hidden="true">📋 </span>
            {t.copyUpdated[lang]}
          </button>
        </div>
      ) : null}
      <div className="bc-diagram-exports">
        {kind === 'expanded' ? (
          <button
            type="button"
            className="bc-button"
            onClick={() => void copy(requirementMarkdown(req))}
          >
            <span aria-hidden="true">📋 </span>
            {t.copyMd[lang]}
          </button>
        ) : (
          <button
            type="button"
            className="bc-button"
            onClick={() => void copy(mermaidText(kind, req, model))}
          >
            <span aria-hidden="true">📋 </span>
            {t.copyMermaid[lang]}
          </button>
        )}
        {kind === 'usecase' || kind === 'activity' ? (
          <button type="button" className="bc-button" onClick={() => void savePicture()}>
            <span aria-hidden="true">🖼️ </span>
            {t.savePng[lang]}
          </button>
        ) : null}
        {status !== 'idle' ? (
          <span role="status">{status === 'copied' ? t.copied[lang] : t.failed[lang]}</span>
        ) : null}
      </div>
    </section>
  );
}

function EditForm({
  lang,
  text,
  onChange,
  onSave,
  onCancel,
}: {
  lang: Lang;
  text: string;
  onChange: (text: string) => void;
  onSave: () => void;
  onCancel: () => void;
}) {
  const t = diagramTexts;
  const id = useId();
  const area = useRef<HTMLTextAreaElement>(null);
  useEffect(() => area.current?.focus(), []);
  return (
    <form
      className="bc-diagram-edit"
      onSubmit={(e) => {
        e.preventDefault();
        onSave();
      }}
    >
      <label htmlFor={id}>{t.boxText[lang]}</label>
      <textarea
        id={id}
        ref={area}
        rows={2}
        value={text}
        onChange={(e) => onChange(e.target.value)}
      />
      <div>
        <button type="submit" className="bc-button">
          {t.save[lang]}
        </button>
        <button type="button" className="bc-button" onClick={onCancel}>
          {t.cancel[lang]}
        </button>
      </div>
    </form>
  );
}

function ExpandedUseCase({ req, lang }: { req: Requirement; lang: Lang }) {
  const t = diagramTexts;
  const value = (v: string | null) => (v && v.trim() !== '' ? v : t.notSpecified[lang]);
  const labels = {
    actor: { pt: 'Ator', en: 'Actor' },
    pre: { pt: 'Pré-condições', en: 'Preconditions' },
    main: { pt: 'Fluxo principal', en: 'Main flow' },
    alternatives: { pt: 'Fluxos alternativos', en: 'Alternative flows' },
    post: { pt: 'Pós-condições', en: 'Postconditions' },
    acceptance: { pt: 'Critério de aceite', en: 'Acceptance criteria' },
  };
  const ending = (a: Requirement['alternatives'][number]) =>
    a.ends === 'end'
      ? t.endsFim[lang]
      : typeof a.ends === 'object'
        ? fill(t.goTo[lang], { goto: a.ends.goto })
        : t.nextStep[lang];
  return (
    <div className="bc-expanded" data-expanded="">
      <h5>{requirementTitle(req)}</h5>
      <dl>
        <dt>{labels.actor[lang]}</dt>
        <dd className="bc-req-multiline">{value(req.actor)}</dd>
        <dt>{labels.pre[lang]}</dt>
        <dd className="bc-req-multiline">{value(req.pre)}</dd>
        <dt>{labels.main[lang]}</dt>
        <dd>
          {req.main.length === 0 ? (
            t.notSpecified[lang]
          ) : (
            <ol className="bc-expanded-list">
              {req.main.map((s, i) => (
                <li key={i}>{`${s.n || i + 1}. ${stepLine(s)}`}</li>
              ))}
            </ol>
          )}
        </dd>
        <dt>{labels.alternatives[lang]}</dt>
        <dd>
          {req.alternatives.length === 0
            ? t.notSpecified[lang]
            : req.alternatives.map((a, i) => (
                <div key={i}>
                  <strong>{`${a.n}. ${a.when}`}</strong>
                  <ol className="bc-expanded-list">
                    {a.steps.map((s, k) => (
                      <li key={k}>{`${s.n || k + 1}. ${stepLine(s)}`}</li>
                    ))}
                  </ol>
                  <em>{ending(a)}</em>
                </div>
              ))}
        </dd>
        <dt>{labels.post[lang]}</dt>
        <dd className="bc-req-multiline">{value(req.post)}</dd>
        <dt>{labels.acceptance[lang]}</dt>
        <dd className="bc-req-multiline">{value(req.acceptance)}</dd>
      </dl>
    </div>
  );
}

const ink = '#23263a';
const grey = '#5b6078';
const blue = '#1f72c4';

function Lines({
  lines,
  x,
  y,
  anchor = 'middle',
}: {
  lines: string[];
  x: number;
  y: number;
  anchor?: 'middle' | 'start';
}) {
  return (
    <text x={x} y={y} fontSize={14} fill={ink} textAnchor={anchor}>
      {lines.map((l, i) => (
        <tspan key={i} x={x} y={y + i * 19}>
          {l}
        </tspan>
      ))}
    </text>
  );
}

function UseCaseDrawing({
  req,
  model,
  lang,
  cast,
  moved,
}: {
  req: Requirement;
  model: ProjectModel;
  lang: Lang;
  cast: ReturnType<typeof castOfUseCase>;
  moved: Record<string, Offset>;
}) {
  const laid = layoutUseCase(cast.actors, req, model.repo.name, lang, moved);
  const { box, system: s, ellipse: e } = laid;
  return (
    <svg
      viewBox={`${box.x} ${box.y} ${box.w} ${box.h}`}
      width={box.w}
      height={box.h}
      fontFamily="Nunito Variable, sans-serif"
      role="img"
      aria-label={req.name}
    >
      <rect x={s.x} y={s.y} width={s.w} height={s.h} rx={12} fill="#fff" stroke={grey} />
      <Lines lines={s.lines} x={s.x + s.w / 2} y={s.y + 26} />
      {laid.links.map((l, i) => (
        <line key={i} x1={l.x1} y1={l.y1} x2={l.x2} y2={l.y2} stroke={grey} strokeWidth={1.5} />
      ))}
      <g data-node="name">
        <ellipse
          cx={e.cx}
          cy={e.cy}
          rx={e.rx}
          ry={e.ry}
          fill="#e4e9ff"
          stroke={blue}
          strokeWidth={2}
        />
        <Lines lines={e.lines} x={e.cx} y={e.cy - ((e.lines.length - 1) * 19) / 2 + 5} />
      </g>
      {laid.actors.map((a) => (
        <g key={a.id} data-node={a.id}>
          <rect x={a.x - 70} y={a.top} width={140} height={a.height} fill="transparent" />
          <circle cx={a.x} cy={a.top + 12} r={10} fill="#fff" stroke={ink} strokeWidth={2} />
          <path
            d={`M${a.x} ${a.top + 22} V${a.top + 52} M${a.x - 23} ${a.top + 34} H${a.x + 23} M${a.x} ${a.top + 52} L${a.x - 16} ${a.top + 76} M${a.x} ${a.top + 52} L${a.x + 16} ${a.top + 76}`}
            stroke={ink}
            strokeWidth={2}
            fill="none"
            strokeLinecap="round"
          />
          <Lines lines={a.lines} x={a.x} y={a.top + 89} />
        </g>
      ))}
    </svg>
  );
}

function ActivityDrawing({
  req,
  lang,
  moved,
}: {
  req: Requirement;
  lang: Lang;
  moved: Record<string, Offset>;
}) {
  const laid = useMemo(
    () => activityLayout(activityGraph(req), req, lang, moved),
    [req, lang, moved],
  );
  const arrow = `${useId().replace(/:/g, '')}-activity`;
  const { box } = laid;
  return (
    <svg
      viewBox={`${box.x} ${box.y} ${box.w} ${box.h}`}
      width={box.w}
      height={box.h}
      fontFamily="Nunito Variable, sans-serif"
      role="img"
      aria-label={req.name}
    >
      <defs>
        <ArrowMarker id={arrow} colour={grey} size={9} />
      </defs>
      {laid.labelBoxes.map((b) => (
        <rect
          key={b.alternative}
          x={b.x}
          y={b.y}
          width={b.w}
          height={b.h}
          rx={6}
          fill="#fff"
          stroke="rgba(35,38,58,0.15)"
        />
      ))}
      {laid.edges.map((e, i) => (
        <path
          key={i}
          d={e.d}
          fill="none"
          stroke={grey}
          strokeWidth={1.5}
          markerEnd={`url(#${arrow})`}
          data-edge={`${e.from}>${e.to}`}
        />
      ))}
      {laid.edges.map((e, i) =>
        e.text ? (
          <text
            key={`t${i}`}
            x={e.text.x}
            y={e.text.y}
            fontSize={13}
            fill={grey}
            textAnchor={e.text.anchor}
            stroke="#fbfbfe"
            strokeWidth={4}
            paintOrder="stroke"
          >
            {e.text.lines.map((l, k) => (
              <tspan key={k} x={e.text!.x} y={e.text!.y + k * 19}>
                {l}
              </tspan>
            ))}
          </text>
        ) : null,
      )}
      {laid.nodes.map((n) => {
        const cx = n.x + n.w / 2;
        const cy = n.y + n.h / 2;
        const shape =
          n.kind === 'decision' ? (
            <polygon
              points={`${cx},${n.y} ${n.x + n.w},${cy} ${cx},${n.y + n.h} ${n.x},${cy}`}
              fill="#fff4ec"
              stroke={blue}
              strokeWidth={2}
            />
          ) : (
            <rect
              x={n.x}
              y={n.y}
              width={n.w}
              height={n.h}
              rx={n.kind === 'start' || n.kind === 'end' ? 22 : 10}
              fill={n.kind === 'missing' ? '#fff4ec' : n.kind === 'step' ? '#fff' : '#e4e9ff'}
              stroke={n.kind === 'missing' ? '#a34a24' : blue}
              strokeWidth={n.kind === 'end' ? 3 : n.kind === 'step' ? 1.5 : 2}
            />
          );
        return (
          <g key={n.id} data-node={n.id} data-kind={n.kind}>
            {shape}
            <Lines lines={n.lines} x={cx} y={cy - ((n.lines.length - 1) * 19) / 2 + 5} />
          </g>
        );
      })}
    </svg>
  );
}
