// The project's summary: a short paragraph in both languages of what the system is, its parts,
// the pages people go through, the outside services it uses and its AI assistant's tools.
import type { Agent, BilingualText, ExternalService, Lang, ModelComponent } from '../model';
import { layers, shorten } from '../text/text';
import { agentLabel } from '../text/labels';
import { write } from './grammar';
import { summaryPhrases } from './phrases';

const ptWords = new Set(
  'de que e o a os as um uma para com não em do da no na seu sua é por como'.split(' '),
);
const enWords = new Set(
  'the and of to a an is that for with it in on your can what who into as by'.split(' '),
);

/** 'pt', 'en' or null when the word counts tie. */
function guessLanguage(text: string): Lang | null {
  let pt = 0;
  let en = 0;
  for (const w of text.toLowerCase().split(/[^\p{L}]+/u)) {
    if (ptWords.has(w)) pt++;
    if (enWords.has(w)) en++;
  }
  return pt > en ? 'pt' : en > pt ? 'en' : null;
}

const privatePage =
  /login|logout|entrar|sair|registr|cadastr|signin|signup|sign-in|sign-up|register|senha|password|recuperar|esqueci/i;

/** The two-language summary of the project. */
export function projectSummary(input: {
  name: string;
  about: string | null;
  components: ModelComponent[];
  pages: { path: string; name: string }[];
  externals: ExternalService[];
  agents: Agent[];
}): BilingualText {
  const pt: string[] = [];
  const en: string[] = [];
  const add = (text: BilingualText) => {
    pt.push(text.pt);
    en.push(text.en);
  };
  // The README's "about" sentence, on the side of the language it is written in.
  if (input.about) {
    const about = /[.!?…]$/.test(input.about) ? input.about : `${input.about}.`;
    const lang = guessLanguage(about);
    if (lang !== 'en') pt.push(about);
    if (lang !== 'pt') en.push(about);
  }
  const { name } = input;
  const parts = input.components.filter((c) => c.layer !== 'tests');
  if (parts.length > 0) {
    const present = new Set(parts.map((c) => c.layer));
    const shown = layers.filter((l) => l !== 'tests' && present.has(l)).slice(0, 5);
    // Each part named only when every layer is shown and holds a single part.
    const each = shown.length === parts.length;
    add(write(summaryPhrases.parts, { name, count: parts.length, layers: shown, each }));
  } else {
    const system = write(summaryPhrases.system, { name });
    if (pt.length === 0) pt.push(system.pt);
    if (en.length === 0) en.push(system.en);
  }
  const open = input.pages.filter(
    (p) => p.path !== '/' && p.path !== '' && !privatePage.test(p.path),
  );
  const named = [
    ...open.filter((p) => !p.path.includes(':')),
    ...open.filter((p) => p.path.includes(':')),
  ].slice(0, 3);
  if (named.length > 0)
    add(
      write(summaryPhrases.pages, { count: input.pages.length, names: named.map((p) => p.name) }),
    );
  const kinds = [...new Set(input.externals.map((e) => e.kind))].slice(0, 4);
  if (kinds.length > 0) add(write(summaryPhrases.uses, { kinds }));
  const agent = input.agents[0];
  if (agent && agent.tools.length > 0) {
    const component = input.components.find((c) => c.id === agent.component) ?? null;
    const label = agentLabel(component, agent.name);
    add(write(summaryPhrases.agentTools, { label, count: agent.tools.length }));
  }
  return { pt: shorten(pt.join(' '), 400), en: shorten(en.join(' '), 400) };
}
