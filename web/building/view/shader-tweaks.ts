// Changes to how the renderer's shaders draw our scene, each cheaper for a software renderer and
// each giving the same picture or nearly so. Only our scenes' materials are changed: those
// the scene's resources make, the models' (made matte on loading) and the residents' bodies.
//
// The sun's shadow is read with two filtered look-ups per pixel, half a texel to either side
// along a diagonal. The renderer's own filter takes five look-ups on a small disc turned by a
// noise per pixel, each already filtered over four texels: with a filter radius of one texel the
// disc adds little to the picture, but a software renderer spent a fifth of a floor's frame on
// it. One look-up alone shows the texels' steps along slanted shadow edges; two hide them.
//
// A resident's every vertex follows exactly one bone (each body part is bound whole), so its
// skinning reads that one bone's matrix instead of blending four: the same positions and normals
// to the bit, without the three other matrices read from the bone texture per vertex, in the
// main pass and in the shadow pass. A mesh with a vertex that blends bones keeps the full sum.

import * as THREE from 'three';

const own = THREE.ShaderChunk.shadowmap_pars_fragment;
const fiveTaps =
  /shadow = \(\s*texture\( shadowMap, vec3\( shadowCoord\.xy \+ vogelDiskSample\( 0[\s\S]*?\) \* 0\.2;/;

/** The sun's two shadow look-ups, in place of the renderer's five. */
export const twoLookups = `vec2 halfTexel = 0.5 * vec2( 1.0, - 1.0 ) / shadowMapSize;
				shadow = 0.5 * (
					texture( shadowMap, vec3( shadowCoord.xy + halfTexel, shadowCoord.z ) ) +
					texture( shadowMap, vec3( shadowCoord.xy - halfTexel, shadowCoord.z ) )
				);`;

/** The shadow functions with the two look-ups, or null when the renderer's text differs. */
export const twoTapChunk: string | null = fiveTaps.test(own)
  ? own.replace(fiveTaps, twoLookups)
  : null;

const ownLights = THREE.ShaderChunk.lights_fragment_begin;
const pointLightSum =
  /#if \( NUM_POINT_LIGHTS > 0 \) && defined\( RE_Direct \)[\s\S]*?(?=#if \( NUM_SPOT_LIGHTS > 0 \))/;

/** The lights' sum without the point lights, or null when the renderer's text differs. */
export const withoutPointLights: string | null = pointLightSum.test(ownLights)
  ? ownLights.replace(pointLightSum, '')
  : null;

type Shader = THREE.WebGLProgramParametersWithUniforms;

// A flat face's normal is the same at every one of its pixels, and the sky's and the sun's light
// depend on the normal alone: for flat faces (boxes, faceted shapes) they are worked out once per
// vertex, not once per pixel, giving the same colours. Per pixel remain the sun's shadow (its
// light is passed on apart, to be shadowed there) and the lamps, whose light changes across a face
// with the distance.
//
// Where a surface lies beyond every lamp's reach, the lamps' light, which adds exactly nothing
// there (a point light's falloff reaches zero at its distance) though a software renderer works it
// out, is left out; where it is also never in a shadow (the lawn before the street, the clouds),
// so are the shadow look-ups, which find nothing there.

/** The lights a flat surface takes: all, all but the lamps, or the sky and the sun alone. */
export type FlatLight = 'lamps' | 'no lamps' | 'sun only';
const ownParameters = THREE.ShaderChunk.lights_pars_begin;
const directionalDeclarations =
  /struct DirectionalLight \{[^}]*\};\s*uniform DirectionalLight directionalLights\[ NUM_DIR_LIGHTS \];/.exec(
    ownParameters,
  )?.[0];
const hemisphereDeclarations =
  /struct HemisphereLight \{[^}]*\};\s*uniform HemisphereLight hemisphereLights\[ NUM_HEMI_LIGHTS \];\s*vec3 getHemisphereLightIrradiance\([\s\S]*?return irradiance;\s*\}/.exec(
    ownParameters,
  )?.[0];
const sunShadowCall = /getShadow\( directionalShadowMap\[ i \][^;]*?\)(?= : 1\.0;)/.exec(
  ownLights,
)?.[0];
const geometryLines =
  /vec3 geometryPosition[\s\S]*?vec3 geometryClearcoatNormal = vec3\( 0\.0 \);/.exec(
    ownLights,
  )?.[0];
const pointLightLines = pointLightSum.exec(ownLights)?.[0];

const flatVaryings = `varying vec3 vFlatDirect;
varying vec3 vFlatIndirect;
#if defined( USE_SHADOWMAP ) && NUM_DIR_LIGHT_SHADOWS > 0
	varying vec3 vFlatSun[ NUM_DIR_LIGHT_SHADOWS ];
#endif`;

const flatVertexDeclarations = `${flatVaryings}
uniform vec3 ambientLightColor;
#if NUM_DIR_LIGHTS > 0
	${directionalDeclarations}
#endif
#if NUM_HEMI_LIGHTS > 0
	${hemisphereDeclarations}
#endif`;

const flatVertexLight = `vec3 flatNormal = normalize( transformedNormal );
vFlatDirect = vec3( 0.0 );
#if NUM_DIR_LIGHTS > 0
	#pragma unroll_loop_start
	for ( int i = 0; i < NUM_DIR_LIGHTS; i ++ ) {
		// A block of its own: the renderer writes the loop's body out once per light.
		{
			vec3 flatLit = saturate( dot( flatNormal, directionalLights[ i ].direction ) ) * directionalLights[ i ].color;
			#if defined( USE_SHADOWMAP ) && ( UNROLLED_LOOP_INDEX < NUM_DIR_LIGHT_SHADOWS )
			vFlatSun[ i ] = flatLit;
			#else
			vFlatDirect += flatLit;
			#endif
		}
	}
	#pragma unroll_loop_end
#endif
vFlatIndirect = ambientLightColor;
#if NUM_HEMI_LIGHTS > 0
	#pragma unroll_loop_start
	for ( int i = 0; i < NUM_HEMI_LIGHTS; i ++ ) {
		vFlatIndirect += getHemisphereLightIrradiance( hemisphereLights[ i ], flatNormal );
	}
	#pragma unroll_loop_end
#endif`;

const flatFragmentLight = (light: FlatLight) => `${geometryLines}
IncidentLight directLight;
${light === 'lamps' ? pointLightLines : ''}
vec3 flatDirect = vFlatDirect;
#if defined( USE_SHADOWMAP ) && NUM_DIR_LIGHT_SHADOWS > 0
	${light === 'sun only' ? '' : 'DirectionalLightShadow directionalLightShadow;'}
	#pragma unroll_loop_start
	for ( int i = 0; i < NUM_DIR_LIGHT_SHADOWS; i ++ ) {
		${
      light === 'sun only'
        ? 'flatDirect += vFlatSun[ i ];'
        : `directionalLightShadow = directionalLightShadows[ i ];
		flatDirect += vFlatSun[ i ] * ( receiveShadow ? ${sunShadowCall} : 1.0 );`
    }
	}
	#pragma unroll_loop_end
#endif
reflectedLight.directDiffuse += flatDirect * BRDF_Lambert( material.diffuseColor );
vec3 iblIrradiance = vec3( 0.0 );
vec3 irradiance = vFlatIndirect;`;

export const canLightFlat = Boolean(
  directionalDeclarations &&
  hemisphereDeclarations &&
  sunShadowCall &&
  geometryLines &&
  pointLightLines &&
  THREE.ShaderLib.lambert.vertexShader.includes('#include <normal_vertex>'),
);

function lightFlat(shader: Shader, light: FlatLight) {
  if (light !== 'sun only') twoTaps(shader);
  if (!canLightFlat) {
    // Per pixel then, with what can still be left out.
    if (light !== 'lamps' && withoutPointLights)
      shader.fragmentShader = shader.fragmentShader.replace(
        '#include <lights_fragment_begin>',
        `${light === 'sun only' ? '#undef USE_SHADOWMAP\n' : ''}${withoutPointLights}`,
      );
    return;
  }
  shader.vertexShader = shader.vertexShader
    .replace('#include <common>', `#include <common>\n${flatVertexDeclarations}`)
    .replace('#include <normal_vertex>', `#include <normal_vertex>\n${flatVertexLight}`);
  shader.fragmentShader = shader.fragmentShader
    .replace('#include <common>', `#include <common>\n${flatVaryings}`)
    .replace('#include <lights_fragment_begin>', flatFragmentLight(light));
}

// Separate functions: the renderer tells programs apart by the text of `onBeforeCompile`.
export function flatFaces(shader: Shader): void {
  lightFlat(shader, 'lamps');
}

export function flatFacesBeyondLamps(shader: Shader): void {
  lightFlat(shader, 'no lamps');
}

export function flatFacesSunOnly(shader: Shader): void {
  lightFlat(shader, 'sun only');
}

const flatChanges = {
  lamps: flatFaces,
  'no lamps': flatFacesBeyondLamps,
  'sun only': flatFacesSunOnly,
};

/**
 * A matte material for flat faces, lit per vertex (see `lightFlat`): one-sided, and the geometry's
 * normals must be its faces' own.
 */
export function flatLambert(
  parameters: THREE.MeshLambertMaterialParameters,
  light: FlatLight,
): THREE.MeshLambertMaterial {
  const m = new THREE.MeshLambertMaterial(parameters);
  m.onBeforeCompile = flatChanges[light];
  return m;
}

/** A vertex shader's skinning with the first bone alone (its weight 1, the others 0). */
export function oneBone(vertexShader: string): string {
  return vertexShader
    .replace('#include <skinbase_vertex>', 'mat4 boneMatX = getBoneMatrix( skinIndex.x );')
    .replace(
      '#include <skinning_vertex>',
      'transformed = ( bindMatrixInverse * ( boneMatX * ( bindMatrix * vec4( transformed, 1.0 ) ) ) ).xyz;',
    )
    .replace(
      '#include <skinnormal_vertex>',
      `mat4 skinMatrix = bindMatrixInverse * boneMatX * bindMatrix;
	objectNormal = vec4( skinMatrix * vec4( objectNormal, 0.0 ) ).xyz;`,
    );
}

function twoTaps(shader: Shader) {
  if (twoTapChunk)
    shader.fragmentShader = shader.fragmentShader.replace(
      '#include <shadowmap_pars_fragment>',
      twoTapChunk,
    );
}

// Separate functions: the renderer tells programs apart by the text of `onBeforeCompile`.
function twoTapsOneBone(shader: Shader) {
  twoTaps(shader);
  shader.vertexShader = oneBone(shader.vertexShader);
}

function depthOneBone(shader: Shader) {
  shader.vertexShader = oneBone(shader.vertexShader);
}

const untouched = THREE.Material.prototype.onBeforeCompile;
const ours: readonly unknown[] = [twoTaps, twoTapsOneBone];

const singleBone = new WeakMap<THREE.BufferGeometry, boolean>();

/** Whether every vertex of a skinned geometry has all its weight on its first bone. */
export function isSingleBone(geometry: THREE.BufferGeometry): boolean {
  let known = singleBone.get(geometry);
  if (known !== undefined) return known;
  const w = geometry.getAttribute('skinWeight');
  known = Boolean(w);
  for (let i = 0; known && i < w.count; i++)
    known = w.getX(i) === 1 && w.getY(i) === 0 && w.getZ(i) === 0 && w.getW(i) === 0;
  singleBone.set(geometry, known);
  return known;
}

/**
 * The shadow pass's depth material for single-bone meshes. One per scene, given back when the
 * scene closes: a renderer that draws a material holds on to it until it is disposed, so one
 * material for the page would have kept every closed scene's renderer.
 */
export function singleBoneDepth(): THREE.MeshDepthMaterial {
  const m = new THREE.MeshDepthMaterial();
  m.onBeforeCompile = depthOneBone;
  return m;
}

const isLit = (material: THREE.Material) => {
  const lit = material as THREE.MeshLambertMaterial & THREE.MeshStandardMaterial;
  return Boolean(lit.isMeshLambertMaterial || lit.isMeshStandardMaterial);
};

/**
 * Gives a lit material the two look-ups (and the one-bone skinning when `oneBone`), unless it
 * compiles in its own way already. A material once given the full skinning keeps it.
 */
export function tweakMaterial(material: THREE.Material, oneBone = false): void {
  if (!isLit(material)) return;
  const current = material.onBeforeCompile;
  if (current !== untouched && !ours.includes(current)) return;
  const wanted = oneBone && !material.userData.blendsBones ? twoTapsOneBone : twoTaps;
  if (current === wanted) return;
  material.onBeforeCompile = wanted;
  material.needsUpdate = true;
}

/**
 * Gives a mesh's lit material the two look-ups and, when the mesh is skinned with one bone per
 * vertex, the one-bone skinning (its shadow pass too, through `depth`). A material shared by
 * meshes of both kinds gets the full skinning.
 */
export function tweak(mesh: THREE.Mesh, depth: () => THREE.MeshDepthMaterial): void {
  const material = mesh.material;
  if (Array.isArray(material)) return;
  const skinned = (mesh as THREE.SkinnedMesh).isSkinnedMesh;
  const single = skinned && isSingleBone(mesh.geometry);
  if (!isLit(material)) return;
  if (single && !mesh.customDepthMaterial) mesh.customDepthMaterial = depth();
  // A material once seen on a blended skin never goes back to the one-bone sum.
  if (skinned && !single) material.userData.blendsBones = true;
  tweakMaterial(material, single);
}
