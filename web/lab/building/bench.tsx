// The building's frame-rate and memory bench, run in a browser by bench/building/run.mjs:
//   window.benchFps(which, frames) renders `frames` frames back to back (each followed by a
//     one-pixel read, so the GPU work is waited for) of the plain three.js reference scene or of
//     our building, on a canvas filling the window, and returns frames per second;
//   window.benchOpenClose(times, which, frames) opens and closes the street scene (or the reference)
//   `times` times, drawing `frames` frames (5) each time.
// The page title reports "ready" once the models are loaded.
import '@fontsource-variable/nunito';
import { useRef } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import * as THREE from 'three';
import { _roots, Canvas } from '@react-three/fiber';
import { stageFlow } from '../../building/staging/stage';
import type { Flat } from '../../building/staging/types';
import { BuildingScene, type View } from '../../building/view/scene';
import ReleaseBuilding from '../../building/view/release-building';
import { backdropOrder } from '../../building/view/boxes';
import { nearestFirst } from '../../building/view/frame';
import { twoLookups } from '../../building/view/shader-tweaks';
import { officeFlow, stripFlow } from './flows';
import { apartmentsToFlats } from '../../entry/building';
import { thirtyFlatPage } from '../../entry/__fixtures__/thirty';

declare global {
  interface Window {
    benchFps?: (which: string, frames: number) => Promise<number>;
    /** Opens and closes the street scene (or the reference scene) `times` times. */
    benchOpenClose?: (times: number, which?: string, frames?: number) => Promise<void>;
    benchProfile?: (which: string, frames: number, only?: string[]) => Promise<Profile>;
    benchReleaseOpenClose?: (times: number) => Promise<void>;
    /** Milliseconds a frame takes whole, and with the renderer's draw call left out. */
    benchSplit?: (which: string, frames: number) => Promise<{ frame: number; callbacks: number }>;
    /** The meshes that draw most triangles in one frame's main pass, largest first. */
    benchTriangles?: (which: string) => Promise<string[]>;
  }
}

const width = innerWidth;
const height = innerHeight;

function shadowLights(scene: THREE.Object3D): THREE.DirectionalLight[] {
  const out: THREE.DirectionalLight[] = [];
  scene.traverse((o) => {
    if ((o as THREE.DirectionalLight).isDirectionalLight && o.castShadow)
      out.push(o as THREE.DirectionalLight);
  });
  return out;
}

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
function openReference(): {
  draw: () => void;
  gl: WebGLRenderingContext | WebGL2RenderingContext;
  close: () => void;
} {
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
  return {
    draw: () => {
      angle += 0.05;
      for (const g of figures) g.rotation.y = angle;
      renderer.render(scene, camera);
    },
    gl: renderer.getContext(),
    close: () => {
      renderer.dispose();
      renderer.forceContextLoss();
      canvas.remove();
    },
  };
}

function referenceFps(frames: number): number {
  const reference = openReference();
  const fps = timeFrames(reference.draw, reference.gl, frames);
  reference.close();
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

/** One of the bench's scenes: the street in the rain, an office floor inside, the 30-flat street. */
function mountBenchScene(which: string): Promise<(step: number) => void> {
  const view: View =
    which === 'inside' ? { mode: 'inside', id: 'checkout' } : { mode: 'building', entering: null };
  return which === 'street30'
    ? mountScene(view, 'sun', thirty, 'bench')
    : mountScene(view, which === 'inside' ? 'sun' : 'rain');
}

window.benchFps = async (which, frames) => {
  if (which === 'reference') return referenceFps(frames);
  const drive = await mountBenchScene(which);
  const canvas = host.querySelector('canvas')!;
  const gl = (canvas.getContext('webgl2') ?? canvas.getContext('webgl'))!;
  const fps = timeFrames(() => drive(1 / 30), gl, frames);
  unmount();
  return fps;
};

interface Profile {
  calls: number;
  triangles: number;
  programs: number;
  meshes: number;
  skinned: number;
  casters: number;
  transparent: number;
  /** Covered share of the canvas; fragments per covered pixel rasterised, and shaded. */
  overdraw?: { coverage: number; rasterised: number; shaded: number };
  each?: string[];
  /** Frames per second: everything, then with one part taken away each. */
  fps: Record<string, number>;
}

/**
 * Where a scene's frame time goes: renderer counts for one frame, the overdraw, then the frame
 * rate of the whole scene and of variants with one cost taken away each (medians of three
 * alternated rounds), and with nothing drawn (the floor: clearing and reading back the canvas).
 * With ?each in the address, also the fragments of each mesh alone, largest first.
 */
window.benchProfile = async (which, frames, only) => {
  const drive = await mountBenchScene(which);
  const canvas = host.querySelector('canvas')!;
  const state = _roots.get(canvas)!.store.getState();
  const { gl: renderer, scene } = state;
  const gl = renderer.getContext();
  renderer.info.autoReset = false;
  renderer.info.reset();
  drive(1 / 30);
  const out: Profile = {
    calls: renderer.info.render.calls,
    triangles: renderer.info.render.triangles,
    programs: renderer.info.programs?.length ?? 0,
    meshes: 0,
    skinned: 0,
    casters: 0,
    transparent: 0,
    fps: {},
  };
  renderer.info.autoReset = true;
  scene.traverseVisible((o) => {
    const mesh = o as THREE.Mesh;
    if (!mesh.isMesh) return;
    out.meshes++;
    if ((mesh as THREE.SkinnedMesh).isSkinnedMesh) out.skinned++;
    if (mesh.castShadow) out.casters++;
    if ((mesh.material as THREE.Material).transparent) out.transparent++;
  });
  // Overdraw: fragments rasterised per covered pixel, and fragments passing the depth test in
  // the renderer's own order (the ones a lit material shades), counted by additive blending.
  const counted = (depthTest: boolean) => {
    scene.overrideMaterial = new THREE.MeshBasicMaterial({
      color: new THREE.Color(1 / 255, 1 / 255, 1 / 255),
      blending: THREE.AdditiveBlending,
      depthTest,
      depthWrite: depthTest,
      transparent: false,
    });
    // Linear output, so each fragment adds exactly one level.
    const space = renderer.outputColorSpace;
    renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
    renderer.render(scene, state.camera);
    renderer.outputColorSpace = space;
    const w = gl.drawingBufferWidth;
    const h = gl.drawingBufferHeight;
    const px = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, px);
    let sum = 0;
    let covered = 0;
    for (let i = 0; i < px.length; i += 4) {
      sum += px[i]!;
      if (px[i]! > 0) covered++;
    }
    scene.overrideMaterial.dispose();
    scene.overrideMaterial = null;
    return { sum, covered, pixels: w * h };
  };
  const all = counted(false);
  const passing = counted(true);
  out.overdraw = {
    coverage: +(all.covered / all.pixels).toFixed(3),
    rasterised: +(all.sum / all.covered).toFixed(2),
    shaded: +(passing.sum / passing.covered).toFixed(2),
  };
  if (new URLSearchParams(location.search).has('each')) {
    const meshes: THREE.Mesh[] = [];
    scene.traverseVisible((o) => {
      if ((o as THREE.Mesh).isMesh || (o as THREE.Sprite).isSprite) meshes.push(o as THREE.Mesh);
    });
    const hidden = meshes.map((m) => m.visible);
    const each: [number, string][] = [];
    for (const m of meshes) {
      meshes.forEach((o) => (o.visible = o === m));
      const c = counted(false);
      const chain: string[] = [];
      for (let o: THREE.Object3D | null = m; o; o = o.parent) chain.push(o.name || o.type);
      const mat = m.material as THREE.Material;
      each.push([
        c.sum / c.pixels,
        `${chain.slice(0, 4).join('<')} ${mat.type} ${m.geometry?.type} tr=${mat.transparent} ${(mat as THREE.MeshBasicMaterial).color?.getHexString?.() ?? ''}`,
      ]);
    }
    meshes.forEach((o, k) => (o.visible = hidden[k]!));
    each.sort((a, b) => b[0] - a[0]);
    out.each = each.slice(0, 25).map(([v, n]) => `${v.toFixed(3)} ${n}`);
  }
  const time = () => timeFrames(() => drive(1 / 30), gl, frames);
  const recompile = () =>
    scene.traverse((o) => {
      const m = (o as THREE.Mesh).material as THREE.Material | undefined;
      if (m) m.needsUpdate = true;
    });
  const basic = new THREE.MeshBasicMaterial({ color: '#888888' });
  const skinnedMeshes: THREE.Object3D[] = [];
  scene.traverse((o) => {
    if ((o as THREE.SkinnedMesh).isSkinnedMesh) skinnedMeshes.push(o);
  });
  // The furniture pieces (the models' meshes with their colours in the vertices, residents aside),
  // and every shadow-casting mesh but the residents (lights are not casters here).
  const furniture = () => {
    const found: THREE.Mesh[] = [];
    scene.traverse((o) => {
      const m = o as THREE.Mesh;
      if (m.isMesh && !(m as THREE.SkinnedMesh).isSkinnedMesh && m.geometry.getAttribute('color'))
        found.push(m);
    });
    return found;
  };
  const stillCasters = () => {
    const found: THREE.Object3D[] = [];
    scene.traverse((o) => {
      const m = o as THREE.Mesh;
      if (m.isMesh && m.castShadow && !(m as THREE.SkinnedMesh).isSkinnedMesh) found.push(m);
    });
    return found;
  };
  // Things drawn in the shadow pass alone (on a layer only the sun's shadow camera sees), and
  // things in the main pass alone; each returns its undo.
  const onlyInShadowPass = (found: THREE.Object3D[]) => {
    const suns = shadowLights(scene);
    const masks = found.map((o) => o.layers.mask);
    suns.forEach((l) => l.shadow.camera.layers.enable(4));
    found.forEach((o) => o.layers.set(4));
    return () => {
      found.forEach((o, k) => (o.layers.mask = masks[k]!));
      suns.forEach((l) => l.shadow.camera.layers.disable(4));
    };
  };
  const castNone = (all: THREE.Object3D[]) => {
    const found = all.filter((o) => o.castShadow);
    found.forEach((o) => (o.castShadow = false));
    return () => found.forEach((o) => (o.castShadow = true));
  };
  const size = renderer.getSize(new THREE.Vector2());
  // Each variant sets itself up and returns its undo; they run in turns, three rounds.
  const variants: Record<string, () => () => void> = {
    all: () => () => {},
    'no shadows': () => {
      renderer.shadowMap.enabled = false;
      recompile();
      return () => {
        renderer.shadowMap.enabled = true;
        recompile();
      };
    },
    'shadow map kept': () => {
      renderer.shadowMap.autoUpdate = false;
      return () => {
        renderer.shadowMap.autoUpdate = true;
      };
    },
    'unlit override': () => {
      scene.overrideMaterial = basic;
      return () => {
        scene.overrideMaterial = null;
      };
    },
    'no skinned': () => {
      skinnedMeshes.forEach((o) => (o.visible = false));
      return () => skinnedMeshes.forEach((o) => (o.visible = true));
    },
    lambert: () => {
      const swapped: [THREE.Mesh, THREE.Material][] = [];
      scene.traverse((o) => {
        const mesh = o as THREE.Mesh;
        const m = mesh.material as THREE.MeshStandardMaterial | undefined;
        if (!mesh.isMesh || !m || !(m as THREE.MeshStandardMaterial).isMeshStandardMaterial) return;
        const l = new THREE.MeshLambertMaterial({
          color: m.color,
          map: m.map,
          vertexColors: m.vertexColors,
          transparent: m.transparent,
          opacity: m.opacity,
          emissive: m.emissive,
          emissiveIntensity: m.emissiveIntensity,
          side: m.side,
        });
        swapped.push([mesh, m]);
        mesh.material = l;
      });
      return () =>
        swapped.forEach(
          ([mesh, m]) => ((mesh.material as THREE.Material).dispose(), (mesh.material = m)),
        );
    },
    // The renderer's own opaque order (by material, then depth), and backdrops in depth order.
    'material sort': () => {
      renderer.setOpaqueSort(null);
      return () => renderer.setOpaqueSort(nearestFirst);
    },
    'no backdrop order': () => {
      const groups: THREE.Object3D[] = [];
      scene.traverse((o) => {
        if (o.renderOrder === backdropOrder && (o as THREE.Group).isGroup) groups.push(o);
      });
      groups.forEach((g) => (g.renderOrder = 0));
      return () => groups.forEach((g) => (g.renderOrder = backdropOrder));
    },
    // The skeletons' and the instances' data are sent to the renderer every frame.
    'no bone upload': () => {
      const skeletons = new Set<THREE.Skeleton>();
      skinnedMeshes.forEach((o) => skeletons.add((o as THREE.SkinnedMesh).skeleton));
      const own = THREE.Skeleton.prototype.update;
      skeletons.forEach((s) => (s.update = () => {}));
      return () => skeletons.forEach((s) => (s.update = own));
    },
    'no instance upload': () => {
      const attributes: THREE.BufferAttribute[] = [];
      scene.traverse((o) => {
        const im = o as THREE.InstancedMesh;
        if (im.isInstancedMesh) attributes.push(im.instanceMatrix);
      });
      attributes.forEach((a) =>
        Object.defineProperty(a, 'needsUpdate', { set() {}, configurable: true }),
      );
      return () => attributes.forEach((a) => delete (a as { needsUpdate?: boolean }).needsUpdate);
    },
    'no point lights': () => {
      // Taken out of the scene, as the lamps set their lights' visibility every frame.
      const lights: [THREE.Object3D, THREE.Object3D][] = [];
      scene.traverse((o) => {
        if ((o as THREE.PointLight).isPointLight && o.parent) lights.push([o, o.parent]);
      });
      lights.forEach(([l, p]) => p.remove(l));
      recompile();
      return () => {
        lights.forEach(([l, p]) => p.add(l));
        recompile();
      };
    },
    'no fill light': () => {
      const lights: THREE.Light[] = [];
      scene.traverse((o) => {
        if ((o as THREE.DirectionalLight).isDirectionalLight && !o.castShadow)
          lights.push(o as THREE.Light);
      });
      lights.forEach((l) => (l.visible = false));
      recompile();
      return () => {
        lights.forEach((l) => (l.visible = true));
        recompile();
      };
    },
    'no sky behind': () => {
      const sky = host.querySelector('svg')!;
      sky.style.display = 'none';
      return () => {
        sky.style.display = '';
      };
    },
    // One shadow look-up instead of the scene's two (texel steps show on slanted edges).
    'one shadow tap': () => {
      const one = 'shadow = texture( shadowMap, vec3( shadowCoord.xy, shadowCoord.z ) );';
      const swapped: [THREE.Material, THREE.Material['onBeforeCompile']][] = [];
      scene.traverse((o) => {
        const m = (o as THREE.Mesh).material as THREE.Material | undefined;
        if (!m || swapped.some(([k]) => k === m)) return;
        const own = m.onBeforeCompile;
        swapped.push([m, own]);
        m.onBeforeCompile = (shader, gl) => {
          own.call(m, shader, gl);
          shader.fragmentShader = shader.fragmentShader.replace(twoLookups, one);
        };
        m.needsUpdate = true;
      });
      return () => {
        swapped.forEach(([m, f]) => ((m.onBeforeCompile = f), (m.needsUpdate = true)));
      };
    },
    'no furniture': () => {
      const hidden = furniture();
      hidden.forEach((o) => (o.visible = false));
      return () => hidden.forEach((o) => (o.visible = true));
    },
    'only residents cast': () => {
      const casters = stillCasters();
      casters.forEach((o) => (o.castShadow = false));
      return () => casters.forEach((o) => (o.castShadow = true));
    },
    // The shadow map left as it was with only the residents in it: does what the map holds
    // change what reading it costs?
    'emptier map kept': () => {
      const casters = stillCasters();
      casters.forEach((o) => (o.castShadow = false));
      drive(1 / 30);
      renderer.shadowMap.autoUpdate = false;
      casters.forEach((o) => (o.castShadow = true));
      return () => {
        renderer.shadowMap.autoUpdate = true;
      };
    },
    // The furniture's cost in the main pass alone, and in the shadow pass alone.
    'furniture only in shadow pass': () => onlyInShadowPass(furniture()),
    'furniture not in shadow pass': () => castNone(furniture()),
    // The same for the residents' bodies.
    'residents only in shadow pass': () => onlyInShadowPass(skinnedMeshes),
    'residents cast none': () => castNone(skinnedMeshes),
    'residents quarter triangles': () => {
      const geometries = [...new Set(skinnedMeshes.map((o) => (o as THREE.Mesh).geometry))];
      const own = geometries.map((g) => ({ ...g.drawRange }));
      geometries.forEach((g) => g.setDrawRange(0, Math.floor((g.index?.count ?? 0) / 12) * 3));
      return () => geometries.forEach((g, k) => g.setDrawRange(own[k]!.start, own[k]!.count));
    },
    'residents unlit': () => {
      const own = skinnedMeshes.map((o) => (o as THREE.Mesh).material as THREE.Material);
      skinnedMeshes.forEach((o) => ((o as THREE.Mesh).material = basic));
      return () => skinnedMeshes.forEach((o, k) => ((o as THREE.Mesh).material = own[k]!));
    },
    // Forty tiny lit boxes in view, casting: what a draw costs by itself.
    'forty more draws': () => {
      const geometry = new THREE.BoxGeometry(0.02, 0.02, 0.02);
      const material = new THREE.MeshLambertMaterial({ color: '#808080' });
      const boxes = Array.from({ length: 40 }, (_, k) => {
        const m = new THREE.Mesh(geometry, material);
        m.position.set(-2 + k * 0.1, 0.5, 2);
        m.castShadow = true;
        scene.add(m);
        return m;
      });
      return () => {
        boxes.forEach((m) => m.removeFromParent());
        geometry.dispose();
        material.dispose();
      };
    },
    // The bone textures uploaded before the frame's drawing starts, not at a resident's first draw.
    'bones uploaded first': () => {
      const skeletons = [...new Set(skinnedMeshes.map((o) => (o as THREE.SkinnedMesh).skeleton))];
      const own = THREE.Skeleton.prototype.update;
      skeletons.forEach((k) => (k.update = () => {}));
      const render = renderer.render;
      renderer.render = (sc, cam) => {
        scene.updateMatrixWorld();
        skeletons.forEach((k) => {
          own.call(k);
          if (!k.boneTexture) k.computeBoneTexture();
          renderer.initTexture(k.boneTexture!);
        });
        render.call(renderer, sc, cam);
      };
      return () => {
        renderer.render = render;
        skeletons.forEach((k) => delete (k as { update?: unknown }).update);
      };
    },
    'no contact shadows': () => {
      const found: THREE.Object3D[] = [];
      scene.traverse((o) => {
        const map = ((o as THREE.Mesh).material as THREE.MeshBasicMaterial | undefined)?.map;
        if ((map as THREE.Texture & { isRenderTargetTexture?: boolean })?.isRenderTargetTexture)
          found.push(o);
      });
      found.forEach((o) => (o.visible = false));
      return () => found.forEach((o) => (o.visible = true));
    },
    'no transparent': () => {
      const found: THREE.Object3D[] = [];
      scene.traverse((o) => {
        const m = (o as THREE.Mesh).material as THREE.Material | undefined;
        if (m?.transparent && o.visible) found.push(o);
      });
      found.forEach((o) => (o.visible = false));
      return () => found.forEach((o) => (o.visible = true));
    },
    'no antialiasing': () => {
      // Drawn into a target of the same size without samples, then shown: the canvas's own
      // samples are the renderer's to keep, so this only approximates a canvas without them.
      const target = new THREE.WebGLRenderTarget(size.x, size.y);
      const own = renderer.getRenderTarget();
      renderer.setRenderTarget(target);
      return () => {
        renderer.setRenderTarget(own);
        target.dispose();
      };
    },
    'quarter pixels': () => {
      renderer.setSize(size.x / 2, size.y / 2, false);
      return () => renderer.setSize(size.x, size.y, false);
    },
  };
  const runs: Record<string, number[]> = {};
  for (let round = 0; round < 3; round++) {
    for (const [name, setUp] of Object.entries(variants)) {
      if (only && name !== 'all' && !only.includes(name)) continue;
      const undo = setUp();
      (runs[name] ??= []).push(time());
      undo();
    }
    (runs.reference ??= []).push(referenceFps(frames));
  }
  let js = 0;
  for (let k = 0; k < frames; k++) {
    const t0 = performance.now();
    drive(1 / 30);
    js += performance.now() - t0;
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  }
  out.fps['1000 / js ms'] = (1000 * frames) / js;
  for (const [name, list] of Object.entries(runs)) out.fps[name] = list.sort((a, b) => a - b)[1]!;
  const shown = scene.children.map((c) => c.visible);
  scene.children.forEach((c) => (c.visible = false));
  out.fps.nothing = time();
  scene.children.forEach((c, k) => (c.visible = shown[k]!));
  unmount();
  return out;
};

window.benchSplit = async (which, frames) => {
  const drive = await mountBenchScene(which);
  const canvas = host.querySelector('canvas')!;
  const { gl: renderer } = _roots.get(canvas)!.store.getState();
  const gl = renderer.getContext();
  const frame = 1000 / timeFrames(() => drive(1 / 30), gl, frames);
  const render = renderer.render;
  renderer.render = () => {};
  const callbacks = 1000 / timeFrames(() => drive(1 / 30), gl, frames);
  renderer.render = render;
  unmount();
  return { frame, callbacks };
};

window.benchTriangles = async (which) => {
  const drive = await mountBenchScene(which);
  const canvas = host.querySelector('canvas')!;
  const { scene, camera } = _roots.get(canvas)!.store.getState();
  drive(1 / 30);
  // What a camera draws: visible meshes on its layers inside its frustum (casters alone for a
  // light's shadow camera).
  const drawn = (eye: THREE.Camera, casters: boolean) => {
    const frustum = new THREE.Frustum().setFromProjectionMatrix(
      new THREE.Matrix4().multiplyMatrices(eye.projectionMatrix, eye.matrixWorldInverse),
    );
    const rows: [number, string][] = [];
    scene.traverseVisible((o) => {
      const mesh = o as THREE.Mesh;
      if (!mesh.isMesh || (casters && !mesh.castShadow) || !mesh.layers.test(eye.layers)) return;
      if (mesh.frustumCulled && !frustum.intersectsObject(mesh)) return;
      const g = mesh.geometry;
      const count = Math.min(g.drawRange.count, g.index?.count ?? g.getAttribute('position').count);
      const instances = (mesh as THREE.InstancedMesh).isInstancedMesh
        ? (mesh as THREE.InstancedMesh).count
        : 1;
      const chain: string[] = [];
      for (let p: THREE.Object3D | null = mesh; p; p = p.parent) chain.push(p.name || p.type);
      const mat = mesh.material as THREE.MeshBasicMaterial;
      rows.push([
        (count / 3) * instances,
        `${chain.slice(0, 4).join('<')} ${mat.type} ${mat.color?.getHexString?.() ?? ''}`,
      ]);
    });
    rows.sort((a, b) => b[0] - a[0]);
    const total = rows.reduce((s, [n]) => s + n, 0);
    return [
      `total ${total} triangles in ${rows.length} draws`,
      ...rows.slice(0, 30).map(([n, t]) => `  ${n} ${t}`),
    ];
  };
  const out = ['main pass:', ...drawn(camera, false)];
  scene.traverse((o) => {
    const light = o as THREE.DirectionalLight;
    if (light.isDirectionalLight && light.castShadow)
      out.push('shadow pass:', ...drawn(light.shadow.camera, true));
  });
  unmount();
  return out;
};

/** Opens one of the scenes the heap check opens and closes: how to draw a frame, how to close it. */
async function openForHeap(which: string): Promise<{ draw: () => void; close: () => void }> {
  if (which === 'reference') return openReference();
  if (which === 'empty') {
    // The same way in and out, with nothing to show: a canvas of its own, drawn and closed.
    await new Promise<void>((ok) => {
      root = createRoot(host);
      root.render(
        <div style={{ width: 1280, height: 820 }}>
          <Canvas frameloop="never" onCreated={() => ok()} />
        </div>,
      );
    });
    const state = _roots.get(host.querySelector('canvas')!)!.store.getState();
    let time = 0;
    return { draw: () => state.advance((time += 33)), close: unmount };
  }
  const drive = await mountScene({ mode: 'building', entering: null }, 'rain');
  return { draw: () => drive(1 / 30), close: unmount };
}

window.benchOpenClose = async (times, which = 'street', frames = 5) => {
  for (let k = 0; k < times; k++) {
    const scene = await openForHeap(which);
    for (let f = 0; f < frames; f++) scene.draw();
    scene.close();
    await new Promise((ok) => setTimeout(ok, 50));
  }
  // The renderer lets go of a closed canvas half a second later.
  await new Promise((ok) => setTimeout(ok, 1500));
};

/** Opens the release building as the notes show it, lets it play a second, closes it. */
window.benchReleaseOpenClose = async (times) => {
  for (let k = 0; k < times; k++) {
    root = createRoot(host);
    root.render(
      <div style={{ width: 420, height: 320 }}>
        <ReleaseBuilding
          versions={['0.1.5', '0.2.0', '0.3.0', '0.4.2']}
          selected="0.4.2"
          onSelect={() => {}}
          lang="en"
        />
      </div>,
    );
    await new Promise((ok) => setTimeout(ok, 1000));
    unmount();
  }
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
