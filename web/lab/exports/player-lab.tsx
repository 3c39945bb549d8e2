// The scene player with two short staged floors and everything it needs to export, for the
// browser suite: an export is asked for as the studio asks ("brindlecote:export"), runs in the
// player itself and is saved as the page saves outside the desktop (a download).
//   ?lang=pt|en&scenes=1|2 (one short floor, or two); window.playerLab = {frames (the video's frame count at rate 1), scenes, answer
//   }.
import '@fontsource-variable/nunito';
import { useEffect, useMemo } from 'react';
import { createRoot } from 'react-dom/client';
import { officeFlow, stripFlow } from '../building/flows';
import { stageFlow } from '../../building/staging/stage';
import { ScenePlayer } from '../../player/scene-player';
import { frameCount, sceneDuration } from '../../player/timeline';
import { bilingual as t } from '../../analysis/bilingual';

declare global {
  interface Window {
    playerLab?: { frames: number; scenes: number };
  }
}

const query = new URLSearchParams(location.search);
const lang = query.get('lang') === 'pt' ? 'pt' : 'en';
// As the shells do: the page's alerts and notices read the document's language.
document.documentElement.lang = lang === 'pt' ? 'pt-BR' : 'en';
// Software WebGL is slow: the one-floor case keeps a single step (12 s of story).
const flows =
  query.get('scenes') === '1'
    ? [{ ...stripFlow, steps: stripFlow.steps.slice(0, 1) }]
    : [officeFlow, { ...stripFlow, steps: stripFlow.steps.slice(0, 2) }];

function Lab() {
  const flats = useMemo(() => flows.map((f) => stageFlow(f, lang)), []);
  useEffect(() => {
    window.playerLab = {
      frames: flats.reduce((sum, flat) => sum + frameCount(sceneDuration(flat), 1), 0),
      scenes: flats.length,
    };
    document.body.dataset.ready = '1';
  }, [flats]);
  return (
    <ScenePlayer
      flows={flows}
      flats={flats}
      owner="Acme"
      lang={lang}
      sceneOf={(n, total) => t(`Scene ${n} of ${total}`, `Cena ${n} de ${total}`)}
      listTitle={t('Scenes', 'Cenas')}
      empty={t('No scenes', 'Sem cenas')}
      exportInfo={{
        title: 'Acme Shop · checkout',
        summary: t('How the shop takes an order.', 'Como a loja recebe um pedido.')[lang],
        subtitle: 'acme/shop',
      }}
    />
  );
}

createRoot(document.getElementById('root')!).render(<Lab />);
