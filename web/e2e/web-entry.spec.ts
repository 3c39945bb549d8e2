// The web entry in an ordinary browser: the built page served by `vite preview`, with the web
// deployment's "/api/building" answered from fixtures. The landing page, an account's building
// with its flats, paging between buildings, the demo building, every error's text and the way
// into the studio, photographed in Portuguese and English into e2e/output/web-*.png.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect as baseExpect, outputDir, test } from './fixtures';
import { startWebEntry, type WebEntryServer } from './web-entry-server';

test.describe.configure({ mode: 'serial' });
// Software WebGL draws the street slowly; the checks are on the page around it.
test.setTimeout(180_000);
// The page answers slowly while the street draws in software: a click can take seconds.
const expect = baseExpect.configure({ timeout: 45_000 });

let server: WebEntryServer;

test.beforeAll(async () => {
  server = await startWebEntry();
});

test.afterAll(async () => {
  await server.close();
});

/**
 * Opens the page at `path` in `lang`. Without `street`, the browser offers no WebGL, so the 3-D
 * street fails to start and the page must stand without it (and the test runs fast).
 */
async function open(page: Page, path: string, lang: 'pt' | 'en', street = false): Promise<void> {
  await page.addInitScript(
    ({ l, street }) => {
      localStorage.setItem('lang', l);
      localStorage.setItem('langHintSeen', '1');
      if (street) return;
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (
        this: HTMLCanvasElement,
        kind: string,
        ...rest: unknown[]
      ) {
        if (kind.startsWith('webgl')) return null;
        return (original as (...a: unknown[]) => unknown).call(this, kind, ...rest);
      } as typeof original;
    },
    { l: lang, street },
  );
  await page.goto(server.origin + path);
  await expect(page.locator('[data-app="web"]')).toBeVisible();
}

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `web-${name}.png`) });

test('the landing page takes a pasted profile address to that login’s building', async ({
  page,
  consoleErrors,
}) => {
  for (const lang of ['pt', 'en'] as const) {
    await open(page, '/', lang, true);
    const title = lang === 'pt' ? 'Seu GitHub vira um predinho' : 'Your GitHub, as a tiny building';
    await expect(page.getByRole('heading', { name: title })).toBeVisible();
    await expect(page).toHaveTitle('Brindlecote');
    await shot(page, `landing-${lang}`);
  }
  const field = page.getByRole('textbox', { name: 'GitHub username' });
  await field.fill('  https://github.com/Octo/shop-api?tab=readme#top ');
  await page.getByRole('button', { name: 'Build it' }).click();
  await expect(page).toHaveURL(`${server.origin}/Octo`);
  await expect(page).toHaveTitle('@Octo · Brindlecote');
  await expect(page.getByRole('heading', { name: '@octo' })).toBeVisible();
  expect(consoleErrors.filter((e) => !e.includes('404'))).toEqual([]);
});

test('an account’s building lists its flats, and a flat shows who lives there', async ({
  page,
}) => {
  await open(page, '/octo', 'pt', true);
  const panel = page.locator('.bc-web-panel');
  await expect(panel.getByText('Prédio 1 de 3')).toBeVisible();
  await expect(panel.getByText('20 apartamentos')).toBeVisible();
  await expect(panel.getByRole('button', { name: /shop-api/ })).toContainText('Docker');
  await expect(panel.getByRole('button', { name: /dotfiles/ })).toContainText(
    'sem código · ninguém ainda',
  );
  await shot(page, 'building-pt');

  await panel.getByRole('button', { name: /shop-api/ }).click();
  await expect(panel.getByRole('heading', { name: 'shop-api' })).toBeVisible();
  await expect(panel.getByText('2 PRs abertos')).toBeVisible();
  await expect(panel.getByText('conflito no merge')).toBeVisible();
  await expect(panel.getByText('testes falhando')).toBeVisible();
  await expect(panel.getByText('JWT · Segurança')).toBeVisible();
  await expect(panel.getByRole('link', { name: 'Ver no GitHub ↗' })).toHaveAttribute(
    'href',
    'https://github.com/octo/shop-api',
  );
  await expect(page.getByRole('img', { name: 'Passos do ciclo, que se repete' })).toBeVisible();
  await shot(page, 'inside-pt');
  await page.keyboard.press('Escape');
  await expect(panel.getByText('Prédio 1 de 3')).toBeVisible();

  await panel.getByRole('button', { name: /queue-runner/ }).click();
  await panel.getByRole('link', { name: 'Abrir no estúdio →' }).click();
  await expect(page).toHaveURL(`${server.origin}/studio/octo/queue-runner`);
});

test('the next building is fetched once however often it is pressed, and counted right', async ({
  page,
}) => {
  await open(page, '/octo', 'en');
  const panel = page.locator('.bc-web-panel');
  const next = panel.getByRole('button', { name: /Visit the next building/ });
  await expect(next).toBeVisible();
  const before = server.asked.length;
  await next.dblclick();
  await expect(panel.getByText('Building 2 of 3')).toBeVisible();
  expect(server.asked.slice(before)).toEqual(['/api/building?user=octo&after=p2']);
  await expect(panel.getByRole('button', { name: /lib-6/ })).toBeVisible();
  await shot(page, 'building-2-en');
  await panel.getByRole('button', { name: 'Previous building' }).click();
  await expect(panel.getByText('Building 1 of 3')).toBeVisible();

  // Later pages of three: never "Building 3 of 2".
  await open(page, '/odd', 'en');
  await expect(panel.getByText('Building 1 of 2')).toBeVisible();
  await panel.getByRole('button', { name: /Visit the next building/ }).click();
  await expect(panel.getByText('Building 2 of 3')).toBeVisible();
  await panel.getByRole('button', { name: /Visit the next building/ }).click();
  await expect(panel.getByText('Building 3 of 3')).toBeVisible();
  await expect(panel.getByRole('button', { name: /Visit the next building/ })).toHaveCount(0);

  // A further page that fails keeps the building and offers to try again.
  await open(page, '/stuck', 'en');
  await panel.getByRole('button', { name: /Visit the next building/ }).click();
  await expect(panel.getByRole('button', { name: /Couldn't get there, try again/ })).toBeVisible();
  await expect(panel.getByRole('button', { name: /shop-api/ })).toBeVisible();
});

test('the demo building is the maker’s, with its note and no way into the studio', async ({
  page,
}) => {
  await open(page, '/demo', 'en');
  const panel = page.locator('.bc-web-panel');
  await expect(panel.getByText('Demo: stacks and statuses typed in by hand.')).toBeVisible();
  await expect(panel.getByRole('listitem')).toHaveCount(7);
  await panel.getByRole('button', { name: /lunch-orders/ }).click();
  await expect(panel.getByText('tests failing')).toBeVisible();
  await expect(panel.getByRole('link', { name: /Open in the studio/ })).toHaveCount(0);
  await shot(page, 'demo-inside-en');
});

test('every failure of the building server has its own text and a form to try again', async ({
  page,
}) => {
  const cases: [string, 'pt' | 'en', string][] = [
    ['ghost', 'en', 'No one called @ghost on GitHub.'],
    ['empty', 'pt', '@empty ainda não tem repositórios públicos: terreno vazio.'],
    ['busy', 'en', 'GitHub asked us to slow down. Try again in a minute.'],
    ['down', 'pt', 'Não deu para falar com o GitHub agora.'],
    ['-bad-', 'en', "That doesn't look like a GitHub username."],
    ['garbage', 'en', "Couldn't reach GitHub right now."],
    ['strange', 'pt', 'Não deu para falar com o GitHub agora.'],
  ];
  for (const [login, lang, text] of cases) {
    await open(page, `/${login}`, lang);
    await expect(page.getByRole('alert')).toHaveText(text);
    await expect(page.locator('.bc-web-status form')).toBeVisible();
  }
  await shot(page, 'error-pt');
  await open(page, '/slow', 'en');
  await expect(page.getByRole('status')).toHaveText("Building @slow's place…");
  await shot(page, 'loading-en');
  await expect(page.locator('.bc-web-panel').getByText('@slow')).toBeVisible();
});

test('the studio opens over the building and its town button comes back', async ({ page }) => {
  await open(page, '/octo', 'en');
  await expect(page.locator('.bc-web-panel').getByText('Building 1 of 3')).toBeVisible();
  await page
    .getByRole('button', { name: /Studio/ })
    .first()
    .click();
  await expect(page).toHaveURL(`${server.origin}/studio`);
  await expect(page.locator('[data-studio]')).toBeVisible({ timeout: 30_000 });
  await expect(page.locator('.bc-web-town')).toHaveAttribute('aria-hidden', 'true');
  await shot(page, 'studio-en');
  await page
    .locator('[data-studio]')
    .getByRole('button', { name: /Building/ })
    .click();
  await expect(page).toHaveURL(`${server.origin}/octo`);
  await expect(page.locator('.bc-web-panel').getByText('Building 1 of 3')).toBeVisible();

  // Straight onto a repository's studio page: no building underneath; town goes to "/".
  await open(page, '/studio/octo/shop-api', 'pt');
  await expect(page.locator('[data-studio]')).toBeVisible({ timeout: 30_000 });
  await expect(page.locator('.bc-web-town')).toHaveCount(0);
  await page
    .locator('[data-studio]')
    .getByRole('button', { name: /Prédio/ })
    .click();
  await expect(page).toHaveURL(`${server.origin}/`);
});
