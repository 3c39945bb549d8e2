// Small builders of the story writer's input, shared by its tests.
import { expect } from 'vitest';
import type { Endpoint, ExternalService, Layer, ModelComponent } from '../../model';
import type { Flow } from '../../scene';

export function comp(id: string, layer: Layer, files = 1, entry = false): ModelComponent {
  return {
    id,
    name: id,
    path: id,
    direct: false,
    layer,
    files,
    lines: 10,
    tech: [],
    entry,
    summary: { pt: `Faz ${id}.`, en: `Does ${id}.` },
    label: { pt: `Parte ${id}`, en: `Part ${id}` },
  };
}

export const dep = (from: string, to: string, weight = 1) => ({ from, to, weight });

export const ext = (
  id: string,
  kind: ExternalService['kind'],
  usedBy: string[],
): ExternalService => ({
  id: `ext:${id}`,
  name: id,
  kind,
  usedBy,
});

export const ep = (
  method: string,
  path: string,
  component: string,
  file = `${component}/r.ts`,
): Endpoint => ({
  method,
  path,
  file,
  line: 3,
  component,
});

/** What every scene must keep: at most six, unique ids, a cast of seven, fourteen steps. */
export function invariants(flows: Flow[]) {
  expect(flows.length).toBeLessThanOrEqual(6);
  expect(new Set(flows.map((f) => f.id)).size).toBe(flows.length);
  for (const f of flows) {
    const ids = f.actors.map((a) => a.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(f.actors.length).toBeLessThanOrEqual(7);
    expect(f.steps.length).toBeLessThanOrEqual(14);
    for (const s of f.steps) {
      expect(ids).toContain(s.from);
      expect(ids).toContain(s.to);
      expect(s.text.pt && s.text.en).toBeTruthy();
    }
  }
}
