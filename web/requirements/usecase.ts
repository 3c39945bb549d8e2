// A requirement's use case diagram: the people and outside services that take part (the
// project's own parts are inside the system), around one use case in the system's box.
import type { ProjectModel, Requirement } from '../analysis/model';
import type { Actor } from '../analysis/scene';
import { Cast } from './requirement-flow';
import type { Offset } from './activity';
import { wrapWords } from './wrap';

export interface UseCaseCastResult {
  actors: Actor[];
  /** Ids of the residents tied to a part only uncertainly, over every step. */
  uncertain: Set<string>;
}

/** The residents over the main and every alternative step that are not parts, own actor first. */
export function castOfUseCase(r: Requirement, model: ProjectModel): UseCaseCastResult {
  const cast = new Cast(model);
  const own = r.actor?.trim() ? cast.mention(r.actor) : null;
  cast.steps([...r.main, ...r.alternatives.flatMap((a) => a.steps)], own);
  return {
    actors: cast.actors.filter((a) => a.id === own || a.component === null),
    uncertain: cast.uncertain,
  };
}

export function useCaseActors(r: Requirement, model: ProjectModel): Actor[] {
  return castOfUseCase(r, model).actors;
}

export interface UseCaseActorBox {
  id: string;
  top: number;
  /** The figure's centre. */
  x: number;
  lines: string[];
  height: number;
}

export interface UseCaseLayout {
  actors: UseCaseActorBox[];
  ellipse: { cx: number; cy: number; rx: number; ry: number; lines: string[] };
  system: { x: number; y: number; w: number; h: number; lines: string[] };
  links: { x1: number; y1: number; x2: number; y2: number }[];
  box: { x: number; y: number; w: number; h: number };
}

export const lineStep = 19;

export function layoutUseCase(
  actors: readonly Actor[],
  r: Requirement,
  repoName: string,
  lang: 'pt' | 'en',
  moved: Readonly<Record<string, Offset>> = {},
): UseCaseLayout {
  const offset = (id: string) => {
    const o = moved[id];
    return o && Number.isFinite(o.x) && Number.isFinite(o.y) ? o : { x: 0, y: 0 };
  };
  let top = 38;
  const boxes: UseCaseActorBox[] = actors.map((a) => {
    const lines = wrapWords(a.name[lang], 23);
    const height = 100 + lineStep * lines.length;
    const box = { id: a.id, top, x: 105, lines, height };
    top += height;
    return box;
  });
  const columnBottom = top;
  const nameLines = wrapWords(r.name, 28);
  const repoLines = wrapWords(repoName, 30);
  const d = Math.max(230 + 22 * nameLines.length + 19 * repoLines.length, columnBottom + 20);
  const ry = Math.max(55, 12 * nameLines.length + 28);
  const cx = 448;
  const cy = (d + 19 * repoLines.length) / 2;
  const sx0 = Math.min(270, cx - 178);
  const sx1 = Math.max(625, cx + 178);
  const sy0 = Math.min(12, cy - ry - 30 - 19 * repoLines.length);
  const sy1 = Math.max(d - 12, cy + ry + 30);

  const e = offset('name');
  const ellipse = { cx: cx + e.x, cy: cy + e.y, rx: 148, ry, lines: nameLines };
  for (const b of boxes) {
    const o = offset(b.id);
    b.x += o.x;
    b.top += o.y;
  }
  const links = boxes.map((b) => {
    const left = b.x < ellipse.cx;
    return {
      x1: left ? b.x + 40 : b.x - 40,
      y1: b.top + 35,
      x2: left ? ellipse.cx - ellipse.rx : ellipse.cx + ellipse.rx,
      y2: ellipse.cy,
    };
  });
  const xs = [
    sx0,
    sx1,
    ellipse.cx - ellipse.rx,
    ellipse.cx + ellipse.rx,
    ...boxes.flatMap((b) => [b.x - 70, b.x + 70]),
  ];
  const ys = [
    sy0,
    sy1,
    ellipse.cy - ry,
    ellipse.cy + ry,
    ...boxes.flatMap((b) => [b.top, b.top + b.height]),
  ];
  const minX = Math.min(...xs) - 12;
  const maxX = Math.max(...xs) + 12;
  const minY = Math.min(...ys) - 12;
  const maxY = Math.max(...ys) + 12;
  const w = Math.max(640, maxX - Math.min(0, minX));
  return {
    actors: boxes,
    ellipse,
    system: { x: sx0, y: sy0, w: sx1 - sx0, h: sy1 - sy0, lines: repoLines },
    links,
    box: { x: Math.min(0, minX), y: Math.min(0, minY), w, h: maxY - Math.min(0, minY) },
  };
}
