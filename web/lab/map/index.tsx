// The map alone on a page, for the bench: ?n=<components> draws a generated model of that many
// components with five dependencies each (?n=0: the board with nothing on it). The body's
// data-ready says the board is drawn.
import '@fontsource-variable/nunito';
import '../../shell/shell.css';
import { createRoot } from 'react-dom/client';
import { ArchitectureMap } from '../../studio/map/architecture-map';
import { PanZoomBoard } from '../../studio/map/pan-zoom-board';
import { largeModel } from '../../studio/map/__fixtures__/large';
import '../../studio/map/map.css';

const n = Number(new URLSearchParams(location.search).get('n') ?? '1000');

function Lab() {
  if (n === 0) {
    return (
      <PanZoomBoard
        width={1240}
        height={4000}
        label={{ pt: 'Vazio', en: 'Empty' }}
        lang="en"
        className="bc-map-board"
      >
        <g />
      </PanZoomBoard>
    );
  }
  return (
    <ArchitectureMap
      model={largeModel(n, n * 5)}
      lang="en"
      churn={null}
      onLoadChurn={null}
      churnLoading={false}
      commit={null}
    />
  );
}

createRoot(document.getElementById('root')!).render(<Lab />);
requestAnimationFrame(() => document.body.setAttribute('data-ready', ''));
