import type { Page } from '@playwright/test';
import { expect, outputDir, test } from './fixtures';

const fake = () => process.env.BRINDLECOTE_FAKE_GITHUB ?? '';

/** Sends the page's requests to the real API origin on to the fake service. */
async function routeApiToFake(page: Page) {
  await page.route(/^https:\/\/api\.github\.com\//, async (route) => {
    const request = route.request();
    const url = new URL(request.url());
    const answer = await fetch(fake() + url.pathname + url.search, {
      method: request.method(),
      headers: request.headers(),
      body:
        request.method() === 'GET' || request.method() === 'OPTIONS'
          ? undefined
          : request.postData(),
    });
    await route.fulfill({
      status: answer.status,
      headers: Object.fromEntries(answer.headers),
      body: Buffer.from(await answer.arrayBuffer()),
    });
  });
}

test('signs in through the device flow, lists repositories, opens one and signs out', async ({
  desktopPage: page,
  host,
}) => {
  test.setTimeout(90_000);
  await fetch(`${fake()}/__fake/reset`, { method: 'POST' });
  await fetch(`${fake()}/__fake/device`, {
    method: 'POST',
    body: JSON.stringify({ sequence: ['authorization_pending', 'token'] }),
  });
  await routeApiToFake(page);
  await page.goto(`${host.origin}/studio`);

  // The first-start tour is a modal dialog over the page: close it first.
  await expect(page.getByRole('dialog')).toBeVisible({ timeout: 15_000 });
  await page.keyboard.press('Escape');
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await page.screenshot({ path: `${outputDir}/github-sign-in-en.png`, fullPage: true });
  await page.getByRole('button', { name: 'PT' }).last().click();
  await page.screenshot({ path: `${outputDir}/github-sign-in-pt.png`, fullPage: true });
  await page.getByRole('button', { name: 'Entrar com o GitHub', exact: true }).click();
  await expect(page.getByText('WDJB-MJHT')).toBeVisible();
  await expect(page.locator('[data-scope-notice]')).toBeVisible();
  await page.screenshot({ path: `${outputDir}/github-device-pt.png` });
  const opened = (await host.opened()).length;
  await page.getByRole('button', { name: 'Copiar o código e abrir o GitHub' }).click();
  // The fake answers an http address on another port: the page opens the configured device page.
  await expect
    .poll(async () => (await host.opened()).slice(opened))
    .toEqual(['https://github.com/login/device']);

  await expect(page.locator('[data-repositories-screen]')).toBeVisible({ timeout: 20_000 });
  await expect(page.locator('[data-github-user="octo-dev"]')).toBeVisible();
  await page.screenshot({ path: `${outputDir}/github-repositories-pt.png` });

  const posts = (await (await fetch(`${fake()}/__fake/requests`)).json()) as {
    path: string;
    body: string;
  }[];
  expect(posts.find((r) => r.path === '/login/device/code')?.body).toBe(
    'client_id=brindlecote-test-client&scope=repo',
  );

  await page.locator('.bc-repo-row').filter({ hasText: 'A small shop' }).click();
  await expect(page).toHaveURL(/\/studio\/o\/r$/);
  await expect(page.locator('[data-project-view]')).toBeVisible({ timeout: 30_000 });
  await page.getByRole('button', { name: 'Ler o repositório', exact: true }).click();
  await expect(page.locator('[data-reading]')).toHaveCount(0, { timeout: 30_000 });
  await page.waitForTimeout(1500);
  await page.screenshot({ path: `${outputDir}/github-project-pt.png` });
  await page.getByRole('button', { name: 'EN', exact: true }).last().click();
  await page.screenshot({ path: `${outputDir}/github-project-en.png` });

  await page.getByRole('button', { name: 'Sign out' }).click();
  await expect(
    page.getByRole('button', { name: 'Sign in with GitHub', exact: true }),
  ).toBeVisible();
});
