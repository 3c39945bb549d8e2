// The present tab ("How it works"): the presentation's scenes (the welcome, the model's and the
// requirement scenes, with the studio's edits and without the hidden ones) staged as floors and handed to
// the scene player, with the project's introduction beside them, the setup the player asks
// before presenting, what the exports need, and the scene editor.
import { useMemo, useState } from 'react';
import type { BilingualText, ProjectModel } from '../analysis/model';
import { stageFlow } from '../building/staging/stage';
import { ScenePlayer, type SetupOptions } from '../player/scene-player';
import { requirementScenes } from '../player/requirement-scenes';
import { RequirementFlowNote } from '../requirements/flow-note';
import type { ExportInfo } from '../player/player-exports';
import {
  actorKey,
  applyEdits,
  defaultNaming,
  namingExamples,
  renameInText,
  type StudioEdits,
} from '../analysis/edits';
import { ScriptEditor } from './script/script-editor';
import { scriptPrompt } from './script/script-prompt';
import { projectName } from './sources/local';
import { grouped } from './map/texts';
import { foundNoCode, NoCodeCard } from './no-code-card';
import type { PresentTabProps } from './tab-registry';
import { bilingual as t, type Lang } from '../analysis/bilingual';

export const presentTexts = {
  sceneOf: (n: number, total: number) => t(`Scene ${n} of ${total}`, `Cena ${n} de ${total}`),
  scenes: t('Scenes', 'Cenas'),
  lead: t(
    'Each floor is one scene. Step inside to watch it.',
    'Cada andar é uma cena. Entre para assistir.',
  ),
  empty: t(
    'No scenes to show: every scene is hidden in the script.',
    'Nenhuma cena para mostrar: todas estão ocultas no roteiro.',
  ),
  noScenes: t(
    'No scenes to show: the studio found no flow to tell in this code.',
    'Nenhuma cena para mostrar: o estúdio não encontrou um fluxo para contar neste código.',
  ),
  readOn: (date: string) => t(`Read from the code on ${date}`, `Lido do código em ${date}`),
  authoredOn: (date: string) =>
    t(
      `Author's script, checked against the code on ${date}`,
      `Roteiro do autor, conferido com o código em ${date}`,
    ),
  note: t(
    'Written automatically from the system’s own code. Edit the script to use your client’s words.',
    'Escrito automaticamente a partir do código do próprio sistema. Edite o roteiro para usar as palavras do seu cliente.',
  ),
  authoredNote: t(
    "Written by the system's author (brindlecote.json file). The studio checked that the files it cites exist in the code.",
    'Escrito pelo autor do sistema (arquivo brindlecote.json). O estúdio conferiu se os arquivos que ele cita existem no código.',
  ),
  noAgent: t(
    'No AI agent found in this repo, so there is no "how the AI decides" scene. The studio recognizes the common AI libraries (OpenAI, Anthropic, Google, Mistral, Cohere, Groq, Ollama, LangChain/LangGraph, LlamaIndex, CrewAI, OpenAI Agents and Vercel AI).',
    'Nenhum agente de IA encontrado neste repositório, então não há a cena "como a IA decide". O estúdio reconhece as bibliotecas de IA mais comuns (OpenAI, Anthropic, Google, Mistral, Cohere, Groq, Ollama, LangChain/LangGraph, LlamaIndex, CrewAI, OpenAI Agents e Vercel AI).',
  ),
  editScript: t('Edit script', 'Editar roteiro'),
  covers: (analyzed: string, files: string) =>
    t(
      `The repository is too big to read whole, so this presentation covers ${analyzed} of ${files} files.`,
      `O repositório é grande demais para ser lido por inteiro, então esta apresentação cobre ${analyzed} de ${files} arquivos.`,
    ),
};

/** A long date in the language, or the text itself when it is not a date. */
function longDate(iso: string, lang: Lang): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return new Intl.DateTimeFormat(lang === 'pt' ? 'pt-BR' : 'en', { dateStyle: 'long' }).format(
    date,
  );
}

/** The project's summary with the renames of the components that hold AI agents. */
export function renamedSummary(model: ProjectModel, edits: StudioEdits): BilingualText {
  const holders = new Set(model.agents.map((a) => a.component));
  return renameInText(
    model.summary,
    model.components.filter((c) => holders.has(c.id)),
    edits,
  );
}

/**
 * The introduction beside the scenes: the project, its summary, how much of a repository too big
 * to read whole it covers, and why there is no AI scene when there is none.
 */
export function PresentIntro({
  model,
  summary,
  lang,
}: {
  model: ProjectModel;
  summary: BilingualText;
  lang: Lang;
}) {
  const T = presentTexts;
  return (
    <div className="bc-present-intro">
      <p className="bc-present-project">{projectName(model.repo)}</p>
      <p className="bc-lead">{summary[lang]}</p>
      {model.stats.truncated ? (
        <p className="bc-note" data-coverage="">
          {T.covers(grouped(model.stats.analyzed, lang), grouped(model.stats.files, lang))[lang]}
        </p>
      ) : null}
      {model.agents.length === 0 && !model.automatic ? (
        <p className="bc-note">{T.noAgent[lang]}</p>
      ) : null}
    </div>
  );
}

export function PresentTab(props: PresentTabProps) {
  const { model, edits, setEdits, lang } = props;
  const T = presentTexts;
  const [editing, setEditing] = useState(false);

  const allScenes = props.flows;
  const edited = useMemo(() => applyEdits(allScenes, edits), [allScenes, edits]);
  const shown = useMemo(
    () => edited.filter((f) => !edits.hidden.includes(f.id)),
    [edited, edits.hidden],
  );
  const flats = useMemo(() => shown.map((f) => stageFlow(f, lang)), [shown, lang]);
  const summary = useMemo(() => renamedSummary(model, edits), [model, edits]);
  const project = projectName(model.repo);
  const owner = model.repo.owner === '~local' ? model.repo.name : model.repo.owner;

  const naming = edits.naming ?? defaultNaming;
  const setup: SetupOptions = {
    naming,
    onNaming: (next) => setEdits({ ...edits, naming: next }),
    examples: namingExamples(applyEdits(allScenes, { ...edits, naming: defaultNaming })),
    scenes: edited.map((f) => ({
      id: f.id,
      title: f.title[lang],
      on: !edits.hidden.includes(f.id),
    })),
    onScene: (id, on) =>
      setEdits({
        ...edits,
        hidden: on
          ? edits.hidden.filter((h) => h !== id)
          : edits.hidden.includes(id)
            ? edits.hidden
            : [...edits.hidden, id],
      }),
  };

  const date = longDate(model.generatedAt, lang);
  const exportInfo: ExportInfo = {
    requirements: requirementScenes(model, lang, edits),
    title: project,
    summary: summary[lang],
    subtitle: (model.automatic ? T.authoredOn(date) : T.readOn(date))[lang],
  };

  const intro = <PresentIntro model={model} summary={summary} lang={lang} />;

  const tools = props.editable ? (
    <button type="button" className="bc-button" onClick={() => setEditing(true)}>
      <span aria-hidden="true">✏️ </span>
      {T.editScript[lang]}
    </button>
  ) : null;

  if (foundNoCode(model, allScenes.length)) return <NoCodeCard model={model} lang={lang} />;

  return (
    <>
      <ScenePlayer
        flows={shown}
        flats={flats}
        owner={owner}
        lang={lang}
        sceneOf={T.sceneOf}
        intro={intro}
        listTitle={T.scenes}
        listLead={T.lead}
        empty={allScenes.length === 0 ? T.noScenes : T.empty}
        tools={tools}
        sceneExtra={(flow) => <RequirementFlowNote flow={flow} model={model} lang={lang} />}
        note={model.automatic ? T.authoredNote : T.note}
        onScene={props.onScene}
        keysOff={editing}
        setup={setup}
        exportInfo={exportInfo}
        startAt={props.startScene}
        startRequest={props.startCounter}
        short={props.shortRequest}
      />
      {editing ? (
        <ScriptEditor
          flows={allScenes}
          edits={edits}
          onChange={setEdits}
          lang={lang}
          onClose={() => setEditing(false)}
          keyOf={actorKey}
          prompt={scriptPrompt(model)}
        />
      ) : null}
    </>
  );
}
