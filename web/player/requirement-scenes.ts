// The deck's requirement slides: each requirement's main flow with every step (the presentation
// plays at most 14 of them), with the studio's edits applied, drawn as a sequence diagram.
import type { ProjectModel } from '../analysis/model';
import { kindColors } from '../building/staging/tables';
import type { DeckScene } from '../exports/deck';
import { requirementFlow } from '../requirements/requirement-flow';
import { applyEdits, emptyEdits, type StudioEdits } from '../analysis/edits';
import { playerTexts } from './texts';
import type { Lang } from '../analysis/bilingual';

/** One deck scene per requirement; those hidden in the edits are left out. */
export function requirementScenes(
  model: ProjectModel,
  lang: Lang,
  edits: StudioEdits = emptyEdits,
): DeckScene[] {
  const items = model.requirements?.items ?? [];
  const flows = applyEdits(
    items.map((r) => requirementFlow(r, model)),
    edits,
  ).filter((f) => !(f.steps.length > 0 && edits.hidden.includes(f.id)));
  return flows.map((flow) => ({
    title: flow.title[lang],
    kind: playerTexts.requirementKind[lang],
    summary: flow.summary[lang],
    image: null,
    steps: flow.steps.map((s) => s.text[lang]),
    cast: flow.actors.map((a) => ({
      name: a.name[lang],
      note: a.note[lang],
      color: kindColors[a.kind] ?? kindColors.service,
    })),
    ...(flow.steps.length > 0 ? { sequence: flow } : {}),
  }));
}
