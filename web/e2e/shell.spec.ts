// The desktop shell in the browser, against the real dispatcher: languages, the shell bar and
// its dialogs, the help center, the tour, the release notes, the privacy page and the crash card.
// Every screen is photographed in both languages into e2e/output/shell-*.png.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, outputDir, test } from './fixtures';

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `shell-${name}.png`) });

const words = {
  pt: {
    html: 'pt-BR',
    help: 'Ajuda',
    tour: 'Como usar',
    skip: 'Pular',
    next: 'Próximo',
    start: 'Começar',
    account: 'Minha conta',
    news: 'Novidades',
    ai: 'Integrar com IA',
    company: 'Empresa',
    close: 'Fechar',
    search: 'Buscar na ajuda',
    privacy: 'Privacidade',
    crash: 'Algo deu errado no app',
    notNow: 'Agora não',
  },
  en: {
    html: 'en',
    help: 'Help',
    tour: 'How to use',
    skip: 'Skip',
    next: 'Next',
    start: 'Start',
    account: 'My account',
    news: 'What’s new',
    ai: 'Integrate with AI',
    company: 'Company',
    close: 'Close',
    search: 'Search help',
    privacy: 'Privacy',
    crash: 'Something went wrong in the app',
    notNow: 'Not now',
  },
} as const;

for (const lang of ['pt', 'en'] as const) {
  const w = words[lang];

  test.describe(`in ${lang}`, () => {
    test.use({ locale: lang === 'pt' ? 'pt-BR' : 'en-US' });

    test('boots in the browser language and runs the tour once', async ({ desktopPage: page }) => {
      await expect(page.locator('html')).toHaveAttribute('lang', w.html);
      const tour = page.getByRole('dialog', { name: w.tour });
      await expect(tour).toBeVisible();
      await expect(page.getByRole('button', { name: w.next })).toBeFocused();
      await shot(page, `tour-${lang}`);
      for (let i = 0; i < 4; i++) await page.getByRole('button', { name: w.next }).click();
      await expect(page.locator('#tour-title')).toBeVisible();
      await shot(page, `tour-last-${lang}`);
      await page.getByRole('button', { name: w.start }).click();
      await expect(tour).toBeHidden();
      await shot(page, `studio-${lang}`);
      await page.reload();
      await expect(page.getByRole('button', { name: w.account })).toBeVisible();
      await expect(page.getByRole('dialog')).toHaveCount(0);
    });

    test('after an update the release notes open by themselves over the tour', async ({
      context,
      host,
      page,
    }) => {
      await context.addInitScript(() => {
        if (!sessionStorage.getItem('started')) {
          sessionStorage.setItem('started', '1');
          localStorage.setItem('novidades-versao-vista', '0.4.1');
        }
      });
      await page.goto(host.url);
      const notes = page.getByRole('dialog', { name: w.news });
      await expect(notes).toBeVisible();
      await expect(notes.getByText(lang === 'pt' ? 'Novo' : 'New', { exact: true })).toBeVisible();
      await expect(page.getByRole('dialog')).toHaveCount(1); // the tour stepped aside
      await page.keyboard.press('Escape');
      await expect(notes).toBeHidden();
      // not marked seen: the tour comes back at the next start, the notes do not
      await page.reload();
      await expect(page.getByRole('dialog', { name: w.tour })).toBeVisible();
      await expect(page.getByRole('dialog')).toHaveCount(1);
    });

    test('a narrow window shows dialogs as a sheet along the bottom', async ({
      desktopPage: page,
    }) => {
      await page.setViewportSize({ width: 420, height: 760 });
      const tour = page.getByRole('dialog', { name: w.tour });
      await expect(tour).toBeVisible();
      // once it has risen into place: full width, resting on the bottom edge
      await expect.poll(async () => (await tour.boundingBox())?.width).toBe(420);
      const box = await tour.boundingBox();
      expect(Math.round((box?.y ?? 0) + (box?.height ?? 0))).toBe(760);
      await shot(page, `sheet-${lang}`);
    });

    test('the company trouble screen, and leaving returns to personal use', async ({
      context,
      host,
      page,
    }) => {
      await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
      // The first company load is held a moment (the loading screen), then fails.
      let calls = 0;
      let release = () => {};
      const held = new Promise<void>((ok) => (release = ok));
      await page.route('**/ipc/empresa_eu', async (route) => {
        calls += 1;
        if (calls > 1) return route.continue();
        await held;
        return route.fulfill({
          status: 400,
          contentType: 'application/json',
          body: '{"codigo":"sem-conexao"}',
        });
      });
      await page.goto(host.url);
      await expect(page.locator('[aria-busy="true"]')).toBeVisible();
      await shot(page, `loading-${lang}`);
      release();
      const title =
        lang === 'pt' ? 'Não deu para conferir a empresa' : "Couldn't check the company";
      await expect(page.getByRole('heading', { name: title })).toBeVisible();
      await shot(page, `company-trouble-${lang}`);
      const before = await host.commands();
      await page
        .getByRole('button', {
          name:
            lang === 'pt'
              ? 'Sair da empresa neste computador'
              : 'Leave the company on this computer',
        })
        .click();
      await expect(page.getByRole('button', { name: w.account })).toBeVisible();
      expect((await host.commands()).slice(before.length)).toContain('empresa_sair');
    });

    test.describe('after the tour', () => {
      test.beforeEach(async ({ context }) => {
        await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
      });

      test('the help opens on a help button’s topic and its search folds accents', async ({
        desktopPage: page,
      }) => {
        // The studio's start screen: the folder picker's help button.
        const helpButton = page.locator('.bc-help-button').first();
        await helpButton.click();
        const dialog = page.getByRole('dialog', { name: w.help });
        await expect(dialog).toBeVisible();
        await expect(page.locator('#help-topic-title')).toHaveText(
          lang === 'pt' ? 'Abrir uma pasta do computador' : 'Open a folder on this computer',
        );
        await expect(page.locator('#help-search')).toBeFocused();
        await shot(page, `help-topic-${lang}`);
        await page.locator('#help-search').fill('video');
        const list = dialog.getByRole('navigation', { name: w.help }).getByRole('button');
        await expect(list).toHaveText(
          lang === 'pt'
            ? [
                'Salvar apresentação, slides e vídeo',
                'Funcionalidades: chamada, link, vídeo curto e carrossel',
              ]
            : [
                'Save a presentation, slides and video',
                'Features: call to action, link, short video and carousel',
              ],
        );
        await shot(page, `help-search-${lang}`);
        await page.keyboard.press('Escape');
        await expect(dialog).toBeHidden();
        await expect(helpButton).toBeFocused();
      });

      test('a dialog keeps the focus inside and returns it to its opener on Escape', async ({
        desktopPage: page,
      }) => {
        const opener = page.getByRole('button', { name: w.help, exact: true });
        await opener.click();
        const dialog = page.getByRole('dialog', { name: w.help });
        await expect(dialog).toBeVisible();
        // a modal dialog: the page behind it is inert
        expect(await dialog.evaluate((d) => d.matches(':modal'))).toBe(true);
        for (let i = 0; i < 30; i++) await page.keyboard.press('Tab');
        expect(await dialog.evaluate((d) => d.contains(document.activeElement))).toBe(true);
        await page.keyboard.press('Escape');
        await expect(dialog).toBeHidden();
        await expect(opener).toBeFocused();
      });

      test('a backdrop click closes a dialog, a drag that ends there does not', async ({
        desktopPage: page,
      }) => {
        await page.getByRole('button', { name: w.help, exact: true }).click();
        const dialog = page.getByRole('dialog', { name: w.help });
        await expect(dialog).toBeVisible();
        const field = await page.locator('#help-search').boundingBox();
        if (!field) throw new Error('no search field');
        await page.mouse.move(field.x + 10, field.y + 10);
        await page.mouse.down();
        await page.mouse.move(5, 5);
        await page.mouse.up();
        await expect(dialog).toBeVisible();
        await page.mouse.click(5, 5);
        await expect(dialog).toBeHidden();
      });

      test('the bar’s menu, release notes and other dialogs', async ({ desktopPage: page }) => {
        const menu = page.getByRole('button', { name: w.account });
        await menu.click();
        await expect(page.getByRole('menuitem')).toHaveText([w.news, w.tour]);
        await expect(page.getByRole('menuitem').first()).toBeFocused();
        await shot(page, `menu-${lang}`);
        // Its button closes it again, and opens it once more.
        await menu.click();
        await expect(page.getByRole('menu')).toHaveCount(0);
        await expect(menu).toHaveAttribute('aria-expanded', 'false');
        await expect(menu).toBeFocused();
        await menu.click();
        await expect(page.getByRole('menuitem').first()).toBeFocused();
        await page.getByRole('menuitem', { name: w.news }).click();
        const notes = page.getByRole('dialog', { name: w.news });
        await expect(notes).toBeVisible();
        await expect(notes.locator('time')).toHaveText(
          lang === 'pt' ? '10 de novembro de 2026' : 'November 10, 2026',
        );
        await shot(page, `notes-${lang}`);
        await notes.getByRole('button', { name: '0.1.5' }).click();
        await expect(notes.locator('.bc-notes-card')).toHaveCount(4);
        await shot(page, `notes-old-${lang}`);
        await page.getByRole('button', { name: w.close }).click();
        await expect(notes).toBeHidden();
        await expect(menu).toBeFocused();

        await page.getByTitle(w.ai).click();
        await expect(page.getByRole('dialog', { name: w.ai })).toBeVisible();
        await shot(page, `ai-${lang}`);
        await page.keyboard.press('Escape');
        await page.getByRole('button', { name: w.company, exact: true }).click();
        await expect(page.getByRole('dialog', { name: w.company })).toBeVisible();
        await shot(page, `company-${lang}`);
      });

      test('the privacy page', async ({ desktopPage: page, host }) => {
        await page.goto(`${host.origin}/privacidade`);
        await expect(page.getByRole('heading', { name: w.privacy, level: 1 })).toBeVisible();
        // no shell bar, no company gate on this route
        await expect(page.getByRole('button', { name: w.account })).toHaveCount(0);
        await shot(page, `privacy-${lang}`);
        await page
          .getByRole('button', { name: /Voltar ao Brindlecote|Back to Brindlecote/ })
          .click();
        await expect(page).toHaveURL(`${host.origin}/studio`);
        await expect(page.getByRole('button', { name: w.account })).toBeVisible();
      });

      test('a thrown error shows the crash card, once per distinct error', async ({
        desktopPage: page,
      }) => {
        const card = page.getByRole('alertdialog', { name: w.crash });
        await page.evaluate(() => {
          setTimeout(() => {
            throw new Error('cannot read /home/ana/segredo/notas.txt\nsecond line');
          });
        });
        await expect(card).toBeVisible();
        await expect(card.locator('code')).toHaveText('Error: cannot read <caminho>');
        await shot(page, `crash-${lang}`);
        await card.getByRole('button', { name: w.notNow }).click();
        await expect(card).toBeHidden();
        // the same error again, and an ignored one: no card
        await page.evaluate(() => {
          setTimeout(() => {
            throw new Error('cannot read /home/ana/segredo/notas.txt');
          });
          void Promise.reject(new DOMException('gone', 'AbortError'));
        });
        await page.waitForTimeout(300);
        await expect(card).toBeHidden();
        await page.evaluate(() => void Promise.reject(new TypeError('another failure')));
        await expect(card.locator('code')).toHaveText('TypeError: another failure');
      });
    });
  });
}

test('the language switch reaches the back end and is kept', async ({
  desktopPage: page,
  host,
}) => {
  await page.evaluate(() => localStorage.setItem('tour-visto', '1'));
  await page.goto(`${host.origin}/privacy`);
  const before = await host.commands();
  const target = (await page.locator('html').getAttribute('lang')) === 'en' ? 'PT' : 'EN';
  await page.getByRole('group', { name: 'Language' }).getByRole('button', { name: target }).click();
  await expect(page.locator('html')).toHaveAttribute('lang', target === 'PT' ? 'pt-BR' : 'en');
  await expect
    .poll(async () => (await host.commands()).slice(before.length))
    .toContain('app_idioma');
  await page.reload();
  await expect(page.locator('html')).toHaveAttribute('lang', target === 'PT' ? 'pt-BR' : 'en');
  await expect(page.getByRole('button', { name: target })).toHaveAttribute('aria-pressed', 'true');
});
