// The scene player in the browser, on the example project: stepping through scenes with the
// keyboard and the step control (which keys win while a dialog is open, what "next" does at the
// last step of the last scene, the rate list's ends), and presenting to the end of the show. The
// 3-D building is drawn by a software renderer here, so the test keeps to one language and
// reads the player's state from its data attributes rather than from pictures.
import type { Page } from '@playwright/test';
import { join } from 'node:path';
import { expect as baseExpect, outputDir, test } from './fixtures';

// Every frame of the software-drawn building holds the page up, so the player's changes show late.
const expect = baseExpect.configure({ timeout: 20_000 });

test.beforeEach(async ({ context }) => {
  await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
});

async function openExample(page: Page) {
  const group = page.locator('.bc-lang-wide');
  await group.getByRole('button', { name: 'EN', exact: true }).click();
  await page.getByRole('button', { name: 'See an example' }).click();
  const player = page.locator('.bc-player');
  await expect(player).toBeVisible();
  return player;
}

test('keys and the step control move through steps and scenes, and the show ends', async ({
  desktopPage: page,
}) => {
  test.setTimeout(480_000);
  const player = await openExample(page);
  const floors = player.locator('.bc-player-floor');
  const count = await floors.count();
  expect(count).toBeGreaterThan(2);
  // The list runs from the top floor down: its last row is the first scene.
  await floors.last().click();
  await expect(player).toHaveAttribute('data-view', 'inside');
  const first = await player.getAttribute('data-scene');
  await expect(player).not.toHaveAttribute('data-steps', '0');
  const steps = Number(await player.getAttribute('data-steps'));

  // End goes to the last step; the next step after it is the next scene.
  await page.keyboard.press('End');
  await expect(player.locator('.bc-player-toast')).toHaveText('Last step');
  await expect(player).toHaveAttribute('data-step', String(steps - 1));
  await page.keyboard.press('ArrowRight');
  await expect(player).not.toHaveAttribute('data-scene', first!);
  // Previous scene, then "previous" at step 0 of the first scene stays there.
  await page.keyboard.press('PageUp');
  await expect(player).toHaveAttribute('data-scene', first!);
  await page.keyboard.press('Home');
  await expect(player).toHaveAttribute('data-step', '0');
  await page.keyboard.press('ArrowLeft');
  await expect(player).toHaveAttribute('data-scene', first!);

  // The step control's dots jump to their step.
  await player.getByRole('button', { name: 'Step 3', exact: true }).click();
  await expect(player).toHaveAttribute('data-step', '2');

  // Faster stops at 2x; the speed button then wraps round to 0.5x.
  for (let k = 0; k < 4; k++) await page.keyboard.press('+');
  await expect(player).toHaveAttribute('data-rate', '2');
  await player.locator('.bc-tool-speed').click();
  await expect(player).toHaveAttribute('data-rate', '0.5');

  // While the shortcuts show, only Escape and "?" are taken.
  await page.keyboard.press('?');
  const dialog = page.getByRole('dialog', { name: '⌨ Keyboard shortcuts' });
  await expect(dialog).toBeVisible();
  await page.keyboard.press('PageDown');
  await expect(player).toHaveAttribute('data-scene', first!);
  await page.keyboard.press('Escape');
  await expect(dialog).toBeHidden();

  // Not presenting, "next" at the last step of the last scene only says so.
  // Each press waits for its scene: a scene change takes a moment to show.
  for (let k = 1; k < count; k++) {
    const before = await player.getAttribute('data-scene');
    await page.keyboard.press('PageDown');
    await expect(player).not.toHaveAttribute('data-scene', before!);
  }
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowRight');
  await expect(player.locator('.bc-player-toast')).toHaveText('This is the last scene');

  // Presenting, it ends the show; Escape there goes back to the building.
  await player.locator('.bc-player-present').click();
  await page.getByRole('button', { name: 'Start', exact: true }).click();
  await expect(player).toHaveClass(/bc-player-presenting/);
  await page.keyboard.press('End');
  await page.keyboard.press('ArrowRight');
  await expect(page.getByRole('dialog', { name: 'End of the presentation' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(player).not.toHaveClass(/bc-player-presenting/);
  await expect(player).toHaveAttribute('data-view', 'building');
});

test('inside a scene, a click on the room stays and a click beside it goes back', async ({
  desktopPage: page,
}) => {
  test.setTimeout(300_000);
  const player = await openExample(page);
  await player.locator('.bc-player-floor').last().click();
  await expect(player).toHaveAttribute('data-view', 'inside');
  const canvas = player.locator('canvas');
  await expect(canvas).toBeVisible();
  const box = (await canvas.boundingBox())!;
  // The middle of the view is the room; its top corner is the sky beside it.
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );
  await page.screenshot({ path: join(outputDir, 'player-inside-click.png') });
  await expect(player).toHaveAttribute('data-view', 'inside');
  await page.mouse.click(box.x + 8, box.y + 8);
  await expect(player).toHaveAttribute('data-view', 'building');
});
