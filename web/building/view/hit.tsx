// The invisible box over a floor's front (outside) or a flat (inside) that takes the pointer:
// hovering shows the pointer cursor and reports the id, leaving reports null, and a click selects
// the id without reaching what lies behind.

import type { ThreeEvent } from '@react-three/fiber';
import * as THREE from 'three';
import { useResources } from './resources';

export interface HitBoxProps {
  id: string;
  geometry: THREE.BufferGeometry;
  position: [number, number, number];
  onHover?: (id: string | null) => void;
  onSelect?: (id: string) => void;
}

export function HitBox({ id, geometry, position, onHover, onSelect }: HitBoxProps) {
  const resources = useResources();
  const hidden = resources.cachedMaterial(
    'hit',
    () => new THREE.MeshBasicMaterial({ visible: false }),
  );
  return (
    <mesh
      geometry={geometry}
      material={hidden}
      position={position}
      onPointerOver={(e: ThreeEvent<PointerEvent>) => {
        e.stopPropagation();
        document.body.style.cursor = 'pointer';
        onHover?.(id);
      }}
      onPointerOut={() => {
        document.body.style.cursor = '';
        onHover?.(null);
      }}
      onClick={(e: ThreeEvent<MouseEvent>) => {
        e.stopPropagation();
        onSelect?.(id);
      }}
    />
  );
}
