// The side panel of the map: what the chosen component is, does, uses and is used by, its
// routes and its agents, one of which can be opened to show how it decides.
import type { Lang, ModelComponent, ProjectModel } from '../../analysis/model';
import { AgentPanel } from '../agents/agent-panel';
import type { ComponentChurn } from './layout';
import { servicesOf } from './layout';
import { externalName } from '../../analysis/text/labels';
import { bandNames, countWords, counted, grouped, mapTexts, serviceKinds } from './texts';

export interface ComponentPanelProps {
  model: ProjectModel;
  lang: Lang;
  component: ModelComponent;
  churn: ComponentChurn | null;
  openAgent: string | null;
  onToggleAgent: (id: string) => void;
  onSelect: (id: string) => void;
  onClose: () => void;
}

export function ComponentPanel({
  model,
  lang,
  component,
  churn,
  openAgent,
  onToggleAgent,
  onSelect,
  onClose,
}: ComponentPanelProps) {
  const t = mapTexts;
  const byId = new Map(model.components.map((c) => [c.id, c]));
  const uses = unique(
    model.dependencies.filter((d) => d.from === component.id && d.to !== d.from).map((d) => d.to),
  )
    .map((id) => byId.get(id))
    .filter((c) => c !== undefined);
  const usedBy = unique(
    model.dependencies.filter((d) => d.to === component.id && d.to !== d.from).map((d) => d.from),
  )
    .map((id) => byId.get(id))
    .filter((c) => c !== undefined);
  const services = servicesOf(model, component.id);
  const endpoints = model.endpoints.filter((e) => e.component === component.id);
  const agents = model.agents.filter((a) => a.component === component.id);

  return (
    <aside className="bc-card bc-map-panel" aria-labelledby={`panel-${component.id}`}>
      <div className="bc-map-panel-top">
        <span className="bc-map-panel-band">{bandNames[component.layer][lang]}</span>
        <button
          type="button"
          className="bc-map-close"
          aria-label={t.close[lang]}
          title={t.close[lang]}
          onClick={onClose}
        >
          {'×'}
        </button>
      </div>
      <h3 id={`panel-${component.id}`}>{component.name}</h3>
      <p>{component.summary[lang]}</p>
      <p>
        <strong>{t.folder[lang]}</strong>{' '}
        <code>{component.path === '' ? t.root[lang] : component.path}</code>
        {component.direct ? <span className="bc-map-note"> {t.direct[lang]}</span> : null}
      </p>
      {component.tech.length > 0 ? (
        <ul className="bc-chips" aria-label={t.technologies[lang]}>
          {component.tech.map((tech) => (
            <li key={tech}>{tech}</li>
          ))}
        </ul>
      ) : null}
      <p>
        {`${counted(component.files, countWords.files, lang)} · ${grouped(component.lines, lang)} ${t.lines[lang]}`}
        {component.entry ? ` · ${t.startsHere[lang]}` : null}
      </p>
      {churn ? (
        <p data-churn="">
          <strong>{t.recentChanges[lang]}</strong>{' '}
          <span style={{ color: '#2e7d4f' }}>{`+${grouped(churn.additions, lang)}`}</span>{' '}
          <span style={{ color: '#b42318' }}>{`−${grouped(churn.deletions, lang)}`}</span>{' '}
          {t.changedLines[lang]}
        </p>
      ) : null}
      {uses.length > 0 || services.length > 0 ? (
        <section>
          <h4>{t.uses[lang]}</h4>
          <ul className="bc-map-links">
            <ComponentLinks components={uses} onSelect={onSelect} />
            {services.map((s) => (
              <li
                key={`ext:${s.id}`}
              >{`${(serviceKinds[s.kind] ?? serviceKinds.http).icon} ${externalName(s)[lang]}`}</li>
            ))}
          </ul>
        </section>
      ) : null}
      {usedBy.length > 0 ? (
        <section>
          <h4>{t.usedBy[lang]}</h4>
          <ul className="bc-map-links">
            <ComponentLinks components={usedBy} onSelect={onSelect} />
          </ul>
        </section>
      ) : null}
      {endpoints.length > 0 ? (
        <section>
          <h4>{t.endpoints[lang]}</h4>
          <ul className="bc-map-links">
            {endpoints.map((e, i) => (
              <li key={i}>
                <span className="bc-map-method">{e.method}</span> <code>{e.path}</code>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {agents.length > 0 ? (
        <section>
          <h4>{t.agents[lang]}</h4>
          {agents.map((a) => (
            <div key={a.id}>
              <button
                type="button"
                className="bc-button"
                aria-expanded={openAgent === a.id}
                onClick={() => onToggleAgent(a.id)}
              >
                {`🤖 ${openAgent === a.id ? t.hideDecides[lang] : t.seeDecides[lang]}`}
              </button>
              {openAgent === a.id ? <AgentPanel agent={a} lang={lang} /> : null}
            </div>
          ))}
        </section>
      ) : null}
    </aside>
  );
}

function ComponentLinks({
  components,
  onSelect,
}: {
  components: ModelComponent[];
  onSelect: (id: string) => void;
}) {
  return components.map((c) => (
    <li key={c.id}>
      <button type="button" className="bc-link-button" onClick={() => onSelect(c.id)}>
        {c.name}
      </button>
    </li>
  ));
}

function unique(ids: string[]): string[] {
  return [...new Set(ids)];
}
