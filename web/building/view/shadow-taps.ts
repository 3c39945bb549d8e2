// The sun's shadow read with two filtered look-ups per pixel, half a texel to either side along a
// diagonal. The renderer's own filter takes five look-ups on a small disc turned by a noise per
// pixel, each already filtered over four texels: with a filter radius of one texel the disc adds
// little to the picture, but a software renderer spent a fifth of a floor's frame on it. One
// look-up alone shows the texels' steps along slanted shadow edges; two hide them. Only our
// scene's lit materials are changed.

import { useFrame } from '@react-three/fiber';
import * as THREE from 'three';

const own = THREE.ShaderChunk.shadowmap_pars_fragment;
const fiveTaps =
  /shadow = \(\s*texture\( shadowMap, vec3\( shadowCoord\.xy \+ vogelDiskSample\( 0[\s\S]*?\) \* 0\.2;/;

/** The shadow functions with the two look-ups, or null when the renderer's text differs. */
export const twoTapChunk: string | null = fiveTaps.test(own)
  ? own.replace(
      fiveTaps,
      `vec2 halfTexel = 0.5 * vec2( 1.0, - 1.0 ) / shadowMapSize;
				shadow = 0.5 * (
					texture( shadowMap, vec3( shadowCoord.xy + halfTexel, shadowCoord.z ) ) +
					texture( shadowMap, vec3( shadowCoord.xy - halfTexel, shadowCoord.z ) )
				);`,
    )
  : null;

function twoTaps(shader: THREE.WebGLProgramParametersWithUniforms) {
  if (twoTapChunk)
    shader.fragmentShader = shader.fragmentShader.replace(
      '#include <shadowmap_pars_fragment>',
      twoTapChunk,
    );
}

const untouched = THREE.Material.prototype.onBeforeCompile;

/** Gives a lit material the two look-ups, unless it compiles in its own way already. */
export function giveTwoTaps(material: THREE.Material): void {
  const lit = material as THREE.MeshLambertMaterial & THREE.MeshStandardMaterial;
  if (!(lit.isMeshLambertMaterial || lit.isMeshStandardMaterial)) return;
  if (material.onBeforeCompile !== untouched) return;
  material.onBeforeCompile = twoTaps;
  material.needsUpdate = true;
}

/**
 * Each frame, before the scene is drawn, every lit material in it not yet changed gets the
 * two look-ups (materials come from the scene's pieces and from the shared model files).
 */
export function TwoTapShadows() {
  useFrame(({ scene }) => {
    if (!twoTapChunk) return;
    scene.traverse((o) => {
      const m = (o as THREE.Mesh).material;
      if (!m) return;
      if (Array.isArray(m)) m.forEach(giveTwoTaps);
      else giveTwoTaps(m as THREE.Material);
    });
  }, -2);
  return null;
}
