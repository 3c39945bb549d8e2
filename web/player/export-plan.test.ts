import { describe, expect, it } from 'vitest';
import { stageFlow } from '../building/staging/stage';
import type { DeckScene } from '../exports/deck';
import { chatter, orders } from './__fixtures__/scenes';
import {
  deckInput,
  extensionOf,
  progressAt,
  savedToast,
  sceneOverlay,
  shortRefusal,
  showRefusal,
  videoFrames,
} from './export-plan';
import { exportAnswers, playerTexts } from './texts';
import { frameCount, sceneDuration } from './timeline';

const flat = stageFlow(orders, 'en');
const other = stageFlow(chatter('second', 3), 'en');

describe('whether an export starts', () => {
  it.each([
    // scenes, a title, busy, answer
    [2, true, false, null],
    [0, true, false, exportAnswers.noScenes],
    [2, false, false, exportAnswers.noScenes],
    [0, true, true, exportAnswers.noScenes],
    [2, true, true, exportAnswers.busy],
  ])('the video or deck of %s scenes (title %s, busy %s): %s', (n, info, busy, answer) => {
    expect(showRefusal(n, info, busy)).toBe(answer);
  });

  it.each([
    // asker waiting, busy, scene found, answer
    [true, false, true, null],
    [false, true, false, exportAnswers.cancelled],
    [true, true, false, exportAnswers.busy],
    [true, false, false, exportAnswers.noScene],
  ])('a short video (waiting %s, busy %s, found %s): %s', (active, busy, found, answer) => {
    expect(shortRefusal(active, busy, found)).toBe(answer);
  });
});

describe('a recording', () => {
  it('records every scene for its own story at the rate, and counts them all', () => {
    const { counts, total } = videoFrames([flat, other], 2);
    expect(counts).toEqual([
      frameCount(sceneDuration(flat), 2),
      frameCount(sceneDuration(other), 2),
    ]);
    expect(total).toBe(counts[0]! + counts[1]!);
    expect(videoFrames([], 1)).toEqual({ counts: [], total: 0 });
  });

  it.each([
    [15, 60, 0.25],
    [16, 60, null],
    [60, 60, 1],
    [1, 60, null],
  ])('after frame %s of %s reports %s', (done, total, progress) => {
    expect(progressAt(done, total)).toBe(progress);
  });

  it.each([
    ['video/webm', 'mp4', 'mp4'],
    ['video/webm', undefined, 'webm'],
    ['video/mp4', '', 'mp4'],
    ['', undefined, 'mp4'],
  ])('a %j file from a recorder of %j is .%s', (type, ext, out) => {
    expect(extensionOf(type, ext)).toBe(out);
  });

  it.each([
    ['saved', 'Video saved', 'Video saved'],
    ['cancelled', 'Video saved', playerTexts.cancelled.en],
    ['failed', 'Video saved', null],
  ] as const)('a save %s tells %j', (outcome, saved, toast) => {
    expect(savedToast(outcome, saved, 'en')).toBe(toast);
  });
});

describe('a frame’s overlay', () => {
  const caption = { pt: 'Paga', en: 'Pays', icon: '💳' };
  it.each([
    ['pt', caption, orders.title.pt, 'Paga', '💳'],
    ['en', caption, orders.title.en, 'Pays', '💳'],
    ['en', null, orders.title.en, null, ''],
  ] as const)('in %s with caption %j', (lang, shown, title, text, icon) => {
    expect(sceneOverlay({ pt: 'Cena 1', en: 'Scene 1' }, flat, orders, shown, lang)).toEqual({
      kicker: `${lang === 'pt' ? 'Cena 1' : 'Scene 1'} · ${flat.language.name}`,
      title,
      caption: text,
      icon,
    });
  });

  it('names a scene without its flow by the flat', () => {
    expect(sceneOverlay({ pt: 'x', en: 'x' }, flat, undefined, null, 'en').title).toBe(flat.repo);
  });
});

describe('the deck’s input', () => {
  const requirementFlow = { ...chatter('requirement:r1', 2), id: 'requirement:r1' };
  const slide = { title: 'R1' } as DeckScene;
  const info = { title: 'Shop', summary: 'S', subtitle: 'Sub' };

  it('makes one scene a flow, with its picture, steps and cast', () => {
    const input = deckInput('en', info, [flat], [orders], ['data:x']);
    expect(input.scenes.map((s) => [s.title, s.image, s.steps.length])).toEqual([
      [orders.title.en, 'data:x', orders.steps.length],
    ]);
    expect(input.scenes[0]!.cast.map((c) => c.name)).toEqual(
      flat.cast.map((m) => orders.actors.find((a) => a.id === m.id)?.name.en ?? m.id),
    );
  });

  it.each([
    ['with requirement slides, drops the requirement flows for them', [slide], 'R1'],
    ['without them, keeps the requirement flows as scenes', undefined, requirementFlow.title.en],
  ])('%s', (_, requirements, second) => {
    const flats = [flat, stageFlow(requirementFlow, 'en')];
    const input = deckInput('en', { ...info, requirements }, flats, [orders, requirementFlow], []);
    expect(input.scenes.map((s) => s.title)).toEqual([orders.title.en, second]);
  });
});
