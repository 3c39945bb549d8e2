// The scene player as the player's own tests show it: the given scenes, placeholder texts, and
// the first scene entered.
import { render } from '@testing-library/react';
import type { Flow } from '../../analysis/scene';
import type { Flat } from '../../building/staging/types';
import { ScenePlayer } from '../scene-player';

const text = { en: 'x', pt: 'x' };

/** Renders the player inside the first of `flats` and answers its root element. */
export function renderPlayer(flows: Flow[], flats: Flat[]): HTMLElement {
  const { container } = render(
    <ScenePlayer
      flows={flows}
      flats={flats}
      owner="me"
      lang="en"
      sceneOf={() => text}
      listTitle={text}
      empty={text}
      startAt={flats[0]!.id}
    />,
  );
  return container.querySelector<HTMLElement>('.bc-player')!;
}
