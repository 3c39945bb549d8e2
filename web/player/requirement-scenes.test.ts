import { describe, expect, it } from 'vitest';
import { requirementKey } from '../analysis/requirements/requirements';
import { requirementFlow } from '../requirements/requirement-flow';
import { emptyEdits } from '../analysis/edits';
import { exampleModel } from '../studio/example';
import { requirementScenes } from './requirement-scenes';

const { model } = exampleModel(new Date('2026-12-01T12:00:00Z'));
const items = model.requirements!.items;

describe('requirementScenes', () => {
  it('makes one sequence slide per requirement with every step of its main flow', () => {
    const scenes = requirementScenes(model, 'en');
    expect(scenes).toHaveLength(items.length);
    for (const [i, scene] of scenes.entries()) {
      const flow = requirementFlow(items[i]!, model);
      expect(scene.kind).toBe('Requirement');
      expect(scene.image).toBeNull();
      expect(scene.steps).toEqual(flow.steps.map((s) => s.text.en));
      expect(scene.sequence?.id).toBe(flow.steps.length > 0 ? flow.id : undefined);
      expect(scene.cast.every((c) => /^#[0-9a-f]{6}$/i.test(c.color))).toBe(true);
    }
    expect(requirementScenes(model, 'pt')[0]!.kind).toBe('Requisito');
  });

  it('leaves out a requirement hidden in the edits', () => {
    const hidden = `requirement:${requirementKey(items[0]!)}`;
    const scenes = requirementScenes(model, 'en', { ...emptyEdits, hidden: [hidden] });
    expect(scenes.map((s) => s.sequence?.id)).not.toContain(hidden);
    expect(scenes).toHaveLength(items.length - 1);
  });
});
