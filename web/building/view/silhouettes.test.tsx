// @vitest-environment jsdom
import { act, createRoot, extend, _roots, type ReconcilerRoot } from '@react-three/fiber';
import * as THREE from 'three';
import { afterEach, describe, expect, it } from 'vitest';
import type { Flat } from '../staging/types';
import { Silhouettes } from './building';
import { ResourcesContext, SceneResources } from './resources';

// The view's canvas makes every three.js class a scene element; a bare root has to ask.
extend(THREE as unknown as Parameters<typeof extend>[0]);
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A renderer that draws nothing: the figures' meshes are built and coloured on the CPU side.
function stubRenderer(canvas: HTMLCanvasElement) {
  return {
    domElement: canvas,
    render() {},
    setSize() {},
    setPixelRatio() {},
    getPixelRatio: () => 1,
    dispose() {},
    forceContextLoss() {},
    shadowMap: { enabled: false, type: THREE.PCFShadowMap, needsUpdate: false },
    xr: {
      enabled: false,
      isPresenting: false,
      setAnimationLoop() {},
      addEventListener() {},
      removeEventListener() {},
    },
    info: { render: {} },
  } as unknown as THREE.WebGLRenderer;
}

/** Floors whose residents wear the given colours, one list per floor. */
function floors(colours: string[][]): Flat[] {
  return colours.map(
    (cast, i) => ({ id: `f${i}`, cast: cast.map((color) => ({ color })) }) as unknown as Flat,
  );
}

let root: ReconcilerRoot<HTMLCanvasElement> | null = null;
let canvas: HTMLCanvasElement | null = null;
let resources = new SceneResources();

afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
});

async function show(flats: Flat[]) {
  await act(async () => {
    root!.render(
      <ResourcesContext.Provider value={resources}>
        <Silhouettes flats={flats} />
      </ResourcesContext.Provider>,
    );
  });
  // One frame, as the view's frame loop would draw it.
  const state = _roots.get(canvas!)!.store.getState();
  await act(async () => state.advance(1000));
  return state.scene;
}

/** The colour of every body in the scene's body mesh (white where it has none). */
function bodyColours(scene: THREE.Scene): string[] {
  const meshes: THREE.InstancedMesh[] = [];
  scene.traverse((o) => {
    if (o instanceof THREE.InstancedMesh && o.geometry.type !== 'CircleGeometry') meshes.push(o);
  });
  expect(meshes).toHaveLength(1);
  const body = meshes[0]!;
  const c = new THREE.Color();
  return Array.from({ length: body.count }, (_, i) => {
    if (!body.instanceColor) return 'ffffff'; // the material's own colour
    body.getColorAt(i, c);
    return c.getHexString();
  });
}

// The bodies are coloured per instance in the frame loop. When the residents change, so must the
// colours: a new number of them gets a fresh mesh with no colours at all (drawn in its material's
// white), and the same number in other colours keeps the mesh with the old ones.
describe('the figures behind the windows', () => {
  const first = [
    ['#d9480f', '#2b8a3e', '#1864ab'],
    ['#862e9c', '#e67700'],
  ];
  it.each([
    ['a floor goes away', [['#d9480f', '#2b8a3e', '#1864ab']]],
    ['a floor comes in', [...first, ['#0b7285', '#c2255c']]],
    [
      'as many residents in other colours',
      [
        ['#5c940d', '#364fc7', '#a61e4d'],
        ['#495057', '#f08c00'],
      ],
    ],
  ])('keep their residents’ colours after %s', async (_, next) => {
    canvas = document.createElement('canvas');
    resources = new SceneResources();
    root = createRoot(canvas);
    await act(async () => {
      await root!.configure({
        gl: stubRenderer(canvas!),
        frameloop: 'never',
        size: { width: 320, height: 240, top: 0, left: 0 },
      });
    });
    const hex = (list: string[][]) => list.flat().map((s) => s.slice(1));
    expect(bodyColours(await show(floors(first)))).toEqual(hex(first));
    expect(bodyColours(await show(floors(next)))).toEqual(hex(next));
  });
});
