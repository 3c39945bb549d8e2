// The note under a requirement's scene in the player: the animation shows only the first 14
// steps, and which residents are tied to the code only uncertainly.
import './requirements.css';
import type { Lang, ProjectModel } from '../analysis/model';
import { requirementKey } from '../analysis/requirements/requirements';
import type { Flow } from '../analysis/scene';
import { requirementScene } from './requirement-flow';
import { cardTexts } from './texts';

export function RequirementFlowNote({
  flow,
  model,
  lang,
}: {
  flow: Flow;
  model: ProjectModel;
  lang: Lang;
}) {
  const item = model.requirements?.items.find(
    (r) => `requirement:${requirementKey(r)}` === flow.id,
  );
  if (!item) return null;
  // Uncertainty is the matcher's own flag, worked out again from the requirement; the names come
  // from the scene as played, so the studio's renamings show.
  const { uncertain } = requirementScene(item, model);
  const actors = flow.actors.filter((a) => uncertain.has(a.id));
  const long = item.main.length > 14;
  if (!long && actors.length === 0) return null;
  return (
    <div role="note" className="bc-req-flow-note">
      {long ? <p>{cardTexts.summarized[lang]}</p> : null}
      {actors.map((a) => (
        <p key={a.id}>{`${a.name[lang]}: ${a.note[lang]}`}</p>
      ))}
    </div>
  );
}
