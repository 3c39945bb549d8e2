// The building draws on demand: counted by the frames the page clears on its canvas, a view in
// which nothing moves (a floor of the example project with reduced motion, so the scene clock
// starts paused) stops drawing once its camera has settled, and starts again when the scene
// plays. Each frame of the software-drawn building holds the page up, so this is what leaves
// the page free while a user reads a paused scene.
import type { Page } from '@playwright/test';
import { expect as baseExpect, test } from './fixtures';

const expect = baseExpect.configure({ timeout: 30_000 });

test.use({ reducedMotion: 'reduce' });

test.beforeEach(async ({ context }) => {
  await context.addInitScript(() => {
    localStorage.setItem('tour-visto', '1');
    // One frame of a canvas clears its own drawing buffer once (the shadow maps clear theirs).
    const counted = window as unknown as { drawnFrames: number };
    counted.drawnFrames = 0;
    for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
      const clear = proto.clear;
      proto.clear = function (this: WebGLRenderingContext, mask: number) {
        if (mask & this.COLOR_BUFFER_BIT && this.getParameter(this.FRAMEBUFFER_BINDING) === null)
          counted.drawnFrames++;
        clear.call(this, mask);
      };
    }
  });
});

const drawnFrames = (page: Page) =>
  page.evaluate(() => (window as unknown as { drawnFrames: number }).drawnFrames);

/** The frames drawn over `ms` of the page's time. */
async function framesOver(page: Page, ms: number): Promise<number> {
  const before = await drawnFrames(page);
  await page.evaluate((ms) => new Promise((ok) => setTimeout(ok, ms)), ms);
  return (await drawnFrames(page)) - before;
}

test('a paused building stops drawing once settled, and draws again when it plays', async ({
  desktopPage: page,
}) => {
  test.setTimeout(180_000);
  await page.locator('.bc-lang-wide').getByRole('button', { name: 'EN', exact: true }).click();
  await page.getByRole('button', { name: 'See an example' }).click();
  const player = page.locator('.bc-player');
  await player.locator('.bc-player-floor').last().click();
  await expect(player).toHaveAttribute('data-view', 'inside');
  await expect(player).toHaveAttribute('data-paused', '1');
  await expect.poll(() => drawnFrames(page)).toBeGreaterThan(0);
  // The floor's models arrive after it is entered, and their arrival is a change too.
  await page.waitForLoadState('networkidle');

  // Settled: three seconds without a frame come (the easing after the last change takes a few;
  // a view that drew all the time would never give them).
  await expect.poll(() => framesOver(page, 3000), { timeout: 90_000 }).toBe(0);

  // Playing, the residents walk and frames come again.
  await page.keyboard.press('k');
  await expect(player).toHaveAttribute('data-paused', '0');
  await expect.poll(() => framesOver(page, 1000)).toBeGreaterThan(1);
});
