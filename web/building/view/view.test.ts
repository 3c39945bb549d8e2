import { describe, expect, it, vi } from 'vitest';
import type { FlatLayout, Room } from '../staging/types';
import { mergeBoxes, type Box, type Reach } from './boxes';
import { clipFor } from './character';
import { cutPlane, emptyTexels } from './contact-shadows';
import { roomShellBoxes } from './flat-view';
import { SceneResources } from './resources';
import {
  canLightFlat,
  flatFaces,
  flatFacesBeyondLamps,
  flatFacesSunOnly,
  isSingleBone,
  oneBone,
  singleBoneDepth,
  tweak as tweakWith,
  twoTapChunk,
} from './shader-tweaks';
import * as THREE from 'three';
import { sunPosition } from './scene';
import { lamps, lawnBeyondLamps, neighbourBoxes, streetBoxes, streetTrees } from './street';

const room = (id: string, x0: number, x1: number, extra: Partial<Room> = {}): Room => ({
  id,
  label: { en: id, pt: id },
  x0,
  x1,
  wall: `#0000${x0 < 1 ? '01' : '02'}`,
  floor: '#eeeeee',
  furniture: [],
  decor: [],
  ...extra,
});

describe('room shells', () => {
  const strip: FlatLayout = {
    width: 4.2,
    depth: 2.6,
    height: 1.55,
    door: [0.05, 0.95],
    rooms: [room('a', 0, 1.8), room('b', 1.8, 4.2)],
    plan: 'strip',
    lane: 0.55,
  };

  it('gives every strip room a floor, a back wall and skirting, and walls with a doorway between rooms', () => {
    const boxes = roomShellBoxes(strip);
    const walls = boxes.filter((b) => b.color === '#f5f1ea');
    // One wall at the second room's left side, cut by the doorway: full height behind, low in front.
    expect(walls.map((w) => [w.at[0], w.size[1]])).toEqual([
      [1.8, 1.55],
      [1.8, 0.28],
    ]);
    const behind = walls[0]!;
    expect(behind.at[2] + behind.size[2] / 2).toBeCloseTo(0.05);
    const front = walls[1]!;
    expect(front.at[2] - front.size[2] / 2).toBeCloseTo(0.95);
    expect(boxes.filter((b) => b.size[1] === 1.55 && b.color !== '#f5f1ea')).toHaveLength(2);
  });

  it('draws the office corridor, low front rooms and the filler where the front row is short', () => {
    const office: FlatLayout = {
      width: 7.5,
      depth: 4.6,
      height: 1.55,
      door: [0.05, 0.95],
      plan: 'office',
      lane: 0.1,
      rooms: [
        room('a', 0, 2.5, { z0: -2.3, z1: -0.4, row: 'back' }),
        room('b', 2.5, 5, { z0: -2.3, z1: -0.4, row: 'back' }),
        room('c', 5, 7.5, { z0: -2.3, z1: -0.4, row: 'back' }),
        room('d', 0, 2.5, { z0: 0.6, z1: 2.3, row: 'front' }),
        room('e', 2.5, 5, { z0: 0.6, z1: 2.3, row: 'front' }),
      ],
      walls: [
        { x0: 2.47, z0: -2.3, x1: 2.53, z1: -0.4 },
        { x0: 2.47, z0: 0.6, x1: 2.53, z1: 2.3 },
      ],
    };
    const boxes = roomShellBoxes(office);
    const filler = boxes.filter((b) => b.color === '#ece4d6' && b.at[2] > 1);
    expect(filler).toHaveLength(1);
    expect(filler[0]!.size[0]).toBeCloseTo(2.5);
    expect(boxes.filter((b) => b.color === '#f5f1ea').map((b) => b.size[1])).toEqual([1.55, 0.28]);
    // Front rooms: a low wall on their front edge, no back wall.
    const low = boxes.filter((b) => b.size[1] === 0.2);
    expect(low).toHaveLength(2);
    for (const b of low) expect(b.at[2]).toBeCloseTo(2.33);
  });

  it('keeps a layout without rooms empty', () => {
    expect(roomShellBoxes({ ...strip, rooms: [] })).toEqual([]);
  });
});

describe('merged boxes', () => {
  it('makes one geometry per colour and light', () => {
    const boxes: Box[] = [
      { size: [1, 1, 1], at: [0, 0, 0], color: '#ff0000' },
      { size: [1, 1, 1], at: [2, 0, 0], color: '#ff0000' },
      { size: [1, 1, 1], at: [4, 0, 0], color: '#ff0000', lit: false },
      { size: [1, 1, 1], at: [6, 0, 0], color: '#00ff00', rotX: 0.3 },
      { size: [1, 1, 1], at: [8, 0, 0], color: '#ff0000', sunOnly: true },
      { size: [1, 1, 1], at: [8, 0, 0], color: '#ff0000', sunOnly: true, lit: false },
    ];
    const merged = mergeBoxes(boxes, false);
    expect(
      merged.map((m) => [m.color, m.light, m.geometry.getAttribute('position').count]),
    ).toEqual([
      ['#ff0000', 'lit', 48],
      ['#ff0000', 'unlit', 48],
      ['#00ff00', 'lit', 24],
      ['#ff0000', 'sun', 24],
    ]);
    merged[0]!.geometry.computeBoundingBox();
    expect(merged[0]!.geometry.boundingBox!.max.x).toBeCloseTo(2.5);
  });
});

describe('residents', () => {
  const has = (name: string) =>
    ['idle', 'walk', 'emote-yes', 'idle~legs', 'walk~legs'].includes(name);
  it.each([
    ['walk', false, 'walk'],
    ['walk', true, 'walk~legs'],
    ['idle', true, 'idle~legs'],
    ['emote-yes', true, 'emote-yes'],
    ['dance', false, 'idle'],
    ['dance', true, 'idle~legs'],
  ])('plays %s (carrying: %s) as %s', (anim, carrying, clip) => {
    expect(clipFor(anim, carrying, has)).toBe(clip);
  });
});

describe('scene resources', () => {
  it('disposes every material, texture and geometry the scene made or drew, once', () => {
    const r = new SceneResources();
    const red = r.material('#ff0000');
    expect(r.material('#ff0000')).toBe(red);
    const unlit = r.material('#ff0000', true);
    expect(unlit).not.toBe(red);
    const texture = { dispose: vi.fn() };
    r.texture('tag', () => texture as never);
    const geometry = r.own({ dispose: vi.fn() });
    const early = r.own({ dispose: vi.fn() });
    const model = { dispose: vi.fn() };
    r.share(model);
    r.share(model);
    r.release(early);
    expect(early.dispose).toHaveBeenCalledTimes(1);
    const spies = [vi.spyOn(red, 'dispose'), vi.spyOn(unlit, 'dispose')];
    r.dispose();
    for (const s of spies) expect(s).toHaveBeenCalledTimes(1);
    expect(texture.dispose).toHaveBeenCalledTimes(1);
    expect(geometry.dispose).toHaveBeenCalledTimes(1);
    expect(early.dispose).toHaveBeenCalledTimes(1);
    expect(model.dispose).toHaveBeenCalledTimes(1);
    expect(r.size).toBe(0);
  });
});

describe('street', () => {
  it('mirrors the trees in variant 1 and pushes them out beside the building', () => {
    const plain = streetTrees(0);
    const mirrored = streetTrees(1);
    expect(mirrored.map((t) => t.x)).toEqual(plain.map((t) => -t.x));
    expect(plain.every((t) => Math.abs(t.x) > 2.2)).toBe(true);
    expect(streetTrees(2)).toHaveLength(3);
  });

  it('gives a neighbour max(2, floor(width / 0.75)) windows per storey and a shop or a door', () => {
    const boxes = neighbourBoxes([
      { x: 6, width: 2.4, depth: 2, floors: 3, color: '#d9d2e9', trim: '#f4f1ea', shop: null },
      {
        x: -6,
        width: 1.2,
        depth: 2,
        floors: 4,
        color: '#cfdde3',
        trim: '#e9e4da',
        shop: '#e2554f',
      },
    ]);
    const windows = (x: number) =>
      boxes.filter((b) => b.color === '#eef3fb' && Math.abs(b.at[0] - x) < 1.3 && b.at[1] > 1)
        .length;
    expect(windows(6)).toBe(3 * 3);
    expect(windows(-6)).toBe(4 * 2);
    expect(boxes.some((b) => b.color === '#8a6f5a')).toBe(true);
    expect(boxes.some((b) => b.color === '#e2554f')).toBe(true);
    // The taller one gets a rooftop box.
    expect(boxes.filter((b) => b.color === '#b8bfd0')).toHaveLength(1);
  });
});

describe("boxes beyond the lamps' reach", () => {
  const lights: Reach[] = [
    { at: [0, 1, 0], reach: 2 },
    { at: [10, 1, 0], reach: 2 },
  ];
  const cube = (at: Box['at'], extra: Partial<Box> = {}): Box => ({
    size: [0.2, 0.2, 0.2],
    at,
    color: '',
    ...extra,
  });
  it.each<[string, Box, string]>([
    ['a face 1 cm inside the reach', cube([0, 1, 2.09]), 'lit'],
    ['a face 1 cm beyond it', cube([0, 1, 2.11]), 'shade'],
    ['a corner inside it', cube([1.5, 1, 1.5]), 'lit'],
    ['a corner beyond it', cube([1.52, 1, 1.52]), 'shade'],
    ['a plate standing beyond it', { size: [0.2, 1, 0.02], at: [0, 1, 2.45], color: '' }, 'shade'],
    [
      'the same plate laid flat, reaching in',
      { size: [0.2, 1, 0.02], at: [0, 1, 2.45], color: '', rotX: Math.PI / 2 },
      'lit',
    ],
    ['beyond one lamp but inside the other', cube([7.9, 1, 0]), 'lit'],
    ['an unlit box beyond', cube([0, 1, 5], { lit: false }), 'unlit'],
    ['a box lit by the sky and the sun alone', cube([0, 1, 0], { sunOnly: true }), 'sun'],
  ])('%s', (_, box, light) => {
    const [merged] = mergeBoxes([{ ...box, color: '#123456' }], false, lights);
    expect(merged!.light).toBe(light);
  });

  it('keeps every lit box lit without lights to leave out', () => {
    expect(mergeBoxes([cube([0, 50, 0])], false)[0]!.light).toBe('lit');
  });
});

describe('flat faces lit per vertex', () => {
  const compile = (change: (shader: never) => void) => {
    const shader = {
      vertexShader: THREE.ShaderLib.lambert.vertexShader,
      fragmentShader: THREE.ShaderLib.lambert.fragmentShader,
    };
    change(shader as never);
    return shader;
  };
  const varyings = (text: string) => text.match(/varying vec3 vFlat\w+(\[[^\]]*\])?;/g)?.sort();
  const shadowLookup = 'getShadow( directionalShadowMap[ i ]';

  it.each<[string, (shader: never) => void, { lamps: boolean; shadows: boolean }]>([
    ['all the lights', flatFaces, { lamps: true, shadows: true }],
    ["beyond the lamps' reach", flatFacesBeyondLamps, { lamps: false, shadows: true }],
    ['the sky and the sun alone', flatFacesSunOnly, { lamps: false, shadows: false }],
  ])(
    "%s: declares and passes on the lights as the renderer's own shaders name them",
    (_, change, kept) => {
      // A renderer release that words its lights differently must fail here, not draw unchanged.
      expect(canLightFlat).toBe(true);
      const own = THREE.ShaderChunk.lights_pars_begin;
      const { vertexShader, fragmentShader } = compile(change);
      // The two stages only link when their uniforms' structs read alike.
      for (const name of ['DirectionalLight', 'HemisphereLight']) {
        const struct = new RegExp(`struct ${name} \\{[^}]*\\};`).exec(own)![0];
        expect(vertexShader).toContain(struct);
      }
      expect(varyings(vertexShader)).toHaveLength(3);
      expect(varyings(fragmentShader)).toEqual(varyings(vertexShader));
      expect(fragmentShader).not.toContain('#include <lights_fragment_begin>');
      expect(fragmentShader).toContain('#include <lights_fragment_end>');
      expect(fragmentShader.includes('pointLights[ i ]')).toBe(kept.lamps);
      expect(fragmentShader.includes(shadowLookup)).toBe(kept.shadows);
      // The sun's light reaches the pixels, shadowed or not.
      expect(fragmentShader).toContain('flatDirect += vFlatSun[ i ]');
    },
  );

  it('gives each colour one material per set of lights', () => {
    const resources = new SceneResources();
    const lit = resources.flatMaterial('#d3ebc4');
    expect(resources.flatMaterial('#d3ebc4', 'lamps')).toBe(lit);
    const others = [
      resources.flatMaterial('#d3ebc4', 'no lamps'),
      resources.flatMaterial('#d3ebc4', 'sun only'),
    ];
    expect([lit, ...others].map((m) => m.onBeforeCompile)).toEqual([
      flatFaces,
      flatFacesBeyondLamps,
      flatFacesSunOnly,
    ]);
    resources.dispose();
  });
});

describe('the lawn lit by the sky and the sun alone', () => {
  it.each([0, 1, 2])(
    'street variant %i: beyond every lamp, before anything stands, never shadowed',
    (variant) => {
      const boxes = streetBoxes(variant);
      const sunOnly = boxes.filter((b) => b.sunOnly);
      expect(sunOnly).toHaveLength(1);
      const [lawn] = sunOnly;
      const z0 = lawn!.at[2] - lawn!.size[2] / 2;
      const top = lawn!.at[1] + lawn!.size[1] / 2;
      expect(z0).toBeCloseTo(lawnBeyondLamps, 9);
      // The nearest point of its top to each lamp's light is out of the light's reach.
      for (const x of lamps.xs) {
        const light = new THREE.Vector3(x, 0, lamps.z).add(new THREE.Vector3(...lamps.light));
        const nearest = new THREE.Vector3(light.x, top, Math.max(light.z, z0));
        expect(nearest.distanceTo(light)).toBeGreaterThan(lamps.reach);
      }
      // Everything else of the street ends before it, and the sun shines from the front, so
      // every shadow falls behind what casts it.
      for (const b of boxes)
        if (b.color !== lawn!.color) expect(b.at[2] + b.size[2] / 2).toBeLessThan(z0);
      expect(sunPosition[2]).toBeGreaterThan(0);
      // The rest of the lawn joins it edge to edge, at the same height.
      const rest = boxes.find((b) => b.color === lawn!.color && b !== lawn)!;
      expect(rest.at[2] + rest.size[2] / 2).toBeCloseTo(z0, 9);
      expect(rest.at[1] + rest.size[1] / 2).toBeCloseTo(top, 9);
    },
  );
});

describe("the scene's shader changes: two shadow look-ups, one-bone skinning", () => {
  const count = (text: string, part: string) => text.split(part).length - 1;

  it('replaces the five turned look-ups of the flat shadow map and nothing else', () => {
    const own = THREE.ShaderChunk.shadowmap_pars_fragment;
    // A renderer release that words its filter differently must fail here, not draw unchanged.
    expect(twoTapChunk).not.toBeNull();
    const chunk = twoTapChunk!;
    expect(count(own, 'vogelDiskSample( 0, 5')).toBeGreaterThan(0);
    expect(count(chunk, 'vogelDiskSample( 0, 5')).toBe(count(own, 'vogelDiskSample( 0, 5') - 1);
    expect(count(chunk, 'shadowCoord.xy + halfTexel')).toBe(1);
    expect(count(chunk, 'shadowCoord.xy - halfTexel')).toBe(1);
    // The point lights' cube shadows keep their own filter.
    expect(chunk.slice(chunk.indexOf('getPointShadow'))).toBe(
      own.slice(own.indexOf('getPointShadow')),
    );
  });

  const skinned = (weights: number[][], material: THREE.Material) => {
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute(
      'position',
      new THREE.Float32BufferAttribute(
        weights.flatMap(() => [0, 0, 0]),
        3,
      ),
    );
    geometry.setAttribute(
      'skinIndex',
      new THREE.Uint16BufferAttribute(
        weights.flatMap(() => [0, 1, 0, 0]),
        4,
      ),
    );
    geometry.setAttribute('skinWeight', new THREE.Float32BufferAttribute(weights.flat(), 4));
    return new THREE.SkinnedMesh(geometry, material);
  };
  const tweak = (mesh: THREE.Mesh) => tweakWith(mesh, singleBoneDepth);
  const one = [
    [1, 0, 0, 0],
    [1, 0, 0, 0],
  ];
  const blended = [
    [1, 0, 0, 0],
    [0.5, 0.5, 0, 0],
  ];
  const compiled = (m: THREE.Material) => {
    const shader = {
      vertexShader:
        '#include <skinbase_vertex>\n#include <skinnormal_vertex>\n#include <skinning_vertex>',
      fragmentShader: '#include <shadowmap_pars_fragment>',
    };
    m.onBeforeCompile(shader as never, undefined as never);
    return shader;
  };

  it('tells a skin with all weight on one bone from one that blends', () => {
    expect(isSingleBone(skinned(one, new THREE.MeshBasicMaterial()).geometry)).toBe(true);
    expect(isSingleBone(skinned(blended, new THREE.MeshBasicMaterial()).geometry)).toBe(false);
    expect(isSingleBone(new THREE.BoxGeometry())).toBe(false);
    const skinning = oneBone(compiled(new THREE.MeshBasicMaterial()).vertexShader);
    expect(skinning).not.toContain('#include');
    expect(skinning).not.toMatch(/boneMat[YZW]|skinWeight/);
  });

  it.each([
    [
      'a lit box',
      () => new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshLambertMaterial()),
      'taps',
    ],
    [
      'a model part',
      () => new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshStandardMaterial()),
      'taps',
    ],
    [
      'an unlit box',
      () => new THREE.Mesh(new THREE.BoxGeometry(), new THREE.MeshBasicMaterial()),
      'none',
    ],
    [
      'a one-bone resident',
      () => skinned(one, new THREE.MeshStandardMaterial()),
      'taps and one bone',
    ],
    ['a blended skin', () => skinned(blended, new THREE.MeshStandardMaterial()), 'taps'],
  ] as const)('%s is drawn with %s', (_, make, want) => {
    const mesh = make();
    tweak(mesh);
    const shader = compiled(mesh.material as THREE.Material);
    expect(shader.fragmentShader === twoTapChunk).toBe(want !== 'none');
    expect(shader.vertexShader.includes('boneMatY')).toBe(false);
    expect(shader.vertexShader.includes('#include <skinning_vertex>')).toBe(
      want !== 'taps and one bone',
    );
    expect(Boolean(mesh.customDepthMaterial)).toBe(want === 'taps and one bone');
    if (mesh.customDepthMaterial)
      expect(compiled(mesh.customDepthMaterial).vertexShader).not.toContain('#include');
    // Once changed, a second look changes nothing.
    const version = (mesh.material as THREE.Material).version;
    tweak(mesh);
    expect((mesh.material as THREE.Material).version).toBe(version);
  });

  it('leaves a material that compiles in its own way, and blends a material shared with a blended skin', () => {
    const custom = new THREE.MeshLambertMaterial();
    const ownCompile = () => {};
    custom.onBeforeCompile = ownCompile;
    tweak(new THREE.Mesh(new THREE.BoxGeometry(), custom));
    expect(custom.onBeforeCompile).toBe(ownCompile);
    const shared = new THREE.MeshStandardMaterial();
    tweak(skinned(one, shared));
    expect(compiled(shared).vertexShader).not.toContain('#include <skinning_vertex>');
    tweak(skinned(blended, shared));
    tweak(skinned(one, shared));
    expect(compiled(shared).vertexShader).toContain('#include <skinning_vertex>');
  });
});

describe('the contact shadows plane without its covered parts', () => {
  // The plane as the soft-shadow component builds it: turned, mirrored and turned back.
  const drawn = () => {
    const geometry = new THREE.PlaneGeometry(14, 14).rotateX(Math.PI / 2);
    const group = new THREE.Group();
    group.rotation.x = Math.PI / 2;
    group.position.set(0.5, -0.33, 0.25);
    const mesh = new THREE.Mesh(geometry);
    mesh.scale.set(1, -1, 1);
    mesh.rotation.set(-Math.PI / 2, 0, 0);
    group.add(mesh);
    group.updateMatrixWorld(true);
    return { geometry, matrix: mesh.matrixWorld };
  };
  const triangles = (g: THREE.BufferGeometry, m: THREE.Matrix4) => {
    const p = g.getAttribute('position');
    const uv = g.getAttribute('uv');
    const index = g.getIndex();
    const n = index ? index.count : p.count;
    const out: { at: THREE.Vector3[]; uv: THREE.Vector2[] }[] = [];
    for (let t = 0; t < n; t += 3) {
      const ks = [t, t + 1, t + 2].map((k) => (index ? index.getX(k) : k));
      out.push({
        at: ks.map((k) => new THREE.Vector3().fromBufferAttribute(p, k).applyMatrix4(m)),
        uv: ks.map((k) => new THREE.Vector2(uv.getX(k), uv.getY(k))),
      });
    }
    return out;
  };
  const cross = ([a, b, c]: THREE.Vector3[]) =>
    new THREE.Vector3().subVectors(c!, b!).cross(new THREE.Vector3().subVectors(a!, b!));
  // The texture coordinates at a world point (x, z) of a triangle list, or null outside it.
  const uvAt = (list: ReturnType<typeof triangles>, x: number, z: number) => {
    for (const t of list) {
      const tri = new THREE.Triangle(
        ...(t.at.map((v) => new THREE.Vector3(v.x, 0, v.z)) as [
          THREE.Vector3,
          THREE.Vector3,
          THREE.Vector3,
        ]),
      );
      const w = tri.getBarycoord(new THREE.Vector3(x, 0, z), new THREE.Vector3());
      if (w && w.x >= -1e-9 && w.y >= -1e-9 && w.z >= -1e-9)
        return t.uv[0]!.clone()
          .multiplyScalar(w.x)
          .add(t.uv[1]!.clone().multiplyScalar(w.y))
          .add(t.uv[2]!.clone().multiplyScalar(w.z));
    }
    return null;
  };

  it.each([
    ['one hole inside', [{ x0: -2, x1: 3, z0: -1, z1: 1.5 }], 14 * 14 - 5 * 2.5],
    [
      'a strip across and a hole',
      [
        { x0: -20, x1: 20, z0: 2, z1: 4 },
        { x0: -1, x1: 1, z0: -1, z1: 1 },
      ],
      14 * 14 - 14 * 2 - 4,
    ],
    ['nothing covered', [], 14 * 14],
  ])('%s: the rest of the plane, facing and textured as before', (_, covered, area) => {
    const { geometry, matrix } = drawn();
    const before = triangles(geometry, matrix);
    const after = triangles(cutPlane(geometry, matrix, covered), matrix);
    const facing = Math.sign(cross(before[0]!.at).y);
    let total = 0;
    for (const t of after) {
      const c = cross(t.at);
      expect(Math.sign(c.y)).toBe(facing);
      total += c.length() / 2;
      const mid = t.at[0]!.clone().add(t.at[1]!).add(t.at[2]!).divideScalar(3);
      expect(
        covered.some((r) => mid.x > r.x0 && mid.x < r.x1 && mid.z > r.z0 && mid.z < r.z1),
      ).toBe(false);
      expect(mid.y).toBeCloseTo(-0.33, 6);
    }
    expect(total).toBeCloseTo(area, 6);
    for (const [x, z] of [
      [-6.4, -6.1],
      [5.9, 4.7],
      [0.5, 6.8],
    ] as const) {
      const want = uvAt(before, x, z)!;
      const got = uvAt(after, x, z);
      expect(got?.x).toBeCloseTo(want.x, 6);
      expect(got?.y).toBeCloseTo(want.y, 6);
    }
  });

  // A 16-texel texture cut into 4 × 4 cells: a cell shows when a texel its filter reads is not
  // transparent (the texels of the cell and one around it).
  it.each([
    ['one texel inside a cell', [[5, 9]], ['1,2']],
    ['one texel on a cell border', [[4, 9]], ['0,2', '1,2']],
    ['one texel in a corner', [[0, 15]], ['0,3']],
    ['nothing drawn', [], []],
  ])('%s: only the cells that show are kept', (_, texels, cells) => {
    const { geometry, matrix } = drawn();
    const pixels = new Uint8Array(16 * 16 * 4);
    for (const [i, j] of texels) pixels[(j! * 16 + i!) * 4 + 3] = 9;
    const after = triangles(cutPlane(geometry, matrix, [], emptyTexels(pixels, 16, 16), 4), matrix);
    const kept = new Set(
      after.map((t) => {
        const mid = t.uv[0]!.clone().add(t.uv[1]!).add(t.uv[2]!).divideScalar(3);
        return `${Math.floor(mid.x * 4)},${Math.floor(mid.y * 4)}`;
      }),
    );
    expect([...kept].sort()).toEqual(cells);
    expect(after.reduce((a, t) => a + cross(t.at).length() / 2, 0)).toBeCloseTo(
      (cells.length * 14 * 14) / 16,
      6,
    );
  });

  it('cuts out the covered parts and the empty ones together', () => {
    const { geometry, matrix } = drawn();
    const pixels = new Uint8Array(16 * 16 * 4).fill(9);
    const covered = [{ x0: -2, x1: 3, z0: -1, z1: 1.5 }];
    const after = triangles(
      cutPlane(geometry, matrix, covered, emptyTexels(pixels, 16, 16), 4),
      matrix,
    );
    expect(after.reduce((a, t) => a + cross(t.at).length() / 2, 0)).toBeCloseTo(
      14 * 14 - 5 * 2.5,
      6,
    );
  });
});
