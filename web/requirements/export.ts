// What a requirement's diagrams copy and save: the requirement as template Markdown, each
// diagram as Mermaid text (every character that could mean something to Mermaid's grammar
// written as an entity, so the text always parses), and a picture of a drawing as PNG.
import type { ProjectModel, Requirement } from '../analysis/model';
import { activityGraph, stepLine } from './activity';
import { requirementFlow, requirementTitle } from './requirement-flow';
import { castOfUseCase } from './usecase';

export type DiagramKind = 'sequence' | 'usecase' | 'expanded' | 'activity';

const orMissing = (s: string | null | undefined) => (s && s.trim() !== '' ? s : '…');

/** The requirement in the Portuguese template, one line feed after every line. */
export function requirementMarkdown(r: Requirement): string {
  const lines = [
    `## ${orMissing(requirementTitle(r))}`,
    `**Ator:** ${orMissing(r.actor)}`,
    `**Pré-condições:** ${orMissing(r.pre)}`,
    '**Fluxo principal:**',
    ...r.main.map((s, i) => `${s.n || i + 1}. ${stepLine(s)}`),
    '**Fluxos alternativos:**',
  ];
  for (const a of r.alternatives) {
    const own = [
      `- ${orMissing(a.n)}. ${orMissing(a.when)}: ${a.steps[0] ? stepLine(a.steps[0]) : '…'}`,
      ...a.steps.slice(1).map((s, k) => `  ${s.n || k + 2}. ${stepLine(s)}`),
    ];
    const ending =
      a.ends === 'end'
        ? '(fim)'
        : typeof a.ends === 'object'
          ? `volta ao passo ${a.ends.goto}`
          : 'volta ao passo seguinte';
    own[own.length - 1] += ` ${ending}`;
    lines.push(...own);
  }
  lines.push(
    `**Pós-condições:** ${orMissing(r.post)}`,
    `**Critério de aceite:** ${orMissing(r.acceptance)}`,
  );
  return lines.map((l) => `${l}\n`).join('');
}

const plain = /[\p{L}\p{Nd} ,.-]/u;

/** A text Mermaid reads as it is: every other character as "#{code point};". */
export function mermaidSafe(text: string): string {
  let out = '';
  for (const ch of text.replace(/\r\n?/g, '\n'))
    out += plain.test(ch) ? ch : `#${ch.codePointAt(0)};`;
  return out;
}

// Mermaid refuses an empty quoted label: a blank one is kept as one space.
const quoted = (text: string) => `"${mermaidSafe(text) || ' '}"`;

export function mermaidText(kind: DiagramKind, r: Requirement, model: ProjectModel): string {
  const lines: string[] = [];
  if (kind === 'sequence') {
    const flow = requirementFlow(r, model);
    const index = new Map(flow.actors.map((a, i) => [a.id, i]));
    lines.push('sequenceDiagram');
    flow.actors.forEach((a, i) => lines.push(`  participant p${i} as ${quoted(a.name.pt)}`));
    for (const s of flow.steps) {
      lines.push(`  p${index.get(s.from)}->>p${index.get(s.to)}: ${mermaidSafe(s.text.pt)}`);
    }
  } else if (kind === 'usecase') {
    const actors = castOfUseCase(r, model).actors;
    lines.push('flowchart LR');
    actors.forEach((a, i) => lines.push(`  p${i}[${quoted(a.name.pt)}]`));
    lines.push(`  subgraph system [${quoted(model.repo.name)}]`);
    // A heading with an identifier and no name ("## RF06 ·") names the use case by its identifier.
    lines.push(`    usecase([${quoted(r.name.trim() !== '' ? r.name : r.id)}])`);
    lines.push('  end');
    actors.forEach((_, i) => lines.push(`  p${i} --- usecase`));
  } else {
    const graph = activityGraph(r);
    const id = (n: string) => (n === 'end' ? 'finish' : n);
    lines.push('flowchart TD');
    for (const n of graph.nodes) {
      const label = quoted(n.label.pt);
      const shape =
        n.kind === 'decision'
          ? `{${label}}`
          : n.kind === 'start' || n.kind === 'end'
            ? `([${label}])`
            : `[${label}]`;
      lines.push(`  ${id(n.id)}${shape}`);
    }
    for (const e of graph.edges) {
      const label = e.label ? `|${quoted(e.label.pt)}|` : '';
      lines.push(`  ${id(e.from)} -->${label} ${id(e.to)}`);
    }
  }
  return lines.map((l) => `${l}\n`).join('');
}

/** The file name stem of a requirement's pictures: its identifier or name, as a slug. */
export function diagramSlug(r: Pick<Requirement, 'id' | 'name'>): string {
  const slug = (r.id !== '' ? r.id : r.name)
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .slice(0, 40);
  return slug === '' ? 'requisito' : slug;
}

/**
 * A drawing as PNG: the SVG serialised, drawn on a white canvas at the screen's pixel ratio and
 * never under twice its size (its view box, or its shown size without one), so the picture stays
 * sharp on a plain screen too. Rejects when the browser cannot draw or encode it.
 */
export async function diagramPng(svg: SVGSVGElement): Promise<Blob> {
  const ratio = Math.max(2, Number.isFinite(window.devicePixelRatio) ? window.devicePixelRatio : 1);
  const view = svg.viewBox?.baseVal;
  const rect = svg.getBoundingClientRect();
  const width = view && view.width > 0 ? view.width : rect.width;
  const height = view && view.height > 0 ? view.height : rect.height;
  const copy = svg.cloneNode(true) as SVGSVGElement;
  copy.setAttribute('xmlns', 'http://www.w3.org/2000/svg');
  copy.setAttribute('width', String(width));
  copy.setAttribute('height', String(height));
  const text = new XMLSerializer().serializeToString(copy);
  const url = URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
  try {
    const image = new Image();
    await new Promise<void>((ok, fail) => {
      image.onload = () => ok();
      image.onerror = () => fail(new Error('image'));
      image.src = url;
    });
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(width * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
    const g = canvas.getContext('2d');
    if (!g) throw new Error('canvas');
    g.fillStyle = '#fff';
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.drawImage(image, 0, 0, canvas.width, canvas.height);
    return await new Promise<Blob>((ok, fail) =>
      canvas.toBlob((b) => (b ? ok(b) : fail(new Error('encode'))), 'image/png'),
    );
  } finally {
    URL.revokeObjectURL(url);
  }
}
