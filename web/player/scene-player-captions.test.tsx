// @vitest-environment jsdom
// What the page says while the show goes from one scene to the next. The building is a stand-in
// (jsdom has no WebGL) that does what the real one does each frame: it starts its clock again
// with the frame that first draws a new floor, advances it, and tells the caption watcher's
// changes about the floor it drew. The test steps that clock by hand across a scene change and
// keeps every caption the page showed, as a user reading along would see them.
import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { watchCaption, type CaptionReport } from '../building/planner/sampling';
import { stageFlow } from '../building/staging/stage';
import type { SceneClock } from '../building/view/context';
import type { BuildingSceneProps } from '../building/view/scene';
import { chatter } from './__fixtures__/scenes';
import { renderPlayer } from './__fixtures__/player';
import { narratorStory, sceneSteps } from './timeline';

const building = vi.hoisted(() => ({ props: null as BuildingSceneProps | null }));
vi.mock('../building/view/scene', () => ({
  BuildingScene: (props: BuildingSceneProps) => {
    building.props = props;
    return <div />;
  },
}));
vi.mock('../building/view/models', () => ({
  preloadModels: () => {},
  characterUrl: (id: string) => id,
  furnitureUrl: (id: string) => id,
}));

const flows = [chatter('first', 3), chatter('second', 4)];
const flats = flows.map((f) => stageFlow(f, 'en'));
const firstSteps = sceneSteps(flats[0]!);
const secondSteps = sceneSteps(flats[1]!);

/** The stand-in building's own state between frames. */
let clock: SceneClock;
let restartSeen: unknown;
let lastReport: CaptionReport<unknown> | null;

/** One frame of the building, as drawn with the props it was last rendered with. */
function frame(dt: number) {
  const p = building.props!;
  if (p.clock) p.clock.current = clock;
  if (p.restart !== restartSeen) {
    restartSeen = p.restart;
    if (p.restart != null) clock.current = 0;
  }
  clock.paused = Boolean(p.paused);
  clock.rate = p.rate ?? 1;
  if (!clock.paused) clock.current += dt * clock.rate;
  const view = p.view;
  const flat = view.mode === 'inside' ? flats.find((f) => f.id === view.id) : undefined;
  const story = flat ? narratorStory(flat) : null;
  const report = watchCaption(lastReport, flat?.id ?? null, story, clock.current);
  if (!report) return;
  lastReport = report;
  p.onCaption?.(report.caption, report.index, report.count, report.scene);
}

const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
let savedAct: boolean | undefined;
beforeEach(() => {
  savedAct = actEnvironment.IS_REACT_ACT_ENVIRONMENT;
  actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
  clock = { current: 0, paused: false, rate: 1 };
  restartSeen = undefined;
  lastReport = null;
});
afterEach(() => {
  cleanup();
  actEnvironment.IS_REACT_ACT_ENVIRONMENT = savedAct;
});

/** Every (scene, step, caption) the page showed, in order, without repeats. */
function watchPage(player: HTMLElement) {
  const seen: string[] = [];
  const note = () => {
    const caption = player.querySelector('.bc-step-text, .bc-present-caption');
    const words = (caption?.textContent ?? '').replace(/^[^\p{L}\p{N}]+/u, ''); // icon dropped
    const entry = `${player.dataset.scene}|${player.dataset.step}|${words}`;
    if (seen.at(-1) !== entry) seen.push(entry);
  };
  const observer = new MutationObserver(note);
  observer.observe(player, {
    attributes: true,
    childList: true,
    subtree: true,
    characterData: true,
  });
  note();
  return { seen, stop: () => observer.disconnect() };
}

const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Steps the building's clock by `dt` until `done` holds (at most `limit` frames). */
async function play(dt: number, done: () => boolean, limit = 2000) {
  for (let k = 0; k < limit && !done(); k++) {
    frame(dt);
    await pause();
  }
  expect(done()).toBe(true);
}

describe('the caption at a scene change', () => {
  it.each([
    {
      name: 'the next scene by key, from the last step of the one before',
      presenting: false,
      change: () => fireEvent.keyDown(window, { key: 'PageDown' }),
    },
    {
      name: 'the show moving on by itself after the last step',
      presenting: true,
      change: () => {},
    },
  ])('is the new scene’s first step from its first frame: $name', async (c) => {
    const player = renderPlayer(flows, flats);
    if (c.presenting) {
      fireEvent.click(screen.getAllByRole('button', { name: /Present/ })[0]!);
      await waitFor(() => expect(player.classList).toContain('bc-player-presenting'));
      fireEvent.keyDown(window, { key: ' ' }); // play now, not after the opening pause
    }
    const last = firstSteps.length - 1;
    await play(0.1, () => player.dataset.step === String(last));
    const page = watchPage(player);
    c.change();
    // Across the change and well into the new scene's opening pause.
    await play(0.05, () => player.dataset.scene === flats[1]!.id);
    for (let k = 0; k < 8; k++) {
      frame(0.05);
      await pause();
    }
    page.stop();
    expect(clock.current).toBeLessThan(secondSteps[0]!.start);
    const firstOfSecond = `${flats[1]!.id}|0|${secondSteps[0]!.caption.en}`;
    const lastOfFirst = `${flats[0]!.id}|${last}|${firstSteps[last]!.caption.en}`;
    const shown = page.seen.filter((e) => e !== lastOfFirst);
    // Nothing else showed after the first scene's last step: not its first step again under
    // the veil, not the new scene's own last step, not an old caption under the new title.
    expect(new Set(shown.filter((e) => e.startsWith(`${flats[1]!.id}|`)))).toEqual(
      new Set([firstOfSecond]),
    );
  });
});

describe('a show through a scene of one caption', () => {
  // Such a scene never reports a caption change as its story loops, so the player watches its
  // clock to move on.
  const oneFlows = [chatter('single', 1), chatter('after', 3)];
  const oneFlats = oneFlows.map((f) => stageFlow(f, 'en'));

  it('moves on once the scene has played through, and not before', async () => {
    const player = renderPlayer(oneFlows, oneFlats);
    fireEvent.click(screen.getAllByRole('button', { name: /Present/ })[0]!);
    await waitFor(() => expect(player.classList).toContain('bc-player-presenting'));
    fireEvent.keyDown(window, { key: ' ' });
    await play(0.1, () => player.dataset.scene === oneFlats[0]!.id && clock.current > 0);
    // While its story still plays, the watch leaves the scene alone.
    const duration = narratorStory(oneFlats[0]!)?.duration ?? 0;
    await play(0.1, () => clock.current >= duration / 2);
    await new Promise((resolve) => setTimeout(resolve, 450));
    expect(player.dataset.scene).toBe(oneFlats[0]!.id);
    // Played through: the next scene.
    await play(0.1, () => player.dataset.scene === oneFlats[1]!.id);
  });
});
