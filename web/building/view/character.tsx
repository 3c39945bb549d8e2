// One animated resident following its track in a story: it stands where the story says, turns
// the shorter way towards its heading, plays the story's clip (cross-fading 0.22 s between clips,
// the legs-only walk with the holding pose while it carries something), shows its name tag and
// speech bubble, and opens an umbrella in the rain. Everything is read from the scene clock in
// the frame callback, so the same clock time always gives the same pose.

import { useFrame } from '@react-three/fiber';
import { useEffect, useMemo, useRef } from 'react';
import * as THREE from 'three';
import { clone as cloneSkinned } from 'three/examples/jsm/utils/SkeletonUtils.js';
import { bubblePop, bubbleKey, turnYaw } from '../planner/sampling';
import { bubbleAt, flagAt, poseAt, type Story } from '../planner/story';
import type { StageBubble } from '../staging/types';
import { residentLayer, useClock, useLang, useWeather } from './context';
import { singleBoneDepth, tweak } from './shader-tweaks';

export { residentLayer };
import { bubble as bubblePicture, nameTag } from './labels';
import { characterUrl, farCharacterUrl, useModel } from './models';
import { useResources } from './resources';

export const characterScale = 0.8;
export const tagHeight = 0.15;
export const tagY = 0.74;
export const bubbleHeight = 0.2;
export const crossFade = 0.22;

export interface CharacterProps {
  id: string;
  model: string;
  story: Story;
  /** The name tag's text; no tag when empty. */
  label: string;
  color?: string;
  y?: number;
  offset?: number;
  hideFlag?: string;
  umbrella?: boolean;
  tagScale?: number;
  /** Drawn from the model with fewer segments: the street, where residents are seen small. */
  far?: boolean;
}

/** The clip to play for a pose: its legs-only form while carrying; unknown clips play idle. */
export function clipFor(anim: string, carrying: boolean, has: (name: string) => boolean): string {
  const name = has(anim) ? anim : 'idle';
  return carrying && (name === 'idle' || name === 'walk') ? `${name}~legs` : name;
}

export function Character({
  id,
  model,
  story,
  label,
  color = '#999',
  y = 0,
  offset = 0,
  hideFlag,
  umbrella = false,
  tagScale = 1,
  far = false,
}: CharacterProps) {
  const gltf = useModel(far ? farCharacterUrl(model) : characterUrl(model));
  const clock = useClock();
  const lang = useLang();
  const weather = useWeather();
  const resources = useResources();

  const body = useMemo(() => {
    const oneBoneDepth = () => resources.cachedMaterial('one-bone-depth', singleBoneDepth);
    const c = cloneSkinned(gltf.scene);
    c.scale.setScalar(characterScale);
    c.traverse((o) => {
      const mesh = o as THREE.SkinnedMesh;
      if (!mesh.isMesh) return;
      mesh.castShadow = true;
      mesh.receiveShadow = false;
      tweak(mesh, oneBoneDepth);
      resources.share(mesh.geometry);
      resources.share(mesh.material as THREE.Material);
      // The bind-pose bounds do not follow a sitting or bending body.
      mesh.frustumCulled = false;
    });
    return c;
  }, [gltf, resources]);
  const mixer = useMemo(() => new THREE.AnimationMixer(body), [body]);
  const clips = useMemo(() => {
    const map = new Map<string, THREE.AnimationClip>();
    for (const clip of gltf.animations) {
      map.set(clip.name, clip);
      const legs = clip.clone();
      legs.name = `${clip.name}~legs`;
      legs.tracks = clip.tracks.filter((t) => !t.name.startsWith('arm-'));
      map.set(legs.name, legs);
    }
    return map;
  }, [gltf]);
  useEffect(
    () => () => {
      mixer.stopAllAction();
      mixer.uncacheRoot(body);
      body.traverse((o) => (o as THREE.SkinnedMesh).skeleton?.dispose());
    },
    [mixer, body],
  );

  const group = useRef<THREE.Group>(null);
  const tag = useRef<THREE.Sprite>(null);
  const bubbleSprite = useRef<THREE.Sprite>(null);
  const shade = useRef<THREE.Group>(null);
  const state = useRef({
    first: true,
    yaw: 0,
    clip: '',
    action: null as THREE.AnimationAction | null,
    holding: null as THREE.AnimationAction | null,
    bubbleKey: '',
    pop: 0,
    open: 0,
  });

  const tagPicture = useMemo(
    () =>
      label
        ? resources.texture(`tag:${color}:${label}`, () => nameTag(label, color).texture)
        : null,
    [resources, label, color],
  );
  const tagImage = tagPicture?.image as HTMLCanvasElement | undefined;
  const tagAspect = tagImage ? tagImage.width / tagImage.height : 1;
  const tagMaterial = useMemo(
    () =>
      tagPicture
        ? resources.cachedMaterial(
            `tagm:${tagPicture.uuid}`,
            () =>
              new THREE.SpriteMaterial({
                map: tagPicture,
                depthWrite: false,
                depthTest: false,
                transparent: true,
              }),
          )
        : null,
    [resources, tagPicture],
  );
  const bubbleMaterial = useMemo(
    () => new THREE.SpriteMaterial({ depthWrite: false, depthTest: false, transparent: true }),
    [],
  );
  useEffect(() => () => bubbleMaterial.dispose(), [bubbleMaterial]);

  // Everything of a resident (body, tag, bubble, umbrella) lives on the residents' layer.
  useEffect(() => {
    group.current?.traverse((o) => o.layers.set(residentLayer));
  });

  useFrame((_, dt) => {
    const g = group.current;
    if (!g) return;
    const s = state.current;
    const t = clock.current + offset;
    const pose = poseAt(story, id, t);
    if (!pose) {
      g.visible = false;
      return;
    }
    g.visible = !(hideFlag && flagAt(story, hideFlag, t));
    g.position.set(pose.x, y, pose.z);
    s.yaw = turnYaw(s.first ? null : s.yaw, pose.yaw, dt, clock.rate);
    g.rotation.y = s.yaw;

    // Clip: restart the new one at full weight; fade the old one out (at once while paused).
    const name = clipFor(pose.anim, pose.carrying, (n) => clips.has(n));
    if (name !== s.clip) {
      const clip = clips.get(name) ?? clips.get('idle');
      const next = clip ? mixer.clipAction(clip) : null;
      const old = s.action;
      next?.reset().setEffectiveWeight(1).play();
      if (old && old !== next) {
        if (clock.paused || s.first) old.stop();
        else old.fadeOut(crossFade);
      }
      s.action = next;
      s.clip = name;
    }
    // The holding pose lies over the legs-only clip while carrying.
    const holdClip = clips.get('holding-both');
    if (holdClip) {
      if (pose.carrying && !s.holding) {
        s.holding = mixer.clipAction(holdClip).reset().play();
        if (!clock.paused && !s.first) s.holding.fadeIn(crossFade);
      } else if (!pose.carrying && s.holding) {
        if (clock.paused) s.holding.stop();
        else s.holding.fadeOut(crossFade);
        s.holding = null;
      }
    }
    mixer.update(clock.paused ? 1e-4 : dt * clock.rate);

    // Bubble: a new key pops again (at once while paused).
    const key = bubbleKey(bubbleAt(story, id, t) as StageBubble | null, lang) ?? '';
    const sprite = bubbleSprite.current;
    if (key !== s.bubbleKey) {
      s.bubbleKey = key;
      s.pop = 0;
      if (key) {
        const bar = key.indexOf('|');
        const tex = resources.texture(
          `bubble:${key}`,
          () => bubblePicture(key.slice(0, bar), key.slice(bar + 1)).texture,
        );
        bubbleMaterial.map = tex;
        bubbleMaterial.needsUpdate = true;
      }
    }
    if (sprite) {
      if (!key) sprite.visible = false;
      else {
        const pop = bubblePop(s.pop, dt, clock.paused, tagScale);
        s.pop = pop.pop;
        const img = bubbleMaterial.map?.image as HTMLCanvasElement | undefined;
        const aspect = img ? img.width / img.height : 1;
        sprite.visible = pop.opacity > 0.001;
        sprite.scale.set(pop.height * aspect, pop.height, 1);
        sprite.position.y = tagY + (tagHeight * tagScale) / 2 + 0.03;
        bubbleMaterial.opacity = pop.opacity;
      }
    }

    // Umbrella: opens in the rain, folds away otherwise.
    if (shade.current) {
      const target = umbrella && weather === 'rain' ? 1 : 0;
      s.open += (target - s.open) * (s.first ? 1 : Math.min(1, 4 * dt));
      shade.current.visible = s.open > 0.02;
      shade.current.scale.setScalar(Math.max(0.001, s.open));
    }
    s.first = false;
  });

  return (
    <group ref={group}>
      <primitive object={body} />
      {tagMaterial ? (
        <sprite
          ref={tag}
          material={tagMaterial}
          position={[0, tagY, 0]}
          scale={[tagHeight * tagScale * tagAspect, tagHeight * tagScale, 1]}
          renderOrder={10}
        />
      ) : null}
      <sprite
        ref={bubbleSprite}
        material={bubbleMaterial}
        center={[0.5, 0]}
        renderOrder={11}
        visible={false}
      />
      {umbrella ? <Umbrella color={color} ref={shade} /> : null}
    </group>
  );
}

function Umbrella({ color, ref }: { color: string; ref: React.Ref<THREE.Group> }) {
  const resources = useResources();
  const [canopy, stick] = useMemo(
    () => [
      resources.own(new THREE.ConeGeometry(0.3, 0.12, 10, 1, true)),
      resources.own(new THREE.CylinderGeometry(0.008, 0.008, 0.42, 6)),
    ],
    [resources],
  );
  const cloth = useMemo(
    () =>
      resources.cachedMaterial(
        `umbrella:${color}`,
        // Matte like every lit surface of the scene.
        () => new THREE.MeshLambertMaterial({ color, side: THREE.DoubleSide }),
      ),
    [resources, color],
  );
  return (
    <group ref={ref} position={[-0.12, 0.3, 0.02]} visible={false}>
      <mesh geometry={stick} material={resources.material('#5a5f75')} position={[0, 0.21, 0]} />
      <mesh geometry={canopy} material={cloth} position={[0, 0.46, 0]} castShadow />
    </group>
  );
}
