// The requirement views in the browser, on the map lab's requirements page (the features tab
// that will hold them is built elsewhere): open a requirement from the trace view, switch its
// diagrams, move a box in organize mode, reload and find it where it was left. Photographed in
// both languages into e2e/output/requirements-*.png.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { build } from 'vite';
import labConfig, { mapLabOut } from '../lab/map/vite.config';
import { expect, outputDir, test, type Host } from './fixtures';

test.describe.configure({ mode: 'serial' });
test.use({ viewport: { width: 1280, height: 1000 } });

test.beforeAll(async () => {
  test.setTimeout(120_000);
  await build({ ...labConfig, configFile: false });
});

async function openLab(page: Page, host: Host, lang: 'pt' | 'en') {
  await page.route(`${host.origin}/map-lab/**`, (route) => {
    const path = new URL(route.request().url()).pathname.slice('/map-lab/'.length);
    return route.fulfill({ path: join(mapLabOut, path) });
  });
  await page.goto(host.url);
  await page.goto(`${host.origin}/map-lab/requirements.html?lang=${lang}`);
}

const words = {
  pt: {
    activity: 'Atividade',
    usecase: 'Caso de uso',
    organize: '✋ Organizar',
    done: '✓ Concluir',
    gotIt: 'Entendi',
    expanded: 'Caso de uso expandido',
  },
  en: {
    activity: 'Activity',
    usecase: 'Use case',
    organize: '✋ Organize',
    done: '✓ Done',
    gotIt: 'Got it',
    expanded: 'Expanded use case',
  },
};

for (const lang of ['pt', 'en'] as const) {
  test(`a requirement's diagrams switch, rearrange and keep it over a reload (${lang})`, async ({
    page,
    host,
  }) => {
    const w = words[lang];
    await openLab(page, host, lang);
    await page
      .locator(
        '[data-trace="uncertain"] button, [data-trace="linked"] button, [data-trace="missing"] button',
      )
      .first()
      .click();
    const card = page.locator('.bc-req-card');
    await expect(card.getByRole('heading', { name: 'Fazer pedido' })).toBeVisible();
    await page.screenshot({
      path: join(outputDir, `requirements-sequence-${lang}.png`),
      fullPage: true,
    });

    await card.getByRole('tab', { name: w.usecase, exact: true }).click();
    await card.getByRole('button', { name: w.gotIt }).click();
    await expect(card.locator('svg [data-node="name"]')).toBeVisible();
    await page.screenshot({
      path: join(outputDir, `requirements-usecase-${lang}.png`),
      fullPage: true,
    });
    await card.getByRole('tab', { name: w.expanded }).click();
    await expect(card.locator('[data-expanded]')).toBeVisible();

    await card.getByRole('tab', { name: w.activity }).click();
    await card.getByRole('button', { name: w.organize }).click();
    const node = card.locator('[data-node="m0"] rect');
    const before = Number(await node.getAttribute('x'));
    const at = (await node.boundingBox())!;
    await page.mouse.move(at.x + 30, at.y + 20);
    await page.mouse.down();
    await page.mouse.move(at.x + 130, at.y + 20, { steps: 8 });
    await page.mouse.up();
    await card.getByRole('button', { name: w.done }).click();
    const after = Number(await node.getAttribute('x'));
    expect(after).toBeGreaterThan(before);
    expect((after - before) % 10).toBe(0);
    await page.screenshot({
      path: join(outputDir, `requirements-activity-${lang}.png`),
      fullPage: true,
    });

    await page.reload();
    await page.locator('[data-trace] button').first().click();
    await expect(page.getByRole('tab', { selected: true })).toHaveText(w.activity);
    await expect(page.locator('[data-node="m0"] rect')).toHaveAttribute('x', String(after));
    // The guide, once dismissed, stays closed.
    await expect(page.getByRole('button', { name: w.gotIt })).toHaveCount(0);
  });
}
