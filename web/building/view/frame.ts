// Frames drawn by our own code rather than the 3-D library's loops. The library's loop (and its
// `advance`) keeps the last root it drew and the last frame callback it ran in module variables,
// so a closed canvas (its renderer, residents, materials) stays reachable until another canvas
// draws through the library. Our canvases are created with frameloop "never" and drawn here.

import { useStore, type RootState } from '@react-three/fiber';
import { useLayoutEffect } from 'react';

/**
 * One frame: the clock jumps to `timestamp` (seconds), every frame callback runs with the step
 * since the last frame, then the scene is drawn, as the library's own frame does.
 */
export function renderFrame(state: RootState, timestamp: number) {
  const delta = timestamp - state.clock.elapsedTime;
  state.clock.oldTime = state.clock.elapsedTime;
  state.clock.elapsedTime = timestamp;
  for (const s of state.internal.subscribers) s.ref.current(s.store.getState(), delta);
  if (!state.internal.priority) state.gl.render(state.scene, state.camera);
  state.internal.frames = Math.max(0, state.internal.frames - 1);
}

/**
 * Draws on request, as the library's "demand" loop would: the store's `invalidate` (what
 * components and changed props call) and every change of the store (a resize) ask for one frame
 * at the next animation frame; a frame callback asking again gets another. The step is the real
 * time since the last frame drawn.
 */
export function DemandLoop() {
  const store = useStore();
  useLayoutEffect(() => {
    let id = 0;
    let last: number | null = null;
    let elapsed = 0;
    const tick = (now: number) => {
      id = 0;
      elapsed += last === null ? 0 : (now - last) / 1000;
      last = now;
      renderFrame(store.getState(), elapsed);
    };
    const request = () => {
      if (!id) id = requestAnimationFrame(tick);
    };
    const own = store.getState().invalidate;
    store.setState({ invalidate: request });
    const unsubscribe = store.subscribe(request);
    request();
    return () => {
      unsubscribe();
      cancelAnimationFrame(id);
      store.setState({ invalidate: own });
    };
  }, [store]);
  return null;
}

/** What the renderer sorts its opaque list by. */
interface Drawn {
  groupOrder: number;
  renderOrder: number;
  z: number;
  id: number;
}

/**
 * The opaque draw order: a backdrop's order first, then nearest first. The renderer's own order
 * groups things by material before depth, so in a software renderer far walls and floors were
 * lit pixel by pixel and then covered; drawn nearest first, the depth test rejects covered
 * pixels before they are lit.
 */
export function nearestFirst(a: Drawn, b: Drawn): number {
  return a.groupOrder - b.groupOrder || a.renderOrder - b.renderOrder || a.z - b.z || a.id - b.id;
}
