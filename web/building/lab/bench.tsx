// The building's frame-rate and memory bench, run in a browser by bench/building/run.mjs:
//   window.benchFps(which, frames) renders `frames` frames back to back (each followed by a
//     one-pixel read, so the GPU work is waited for) of the plain three.js reference scene or of
//     our building, on a canvas filling the window, and returns frames per second;
//   window.benchOpenClose(times) opens and closes the street scene `times` times.
// The page title reports "ready" once the models are loaded.
import '@fontsource-variable/nunito';
import { useRef } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import * as THREE from 'three';
import { _roots } from '@react-three/fiber';
import { stageFlow } from '../staging/stage';
import type { Flat } from '../staging/types';
import { BuildingScene, type View } from '../view/scene';
import { officeFlow, stripFlow } from './flows';
import { apartmentsToFlats } from '../../entry/building';
import { thirtyFlatPage } from '../../entry/__fixtures__/thirty';

declare global {
  interface Window {
    benchFps?: (which: string, frames: number) => Promise<number>;
    benchOpenClose?: (times: number) => Promise<void>;
  }
}

const width = innerWidth;
const height = innerHeight;

/** Times `frames` calls of draw, each followed by a one-pixel read of gl. */
function timeFrames(
  draw: () => void,
  gl: WebGLRenderingContext | WebGL2RenderingContext,
  frames: number,
): number {
  const pixel = new Uint8Array(4);
  for (let k = 0; k < 5; k++) {
    draw();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  }
  const t0 = performance.now();
  for (let k = 0; k < frames; k++) {
    draw();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  }
  return (frames * 1000) / (performance.now() - t0);
}

/**
 * The reference: six floor slabs of 10 × 6, 30 boxes of random size and 7 figures (a capsule body
 * and a sphere head) per floor, a hemisphere and a directional light with a 1024² shadow map,
 * antialiasing, MeshStandardMaterial everywhere, the figures turning every frame. No optimisation.
 */
function referenceFps(frames: number): number {
  const canvas = document.createElement('canvas');
  canvas.style.cssText = 'position:fixed;inset:0;width:100%;height:100%';
  document.body.append(canvas);
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true });
  renderer.setSize(width, height, false);
  renderer.shadowMap.enabled = true;
  const scene = new THREE.Scene();
  scene.background = new THREE.Color('#eef0fa');
  scene.add(new THREE.HemisphereLight('#ffffff', '#c3cdf5', 1.05));
  const sun = new THREE.DirectionalLight('#fff4e0', 1.5);
  sun.position.set(5, 11, 9);
  sun.castShadow = true;
  sun.shadow.mapSize.set(1024, 1024);
  Object.assign(sun.shadow.camera, { left: -8, right: 8, top: 12, bottom: -3 });
  scene.add(sun);
  let seed = 1;
  const random = () => {
    seed = (seed * 16807) % 2147483647;
    return seed / 2147483647;
  };
  const figures: THREE.Group[] = [];
  for (let f = 0; f < 6; f++) {
    const y = f * 1.3;
    const slab = new THREE.Mesh(
      new THREE.BoxGeometry(10, 0.1, 6),
      new THREE.MeshStandardMaterial({ color: '#e6d6bf' }),
    );
    slab.position.set(0, y, 0);
    slab.receiveShadow = true;
    scene.add(slab);
    for (let b = 0; b < 30; b++) {
      const box = new THREE.Mesh(
        new THREE.BoxGeometry(0.2 + random() * 0.6, 0.2 + random() * 0.6, 0.2 + random() * 0.6),
        new THREE.MeshStandardMaterial({ color: new THREE.Color().setHSL(random(), 0.5, 0.7) }),
      );
      box.position.set(-4.5 + random() * 9, y + 0.35, -2.5 + random() * 5);
      box.castShadow = box.receiveShadow = true;
      scene.add(box);
    }
    for (let p = 0; p < 7; p++) {
      const g = new THREE.Group();
      const body = new THREE.Mesh(
        new THREE.CapsuleGeometry(0.12, 0.3, 4, 12),
        new THREE.MeshStandardMaterial({ color: '#7c5cff' }),
      );
      body.position.y = 0.3;
      const head = new THREE.Mesh(
        new THREE.SphereGeometry(0.12, 16, 12),
        new THREE.MeshStandardMaterial({ color: '#f2c7a5' }),
      );
      head.position.y = 0.62;
      body.castShadow = head.castShadow = true;
      g.add(body, head);
      g.position.set(-4 + p * 1.3, y + 0.05, 0.5);
      scene.add(g);
      figures.push(g);
    }
  }
  const camera = new THREE.OrthographicCamera(
    -width / 2,
    width / 2,
    height / 2,
    -height / 2,
    0.1,
    200,
  );
  camera.position.set(14, 12, 30);
  camera.lookAt(0, 3.5, 0);
  camera.zoom = Math.min(width / 14, height / 11);
  camera.updateProjectionMatrix();
  let angle = 0;
  const fps = timeFrames(
    () => {
      angle += 0.05;
      for (const g of figures) g.rotation.y = angle;
      renderer.render(scene, camera);
    },
    renderer.getContext(),
    frames,
  );
  renderer.dispose();
  renderer.forceContextLoss();
  canvas.remove();
  return fps;
}

const flats: Flat[] = [
  stageFlow(stripFlow, 'en'),
  stageFlow(officeFlow, 'en'),
  stageFlow({ ...stripFlow, id: 'orders-2' }, 'en'),
  stageFlow({ ...officeFlow, id: 'checkout-2' }, 'en'),
  stageFlow({ ...stripFlow, id: 'orders-3' }, 'en'),
  stageFlow({ ...officeFlow, id: 'checkout-3' }, 'en'),
];

/** The web entry's street with a 30-flat building of an account. */
const thirty: Flat[] = apartmentsToFlats(thirtyFlatPage());

const host = document.getElementById('root')!;
let root: Root | null = null;

/** Mounts our scene and resolves with its drive function once the models are in. */
function mountScene(
  view: View,
  weather: 'sun' | 'rain',
  shown: Flat[] = flats,
  owner = 'Acme',
): Promise<(step: number) => void> {
  return new Promise((ok) => {
    root = createRoot(host);
    function Scene() {
      const drive = useRef<((step: number) => void) | null>(null);
      return (
        <BuildingScene
          lang="en"
          weather={weather}
          flats={shown}
          owner={owner}
          view={view}
          drive={drive}
          paused={false}
          onReady={() => requestAnimationFrame(() => ok((s) => drive.current?.(s)))}
        />
      );
    }
    root.render(<Scene />);
  });
}

function unmount() {
  root?.unmount();
  root = null;
}

window.benchFps = async (which, frames) => {
  if (which === 'reference') return referenceFps(frames);
  const view: View =
    which === 'inside' ? { mode: 'inside', id: 'checkout' } : { mode: 'building', entering: null };
  const drive =
    which === 'street30'
      ? await mountScene(view, 'sun', thirty, 'bench')
      : await mountScene(view, which === 'inside' ? 'sun' : 'rain');
  const canvas = host.querySelector('canvas')!;
  const gl = (canvas.getContext('webgl2') ?? canvas.getContext('webgl'))!;
  const fps = timeFrames(() => drive(1 / 30), gl, frames);
  unmount();
  return fps;
};

window.benchOpenClose = async (times) => {
  for (let k = 0; k < times; k++) {
    const drive = await mountScene({ mode: 'building', entering: null }, 'rain');
    for (let f = 0; f < 5; f++) drive(1 / 30);
    unmount();
    await new Promise((ok) => setTimeout(ok, 50));
  }
  // The renderer lets go of a closed canvas half a second later.
  await new Promise((ok) => setTimeout(ok, 1500));
};

// Prototypes the heap check counts instances of.
(window as unknown as { benchProbe: Record<string, object> }).benchProbe = {
  Object3D: THREE.Object3D.prototype,
  Material: THREE.Material.prototype,
  BufferGeometry: THREE.BufferGeometry.prototype,
  Texture: THREE.Texture.prototype,
  WebGLRenderer: THREE.WebGLRenderer.prototype,
  AnimationMixer: THREE.AnimationMixer.prototype,
  AnimationClip: THREE.AnimationClip.prototype,
  HTMLCanvasElement: HTMLCanvasElement.prototype,
  roots: _roots,
};

host.style.cssText = `width:${width}px;height:${height}px`;
// Load every model once, then report ready.
void mountScene({ mode: 'building', entering: null }, 'sun').then(() => {
  unmount();
  document.title = 'ready';
});
