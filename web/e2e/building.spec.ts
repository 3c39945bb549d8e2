// The 3-D building in Chromium's software WebGL, against the models the test host serves: each
// floor plan and each weather driven by hand to a fixed time and photographed into
// e2e/output/building-*.png, one picture compared with its stored reference, and the same scene
// at the same time drawing the same picture twice.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { build } from 'vite';
import labConfig, { labOut } from '../lab/building/vite.config';
import { expect, outputDir, test, type Host } from './fixtures';

test.describe.configure({ mode: 'serial' });
test.setTimeout(180_000);
// Software WebGL is slow: a small canvas and few frames (steps of 0.1 s).
test.use({ viewport: { width: 800, height: 512 } });

test.beforeAll(async () => {
  test.setTimeout(180_000);
  await build({ ...labConfig, configFile: false });
});

async function openLab(page: Page, host: Host, query: string): Promise<void> {
  await page.route(`${host.origin}/lab/**`, (route) => {
    const path = new URL(route.request().url()).pathname.slice('/lab/'.length) || 'index.html';
    return route.fulfill({ path: join(labOut, path) });
  });
  // The first address carries the run's token; the cookie it sets lets the lab load the models.
  await page.goto(host.url);
  await page.goto(`${host.origin}/lab/index.html?${query}`);
  await expect(page.locator('body')).toHaveAttribute('data-ready', '1', { timeout: 150_000 });
}

const cases = [
  { name: 'strip-sun', query: 'view=strip&weather=sun&t=3.5' },
  { name: 'office-night-pt', query: 'view=office&weather=night&t=3&lang=pt' },
  { name: 'outside-sun', query: 'view=outside&weather=sun&t=1.5', reference: true },
  { name: 'outside-clouds', query: 'view=outside&weather=clouds&t=1.5' },
  { name: 'outside-rain', query: 'view=outside&weather=rain&t=1.5' },
  { name: 'outside-night', query: 'view=outside&weather=night&t=1.5' },
];

for (const c of cases) {
  test(`building ${c.name}`, async ({ page, host, consoleErrors }) => {
    await openLab(page, host, c.query);
    await page.screenshot({ path: join(outputDir, `building-${c.name}.png`) });
    // One picture is compared with the stored one, with room for small rasterising differences.
    if (c.reference)
      await expect(page).toHaveScreenshot(`building-${c.name}.png`, {
        maxDiffPixelRatio: 0.01,
        threshold: 0.2,
      });
    expect(consoleErrors.filter((e) => !e.includes('favicon'))).toEqual([]);
  });
}

test('the same scene advanced to the same time draws the same picture', async ({
  browser,
  host,
}) => {
  // The scene's own pixels, read back from the canvas: the page around it (the blurred skyline)
  // is composited by the browser, which may round a blur differently from one load to the next.
  const pictures: Buffer[] = [];
  for (let k = 0; k < 2; k++) {
    const page = await browser.newPage({ viewport: { width: 480, height: 320 } });
    await openLab(page, host, 'view=office&weather=rain&t=2&pixels=1');
    await page.screenshot({ path: join(outputDir, `building-same-${k}.png`) });
    pictures.push(Buffer.from(await page.evaluate(() => window.labPixels!()), 'base64'));
    await page.close();
  }
  const [a, b] = pictures as [Buffer, Buffer];
  expect(a.length).toBe(480 * 320 * 4);
  expect(b.length).toBe(a.length);
  // Software WebGL may round a handful of pixels by a level between runs on a busy machine; a
  // scene that moved (a resident, a drop of rain, the camera) changes far more, and by far more.
  let differing = 0;
  let largest = 0;
  for (let i = 0; i < a.length; i++) {
    const d = Math.abs(a[i]! - b[i]!);
    if (d > 0) differing++;
    largest = Math.max(largest, d);
  }
  expect(largest).toBeLessThanOrEqual(2);
  expect(differing).toBeLessThan(a.length / 1000);
});

test('the release notes show the release building, drawn and then still', async ({
  page,
  host,
  consoleErrors,
}) => {
  await page.addInitScript(() => localStorage.setItem('tour-visto', '1'));
  // The building's own files (its code chunk, the models) must all load.
  const failed: string[] = [];
  page.on('response', (r) => {
    if (r.status() >= 400 && !new URL(r.url()).pathname.startsWith('/ipc/')) failed.push(r.url());
  });
  await page.setViewportSize({ width: 1280, height: 820 });
  await page.goto(host.url);
  await expect(page.locator('[data-app="desktop"]')).toBeVisible();
  await page.getByRole('button', { name: /^(My account|Minha conta)$/ }).click();
  await page.getByRole('menuitem', { name: /^(What’s new|Novidades)$/ }).click();
  const notes = page.getByRole('dialog', { name: /^(What’s new|Novidades)$/ });
  const building = notes.getByRole('img', {
    name: /^(One floor for each release|Um andar para cada versão)$/,
  });
  await expect(building.locator('canvas')).toBeVisible({ timeout: 60_000 });
  // The building stands still once its first three seconds have played.
  await page.waitForTimeout(5000);
  await page.screenshot({ path: join(outputDir, 'building-release-notes.png') });
  await expect(
    building.getByText(/Every release adds a floor. Choose below|Cada versão é um novo andar/),
  ).toHaveCount(0);
  expect(failed).toEqual([]);
  // Command refusals of the shell's own start-up show as failed loads; nothing else may complain.
  expect(consoleErrors.filter((e) => !e.startsWith('Failed to load resource'))).toEqual([]);
});
