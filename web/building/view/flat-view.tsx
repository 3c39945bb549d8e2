// The inside of one floor: its room shells (floors, walls, skirting), furniture, wall decor and
// signs, the television, the residents with their props, and when interactive a hover frame and
// a hit box over the flat. The shells are a pure list of boxes (`roomShellBoxes`) drawn as one
// merged mesh per colour; everything that moves reads the scene clock in its frame callback.

import { useFrame } from '@react-three/fiber';
import { useMemo, useRef } from 'react';
import * as THREE from 'three';
import { flagAt, type Story } from '../planner/story';
import type { Decor, Flat, FlatLayout, Room } from '../staging/types';
import { BoxBatch, type Box } from './boxes';
import { Character } from './character';
import { useClock, useLang, useWallTime, useWeather } from './context';
import { boardView, pictureView, plate, tvPage, windowView } from './labels';
import { FurniturePiece, MovingBox } from './models';
import { HitBox } from './hit';
import { useResources } from './resources';

const wallHeight = 1.55;
const innerWall = '#f5f1ea';
const skirting = '#ffffff';

function backWallZ(layout: FlatLayout, room: Room): number {
  return layout.plan === 'office' ? (room.z0 ?? -layout.depth / 2) : -layout.depth / 2;
}

/** The boxes of a flat's room shells, in the flat's own frame. */
export function roomShellBoxes(layout: FlatLayout): Box[] {
  const out: Box[] = [];
  const { depth } = layout;
  if (layout.plan === 'office') {
    const width = layout.width;
    out.push({ size: [width, 0.04, 1.0], at: [width / 2, -0.02, 0.1], color: '#ece4d6' });
    out.push({
      size: [Math.max(0, width - 0.4), 0.006, 0.36],
      at: [width / 2, 0.003, layout.lane ?? 0.1],
      color: '#d9cdf0',
    });
    const frontEnd = Math.max(0, ...layout.rooms.filter((r) => r.row === 'front').map((r) => r.x1));
    if (frontEnd < width - 1e-6)
      out.push({
        size: [width - frontEnd, 0.04, 1.7],
        at: [(frontEnd + width) / 2, -0.02, 1.45],
        color: '#ece4d6',
      });
    for (const room of layout.rooms) {
      const w = room.x1 - room.x0;
      const cx = (room.x0 + room.x1) / 2;
      const z0 = room.z0 ?? -depth / 2;
      const z1 = room.z1 ?? depth / 2;
      out.push({ size: [w, 0.04, z1 - z0], at: [cx, -0.02, (z0 + z1) / 2], color: room.floor });
      if (room.row === 'front') {
        out.push({ size: [w, 0.2, 0.06], at: [cx, 0.1, z1 + 0.03], color: room.wall });
      } else {
        out.push({
          size: [w, wallHeight, 0.06],
          at: [cx, wallHeight / 2, z0 - 0.03],
          color: room.wall,
        });
        out.push({ size: [w, 0.06, 0.015], at: [cx, 0.03, z0 + 0.0075], color: skirting });
      }
    }
    for (const wall of layout.walls ?? []) {
      const back = wall.z1 <= -0.4 + 1e-6;
      const h = back ? wallHeight : 0.28;
      out.push({
        size: [wall.x1 - wall.x0, h, wall.z1 - wall.z0],
        at: [(wall.x0 + wall.x1) / 2, h / 2, (wall.z0 + wall.z1) / 2],
        color: innerWall,
      });
    }
    return out;
  }
  const [d0, d1] = layout.door;
  layout.rooms.forEach((room, i) => {
    const w = room.x1 - room.x0;
    const cx = (room.x0 + room.x1) / 2;
    out.push({ size: [w, 0.04, depth], at: [cx, -0.02, 0], color: room.floor });
    out.push({
      size: [w, wallHeight, 0.06],
      at: [cx, wallHeight / 2, -depth / 2 - 0.03],
      color: room.wall,
    });
    out.push({ size: [w, 0.06, 0.015], at: [cx, 0.03, -depth / 2 + 0.0075], color: skirting });
    if (i === 0) return;
    const back = d0 + depth / 2;
    if (back > 0)
      out.push({
        size: [0.06, wallHeight, back],
        at: [room.x0, wallHeight / 2, -depth / 2 + back / 2],
        color: innerWall,
      });
    const front = depth / 2 - d1;
    if (front > 0)
      out.push({
        size: [0.06, 0.28, front],
        at: [room.x0, 0.14, d1 + front / 2],
        color: innerWall,
      });
  });
  return out;
}

export interface FlatViewProps {
  flat: Flat;
  hovered?: boolean;
  interactive?: boolean;
  onHover?: (id: string | null) => void;
  onSelect?: (id: string) => void;
}

export function FlatView({
  flat,
  hovered = false,
  interactive = false,
  onHover,
  onSelect,
}: FlatViewProps) {
  const { layout } = flat;
  const shells = useMemo(() => roomShellBoxes(layout), [layout]);
  const narrator = flat.stories[flat.narrator];
  // The screen follows the story that switches it, which is not always the narrator's.
  const screenStory =
    narrator?.flags.has('tv') === true
      ? narrator
      : (Object.values(flat.stories).find((s) => s.flags.has('tv')) ?? narrator);
  const office = layout.plan === 'office';
  const lang = useLang();
  return (
    <group>
      <BoxBatch boxes={shells} backdrop />
      {layout.rooms.map((room) => (
        <RoomContents key={room.id} layout={layout} room={room} />
      ))}
      {layout.tv && screenStory ? (
        <Television at={layout.tv.at} size={layout.tv.size} story={screenStory} />
      ) : null}
      {flat.cast.map((member) => {
        const story = flat.stories[member.story];
        if (!story) return null;
        return (
          <Character
            key={member.id}
            id={member.id}
            model={member.model}
            story={story}
            label={member.tech}
            color={member.color}
            tagScale={office ? 1.5 : 1}
          />
        );
      })}
      {flat.visitors.map((visitor) => {
        const story = flat.stories[visitor.story];
        if (!story) return null;
        const title = visitor.title;
        return (
          <Character
            key={visitor.id}
            id={visitor.id}
            model={visitor.model}
            story={story}
            label={title ? `${title[lang]} ${visitor.tech}` : visitor.tech}
            color={visitor.color}
            hideFlag={`${visitor.id}:hidden`}
            tagScale={office ? 1.5 : 1}
          />
        );
      })}
      {narrator
        ? (['letter', 'box'] as const).map((prop) =>
            (narrator.props.get(prop)?.length ?? 0) > 0 ? (
              <MovingBox key={prop} id={prop} story={narrator} />
            ) : null,
          )
        : null}
      {interactive ? (
        <FlatHit flat={flat} hovered={hovered} onHover={onHover} onSelect={onSelect} />
      ) : null}
    </group>
  );
}

function RoomContents({ layout, room }: { layout: FlatLayout; room: Room }) {
  const lang = useLang();
  const back = backWallZ(layout, room);
  const front = room.row === 'front';
  const cx = (room.x0 + room.x1) / 2;
  return (
    <group>
      {room.furniture.map((item, k) => (
        <FurniturePiece
          key={k}
          model={item.model}
          at={item.at}
          rotY={item.rotY}
          scale={item.scale}
          tint={item.tint}
        />
      ))}
      {front ? null : room.decor.map((d, k) => <DecorPiece key={k} decor={d} z={back} />)}
      <RoomSign
        text={room.label[lang] ?? room.label.en}
        at={
          front
            ? [cx, 0.12, (room.z1 ?? layout.depth / 2) + 0.065]
            : [cx, wallHeight - 0.14, back + 0.012]
        }
        strings={!front}
      />
    </group>
  );
}

/** A framed flat thing on the back wall (or a clock). */
function DecorPiece({ decor, z }: { decor: Decor; z: number }) {
  if (decor.kind === 'clock') return <WallClock decor={decor} z={z} />;
  return <FramedPicture decor={decor} z={z} />;
}

function FramedPicture({ decor, z }: { decor: Decor; z: number }) {
  const resources = useResources();
  const weather = useWeather();
  const { kind, x, y, w, h } = decor;
  const frame = kind === 'window' ? 0.05 : 0.03;
  const frameColor = kind === 'window' ? '#ffffff' : kind === 'board' ? '#c9c2b8' : '#7b5a43';
  const key =
    kind === 'window'
      ? `window:${w}:${h}:${weather}`
      : kind === 'board'
        ? `board:${w}:${h}`
        : `picture:${w}:${h}:${decor.color ?? '#f2a65a'}`;
  const texture = resources.texture(
    key,
    () =>
      (kind === 'window'
        ? windowView(w, h, weather)
        : kind === 'board'
          ? boardView(w, h)
          : pictureView(w, h, decor.color ?? '#f2a65a')
      ).texture,
  );
  const material = resources.cachedMaterial(
    `pic:${texture.uuid}`,
    () => new THREE.MeshBasicMaterial({ map: texture }),
  );
  const plane = useMemo(() => resources.own(new THREE.PlaneGeometry(1, 1)), [resources]);
  const boxes = useMemo(() => {
    const b: Box[] = [
      {
        size: [w + 2 * frame, frame, 0.03],
        at: [x, y + h / 2 + frame / 2, z + 0.015],
        color: frameColor,
      },
      {
        size: [w + 2 * frame, frame, 0.03],
        at: [x, y - h / 2 - frame / 2, z + 0.015],
        color: frameColor,
      },
      { size: [frame, h, 0.03], at: [x - w / 2 - frame / 2, y, z + 0.015], color: frameColor },
      { size: [frame, h, 0.03], at: [x + w / 2 + frame / 2, y, z + 0.015], color: frameColor },
    ];
    if (kind === 'window') {
      b.push({ size: [0.025, h, 0.02], at: [x, y, z + 0.012], color: '#ffffff' });
      b.push({
        size: [w + 0.16, 0.03, 0.07],
        at: [x, y - h / 2 - frame, z + 0.035],
        color: '#ffffff',
      });
      b.push({
        size: [w * 0.22, h + 0.1, 0.025],
        at: [x - w / 2 - frame + w * 0.06, y + 0.02, z + 0.05],
        color: '#f6b6a8',
      });
      b.push({
        size: [w * 0.22, h + 0.1, 0.025],
        at: [x + w / 2 + frame - w * 0.06, y + 0.02, z + 0.05],
        color: '#f6b6a8',
      });
    }
    return b;
  }, [kind, x, y, w, h, z, frame, frameColor]);
  return (
    <group>
      <mesh geometry={plane} material={material} position={[x, y, z + 0.006]} scale={[w, h, 1]} />
      <BoxBatch boxes={boxes} cast={false} />
    </group>
  );
}

function WallClock({ decor, z }: { decor: Decor; z: number }) {
  const resources = useResources();
  const now = useWallTime();
  const r = Math.min(decor.w, decor.h) / 2;
  const [rim, face, tick, hand] = useMemo(
    () => [
      resources.own(new THREE.CylinderGeometry(r, r, 0.03, 28)),
      resources.own(new THREE.CylinderGeometry(r * 0.84, r * 0.84, 0.032, 28)),
      resources.own(new THREE.BoxGeometry(r * 0.08, r * 0.2, 0.01)),
      resources.own(new THREE.BoxGeometry(1, 1, 0.01)),
    ],
    [resources, r],
  );
  const minute = useRef<THREE.Mesh>(null);
  const hour = useRef<THREE.Mesh>(null);
  useFrame(() => {
    const d = now();
    const m = d.getMinutes() + d.getSeconds() / 60;
    if (minute.current) minute.current.rotation.z = (-m / 60) * 2 * Math.PI;
    if (hour.current)
      hour.current.rotation.z = (-((d.getHours() % 12) + d.getMinutes() / 60) / 12) * 2 * Math.PI;
  });
  const ink = resources.material('#33374d');
  return (
    <group position={[decor.x, decor.y, z + 0.016]}>
      <mesh
        geometry={rim}
        material={resources.material(decor.color ?? '#e2554f')}
        rotation-x={Math.PI / 2}
      />
      <mesh geometry={face} material={resources.material('#ffffff')} rotation-x={Math.PI / 2} />
      {[0, 1, 2, 3].map((k) => (
        <mesh
          key={k}
          geometry={tick}
          material={ink}
          position={[
            0.68 * r * Math.sin((k * Math.PI) / 2),
            0.68 * r * Math.cos((k * Math.PI) / 2),
            0.02,
          ]}
          rotation-z={(-k * Math.PI) / 2}
        />
      ))}
      <group ref={minute} position={[0, 0, 0.024]}>
        <mesh
          geometry={hand}
          material={ink}
          position={[0, r * 0.3, 0]}
          scale={[r * 0.07, r * 0.65, 1]}
        />
      </group>
      <group ref={hour} position={[0, 0, 0.028]}>
        <mesh
          geometry={hand}
          material={ink}
          position={[0, r * 0.2, 0]}
          scale={[r * 0.09, r * 0.45, 1]}
        />
      </group>
    </group>
  );
}

/** A wooden room sign, hung by two strings or standing low on a front wall. */
function RoomSign({
  text,
  at,
  strings,
}: {
  text: string;
  at: [number, number, number];
  strings: boolean;
}) {
  const resources = useResources();
  const texture = resources.texture(
    `sign:${text}`,
    () =>
      plate(text, {
        bg: '#a77b5a',
        inner: '#c8986f',
        fg: '#fff8ec',
        weight: 800,
        height: 96,
        radius: 18,
      }).texture,
  );
  const img = texture.image as HTMLCanvasElement;
  const h = 0.13;
  const w = (h * img.width) / img.height;
  const material = resources.cachedMaterial(
    `signm:${texture.uuid}`,
    () => new THREE.MeshBasicMaterial({ map: texture, transparent: true }),
  );
  const plane = useMemo(() => resources.own(new THREE.PlaneGeometry(1, 1)), [resources]);
  const string = useMemo(
    () => resources.own(new THREE.CylinderGeometry(0.003, 0.003, 0.12, 4)),
    [resources],
  );
  return (
    <group position={at}>
      <mesh geometry={plane} material={material} scale={[w, h, 1]} position={[0, 0, 0.004]} />
      {strings
        ? [-1, 1].map((s) => (
            <mesh
              key={s}
              geometry={string}
              material={resources.material('#7b5a43')}
              position={[s * w * 0.35, h / 2 + 0.06, 0.002]}
              rotation-z={s * 0.35}
            />
          ))
        : null}
    </group>
  );
}

/** The television: a dark screen with a page that lights up while the story's "tv" flag is on. */
function Television({
  at,
  size,
  story,
}: {
  at: readonly [number, number, number];
  size: readonly [number, number];
  story: Story;
}) {
  const resources = useResources();
  const clock = useClock();
  const plane = useMemo(() => resources.own(new THREE.PlaneGeometry(1, 1)), [resources]);
  const page = resources.texture('tv-page', () => tvPage().texture);
  const screen = useMemo(
    () => new THREE.MeshBasicMaterial({ map: page, transparent: true, opacity: 0 }),
    [page],
  );
  useMemo(() => resources.own(screen), [resources, screen]);
  useFrame((_, dt) => {
    const t = clock.current;
    const target = flagAt(story, 'tv', t)
      ? 0.93 + 0.04 * Math.sin(11 * t) + 0.03 * Math.sin(3.7 * t)
      : 0;
    const k = clock.paused ? 1 : Math.min(1, 6 * dt);
    screen.opacity += (target - screen.opacity) * k;
    screen.visible = screen.opacity > 0.01;
  });
  return (
    <group position={at as [number, number, number]}>
      <mesh
        geometry={plane}
        material={resources.material('#1d2033', true)}
        scale={[size[0], size[1], 1]}
      />
      <mesh
        geometry={plane}
        material={screen}
        scale={[size[0] * 0.96, size[1] * 0.94, 1]}
        position={[0, 0, 0.002]}
      />
    </group>
  );
}

/** The hover frame around the flat's front and the invisible box that takes the pointer. */
function FlatHit({
  flat,
  hovered,
  onHover,
  onSelect,
}: {
  flat: Flat;
  hovered: boolean;
  onHover?: (id: string | null) => void;
  onSelect?: (id: string) => void;
}) {
  const { width, depth, height } = flat.layout;
  const frame = useMemo<Box[]>(() => {
    const z = depth / 2 + 0.02;
    const t = 0.035;
    return [
      { size: [width + 2 * t, t, t], at: [width / 2, height + t / 2, z], color: '#ffffff' },
      { size: [width + 2 * t, t, t], at: [width / 2, -t / 2, z], color: '#ffffff' },
      { size: [t, height, t], at: [-t / 2, height / 2, z], color: '#ffffff' },
      { size: [t, height, t], at: [width + t / 2, height / 2, z], color: '#ffffff' },
    ];
  }, [width, depth, height]);
  const resources = useResources();
  const box = useMemo(
    () => resources.own(new THREE.BoxGeometry(width, height, depth)),
    [resources, width, height, depth],
  );
  return (
    <group>
      {hovered ? <BoxBatch boxes={frame} cast={false} unlit /> : null}
      <HitBox
        id={flat.id}
        geometry={box}
        position={[width / 2, height / 2, 0]}
        onHover={onHover}
        onSelect={onSelect}
      />
    </group>
  );
}
