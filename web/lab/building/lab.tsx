// A page that shows one 3-D scene at an exact time, for the browser suite's screenshots:
//   ?view=outside|strip|office&weather=sun|clouds|rain|night&t=SECONDS&lang=en|pt&pixels=1
// It drives the scene by hand to t in steps of 0.1 s, then sets data-ready on the body.
// window.labDrive(seconds) advances further. With pixels=1 the canvas keeps its drawing, so
// window.labPixels() can read back what the scene drew (RGBA bytes in base64), without the page
// around it.
import '@fontsource-variable/nunito';
import { createRoot } from 'react-dom/client';
import { useMemo, useRef } from 'react';
import { stageFlow } from '../../building/staging/stage';
import type { Flat } from '../../building/staging/types';
import type { Weather } from '../../building/view/context';
import ReleaseBuilding from '../../building/view/release-building';
import { BuildingScene, type View } from '../../building/view/scene';
import { officeFlow, stripFlow } from './flows';

declare global {
  interface Window {
    labDrive?: (seconds: number) => void;
    labPixels?: () => string;
  }
}

const q = new URLSearchParams(location.search);
const lang = q.get('lang') === 'pt' ? 'pt' : 'en';
const weather = (
  ['sun', 'clouds', 'rain', 'night'].includes(q.get('weather') ?? '') ? q.get('weather') : 'sun'
) as Weather;
const which = q.get('view') ?? 'outside';
const until = Number(q.get('t') ?? '3');
const fixedNow = new Date(2026, 10, 10, 10, 8, 0);
const keepPixels = q.get('pixels') === '1';

function canvasBytes(canvas: HTMLCanvasElement): string {
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d')!;
  context.drawImage(canvas, 0, 0);
  const bytes = context.getImageData(0, 0, copy.width, copy.height).data;
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function Lab() {
  const flats = useMemo<Flat[]>(
    () => [
      stageFlow(stripFlow, lang),
      stageFlow(officeFlow, lang),
      stageFlow({ ...stripFlow, id: 'orders-2' }, lang),
    ],
    [],
  );
  const drive = useRef<((step: number) => void) | null>(null);
  const view: View =
    which === 'strip'
      ? { mode: 'inside', id: 'orders' }
      : which === 'office'
        ? { mode: 'inside', id: 'checkout' }
        : { mode: 'building', entering: null };
  // Steps of 0.1 s: the clock's largest step, and few frames for a software renderer.
  const run = (seconds: number) => {
    const steps = Math.round(seconds * 10);
    for (let k = 0; k < steps; k++) drive.current?.(0.1);
  };
  return (
    <BuildingScene
      lang={lang}
      weather={weather}
      flats={flats}
      owner="Acme"
      view={view}
      drive={drive}
      paused={false}
      wallTime={() => fixedNow}
      onFrame={
        keepPixels
          ? (canvas) => {
              window.labPixels = () => canvasBytes(canvas);
            }
          : undefined
      }
      onReady={() => {
        // Let the loaded models mount before the first step.
        requestAnimationFrame(() => {
          run(until);
          window.labDrive = run;
          document.body.dataset.ready = '1';
          document.title = 'ready';
        });
      }}
    />
  );
}

/** The release building as the notes show it, in real time; ready once it has stood still. */
function ReleaseLab() {
  setTimeout(() => (document.body.dataset.ready = '1'), (until + 0.5) * 1000);
  return (
    <div style={{ width: 420, height: 320, background: '#f1ecfb' }}>
      <ReleaseBuilding
        versions={['0.1.5', '0.2.0', '0.3.0', '0.4.2']}
        selected="0.4.2"
        onSelect={() => {}}
        lang={lang}
      />
    </div>
  );
}

createRoot(document.getElementById('root')!).render(which === 'release' ? <ReleaseLab /> : <Lab />);
