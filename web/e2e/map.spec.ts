// The map tab in the browser: the example project's map is drawn, pans with a drag (whose
// closing click selects nothing), zooms with the wheel without scrolling the page, lights the
// neighbours of the box under the pointer, and opens the side panel. Photographed in both
// languages into e2e/output/map-*.png.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, outputDir, test } from './fixtures';

const words = {
  pt: {
    example: 'Ver um exemplo',
    tab: 'Mapa',
    board: 'Mapa da arquitetura',
    close: 'Fechar detalhes',
  },
  en: { example: 'See an example', tab: 'Map', board: 'Architecture map', close: 'Close details' },
};

test.beforeEach(async ({ context }) => {
  await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
});

const transform = (page: Page) =>
  page.locator('.bc-map-board .bc-board-layer').getAttribute('style');

for (const lang of ['pt', 'en'] as const) {
  test(`the example's map pans, zooms, lights neighbours and opens a part (${lang})`, async ({
    desktopPage: page,
    consoleErrors,
  }) => {
    const w = words[lang];
    await page.setViewportSize({ width: 1440, height: 900 });
    await page
      .locator('.bc-lang-wide')
      .getByRole('button', { name: lang.toUpperCase(), exact: true })
      .click();
    await page.getByRole('button', { name: w.example }).click();
    await page.getByRole('tab', { name: w.tab }).click();
    const board = page.getByRole('group', { name: w.board });
    await expect(board).toBeVisible();
    const boxes = page.locator('.bc-map-board [data-box]:not([data-box^="ext:"])');
    await expect(boxes.first()).toBeVisible();
    await page.screenshot({ path: join(outputDir, `map-${lang}.png`) });

    // The wheel zooms the board and the page stays where it is.
    const before = await board.getAttribute('data-scale');
    const scroll = await page.evaluate(() => document.scrollingElement?.scrollTop ?? 0);
    const frame = (await board.boundingBox())!;
    await page.mouse.move(frame.x + frame.width / 2, frame.y + frame.height / 2);
    await page.mouse.wheel(0, -300);
    await expect(board).not.toHaveAttribute('data-scale', before!);
    expect(await page.evaluate(() => document.scrollingElement?.scrollTop ?? 0)).toBe(scroll);

    // A drag that starts on a box moves the chart and does not select the box.
    const first = (await boxes.first().boundingBox())!;
    const moved = await transform(page);
    await page.mouse.move(first.x + 20, first.y + 20);
    await page.mouse.down();
    await page.mouse.move(first.x + 80, first.y + 60, { steps: 6 });
    await page.mouse.up();
    await expect.poll(() => transform(page)).not.toBe(moved);
    await expect(page.locator('.bc-map-panel')).toHaveCount(0);

    // Pointing at a box lights its neighbourhood; something else is dimmed.
    await page
      .getByRole('button', { name: lang === 'pt' ? 'Ajustar' : 'Fit', exact: true })
      .click();
    const box = boxes.first();
    await box.hover();
    await expect(page.locator('.bc-map-board [data-box][opacity="0.25"]').first()).toBeAttached();

    // A click opens the panel; Escape closes it.
    await box.click();
    const panel = page.locator('.bc-map-panel');
    await expect(panel).toBeVisible();
    await page.mouse.move(5, 5);
    await page.screenshot({ path: join(outputDir, `map-panel-${lang}.png`) });
    await page.keyboard.press('Escape');
    await expect(panel).toHaveCount(0);
    expect(consoleErrors).toEqual([]);
  });
}
