// The five-step tour shown at the first start and from the menu's "How to use".
import { useRef, useState } from 'react';
import { Modal, type ElementSource } from './modal';
import { pictures, type PictureName } from './pictures';
import { shellTexts } from './shell-texts';
import { readStored, writeStored } from './storage';
import type { BilingualText, Lang } from '../analysis/model';

export interface TourStep {
  icon: string;
  picture: PictureName | null;
  title: BilingualText;
  text: BilingualText;
}

export const tourSteps: readonly TourStep[] = [
  {
    icon: '🤖',
    picture: 'painel-ia',
    title: { pt: 'Sua IA pode usar o app', en: 'Your AI can use the app' },
    text: {
      pt: 'Em “Integrar com IA”, o seu assistente se conecta pelo MCP. Com “Deixar a IA usar o app” ligado, ele abre projetos, lê, edita e começa exportações até o app fechar. Entrar em contas, dar permissões e a janela de salvar continuam com você.',
      en: 'In “Integrate with AI”, your assistant connects through MCP. With “Let the AI use the app” on, it opens projects, reads, edits and starts exports until the app closes. Signing in, permissions and the save dialog stay with you.',
    },
  },
  {
    icon: '📁',
    picture: 'tour-abrir-projeto',
    title: { pt: 'Abra um projeto', en: 'Open a project' },
    text: {
      pt: 'Uma pasta deste computador (sem entrar em conta, nada sai daqui) ou um repositório do GitHub. As pastas abertas ficam em “Recentes”.',
      en: 'A folder on this computer (no sign-in, nothing leaves it) or a GitHub repository. Folders you open stay under “Recent”.',
    },
  },
  {
    icon: '🏗️',
    picture: 'tour-ler-codigo',
    title: { pt: 'O estúdio lê o código', en: 'The studio reads the code' },
    text: {
      pt: '“Como funciona” vira uma apresentação animada, “Commits” mostra cada mudança como um andar do prédio e “Mapa” mostra as partes e quem usa quem.',
      en: '“How it works” becomes an animated presentation, “Commits” shows each change as a floor of the building and “Map” shows the parts and who uses whom.',
    },
  },
  {
    icon: '🎬',
    picture: 'tour-apresentar',
    title: { pt: 'Apresente e compartilhe', en: 'Present and share' },
    text: {
      pt: '“Apresentar” abre em tela cheia. Você ajusta o roteiro com as suas palavras e salva a apresentação ou exporta como vídeo e slides.',
      en: '“Present” goes full screen. You adjust the script in your own words and save the presentation or export it as video and slides.',
    },
  },
  {
    icon: '🏢',
    picture: null,
    title: { pt: 'Sua equipe', en: 'Your team' },
    text: {
      pt: 'Em “Empresa”, um computador vira o servidor e os colegas entram por convite, sem GitHub. Quem programa publica; os outros abrem a versão mais nova, até sem conexão.',
      en: 'In “Company”, one computer becomes the server and colleagues join by invitation, without GitHub. Whoever codes publishes; everyone else opens the latest version, even offline.',
    },
  },
];

const texts = {
  of: { pt: 'de', en: 'of' },
  skip: { pt: 'Pular', en: 'Skip' },
  back: { pt: 'Voltar', en: 'Back' },
  next: { pt: 'Próximo', en: 'Next' },
  start: { pt: 'Começar', en: 'Start' },
} as const;

const SEEN_KEY = 'tour-visto';

/** Whether the tour was finished, skipped or closed before; an unreadable storage counts as seen. */
export function tourSeen(): boolean {
  return readStored(SEEN_KEY, '1') === '1';
}

/** A refused write shows the tour again next time. */
function markTourSeen(): void {
  writeStored(SEEN_KEY, '1');
}

export function Tour({
  lang,
  onClose,
  fallback,
}: {
  lang: Lang;
  onClose: () => void;
  fallback?: ElementSource;
}) {
  const [index, setIndex] = useState(0);
  // Whatever had the focus when the tour appeared gets it back.
  const [opener] = useState(() =>
    document.activeElement instanceof HTMLElement ? document.activeElement : null,
  );
  const main = useRef<HTMLButtonElement>(null);
  const step = tourSteps[index] ?? tourSteps[0]!;
  const last = index === tourSteps.length - 1;
  const close = () => {
    markTourSeen();
    onClose();
  };
  return (
    <Modal
      label={shellTexts.howToUse[lang]}
      size="sm"
      closeLabel={shellTexts.close[lang]}
      opener={opener}
      fallback={fallback ?? main}
      onClose={close}
      footer={
        <>
          <button type="button" className="bc-button bc-tour-skip" onClick={close}>
            {texts.skip[lang]}
          </button>
          {index > 0 ? (
            <button type="button" className="bc-button" onClick={() => setIndex(index - 1)}>
              {texts.back[lang]}
            </button>
          ) : null}
          <button
            // A fresh button per step, so the main action takes the focus at every step.
            key={index}
            ref={main}
            type="button"
            className="bc-button bc-button-primary"
            data-autofocus
            autoFocus
            onClick={() => (last ? close() : setIndex(index + 1))}
          >
            {last ? texts.start[lang] : texts.next[lang]}
          </button>
        </>
      }
    >
      <div className="bc-tour">
        {step.picture ? (
          <img
            className="bc-tour-picture"
            src={pictures[step.picture]}
            alt=""
            width={176}
            height={176}
          />
        ) : (
          <div className="bc-tour-icon" aria-hidden="true">
            {step.icon}
          </div>
        )}
        <p className="bc-tour-counter">
          {index + 1} {texts.of[lang]} {tourSteps.length}
        </p>
        <h3 id="tour-title">{step.title[lang]}</h3>
        <p>{step.text[lang]}</p>
        <div className="bc-tour-dots" aria-hidden="true">
          {tourSteps.map((s, i) => (
            <span
              key={s.icon}
              className={i === index ? 'bc-tour-dot bc-tour-dot-current' : 'bc-tour-dot'}
            />
          ))}
        </div>
      </div>
    </Modal>
  );
}
