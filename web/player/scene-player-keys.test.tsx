// @vitest-environment jsdom
// The player's keys against the state the page shows. The building is a stand-in (jsdom has no
// WebGL); what matters is that a key pressed as soon as a scene change is on the page acts on
// the scene the page shows, not on the one before it. The key is pressed from a mutation
// observer, which runs right after React writes the new scene to the page and before anything
// React runs later, as a user's key can when a slow frame of the building delays the rest.
import { cleanup, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stageFlow } from '../building/staging/stage';
import { chatter, orders } from './__fixtures__/scenes';
import { renderPlayer } from './__fixtures__/player';

vi.mock('../building/view/scene', () => ({ BuildingScene: () => <div /> }));
vi.mock('../building/view/models', () => ({
  preloadModels: () => {},
  characterUrl: (id: string) => id,
  furnitureUrl: (id: string) => id,
}));

const flows = [orders, chatter('second', 3), chatter('third', 3)];
const flats = flows.map((f) => stageFlow(f, 'en'));

const actEnvironment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
let saved: boolean | undefined;
beforeEach(() => {
  // The updates must reach the page the way a browser sees them, not flushed together by act.
  saved = actEnvironment.IS_REACT_ACT_ENVIRONMENT;
  actEnvironment.IS_REACT_ACT_ENVIRONMENT = false;
});
afterEach(() => {
  cleanup();
  actEnvironment.IS_REACT_ACT_ENVIRONMENT = saved;
});

function press(key: string) {
  window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
}

describe('keys pressed right after a scene change', () => {
  it.each([
    { name: 'PageUp goes back from the second scene', key: 'PageUp', back: 0 },
    { name: 'PageDown goes on from the second scene', key: 'PageDown', back: 2 },
  ])('$name', async ({ key, back }) => {
    const player = renderPlayer(flows, flats);
    expect(player.dataset.scene).toBe(flats[0]!.id);
    let pressed = false;
    const observer = new MutationObserver(() => {
      if (pressed || player.dataset.scene !== flats[1]!.id) return;
      pressed = true;
      press(key);
    });
    observer.observe(player, { attributes: true, attributeFilter: ['data-scene'] });
    press('PageDown');
    await waitFor(() => expect(pressed).toBe(true));
    await waitFor(() => expect(player.dataset.scene).toBe(flats[back]!.id));
    observer.disconnect();
  });
});
