// Company presentations in the studio, against real company servers: this computer (the worker's
// host) turns its server on, a colleague's computer (a second test host, another process with
// its own data folder) joins it with an invitation, and both publish the same project. The
// card, the publish dialog and the conflict are photographed into e2e/output/company-studio-*.png.
// One spec file per language, for the reason company-dialog.ts gives.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { callCommand, expect, outputDir, startHost, test } from './fixtures';

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `company-studio-${name}.png`) });

const words = {
  pt: {
    skip: 'Pular',
    offer: 'Empresa',
    server: 'Fazer deste computador o servidor',
    list: 'Apresentações da Firma Teste',
    nothing: /^Nada publicado ainda\./,
    example: 'Ver um exemplo',
    save: 'Salvar apresentação',
    publishEntry: 'Publicar na empresa',
    publish: 'Publicar',
    anyway: 'Publicar mesmo assim',
    published: (n: number) => `Publicada como versão ${n}.`,
    version: (n: number, who: string) => `Versão ${n} · ${who} · `,
    open: 'Abrir',
    conflict: 'Bia publicou a versão 2 depois da que você abriu.',
    close: 'Fechar',
  },
  en: {
    skip: 'Skip',
    offer: 'Company',
    server: 'Make this computer the server',
    list: "Firma Teste's presentations",
    nothing: /^Nothing published yet\./,
    example: 'See an example',
    save: 'Save presentation',
    publishEntry: 'Publish to the company',
    publish: 'Publish',
    anyway: 'Publish anyway',
    published: (n: number) => `Published as version ${n}.`,
    version: (n: number, who: string) => `Version ${n} · ${who} · `,
    open: 'Open',
    conflict: 'Bia published version 2 after the one you opened.',
    close: 'Close',
  },
} as const;

const project = 'exemplo/mercado';

export function companyStudioSpec(lang: 'pt' | 'en') {
  const w = words[lang];
  test.use({ locale: lang === 'pt' ? 'pt-BR' : 'en-US', ownHost: `company-studio-${lang}` });
  // Two hosts, two company servers' worth of start-up and a project view, on a loaded two-core
  // machine; the page's own boot counts as well, so the time is set before it starts.
  test.describe.configure({ timeout: 180_000 });

  // The first-run tour has been seen: it would cover the studio.
  test.beforeEach(async ({ context }) => {
    await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
  });

  test(`in ${lang}: the company card, publishing, opening and a colleague's conflict`, async ({
    desktopPage: page,
    browser,
    consoleErrors,
  }) => {
    const slow = { timeout: 30_000 };

    // The first-run tour, when it shows, would cover the studio.
    const skip = page.getByRole('button', { name: w.skip });
    if (await skip.isVisible()) await skip.click();

    // No company yet: the card offers to host or join one.
    const offer = page.getByRole('region', { name: w.offer, exact: true });
    await expect(offer.getByRole('button', { name: w.server })).toBeVisible(slow);
    await shot(page, `offer-${lang}`);

    // This computer becomes the server; the shell learns of it from the company event.
    const port = 20000 + Math.floor(Math.random() * 20000);
    const on = await callCommand(page, 'empresa_servidor_ligar', {
      nomeEmpresa: 'Firma Teste',
      nomeAdmin: 'Ana',
      porta: port,
    });
    expect(on.ok, JSON.stringify(on.value)).toBe(true);
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('brindlecote:empresa')));
    const card = page.getByRole('region', { name: w.list });
    await expect(card.getByText(w.nothing)).toBeVisible(slow);

    // A colleague's computer joins with an invitation for a dev.
    const invite = await callCommand(page, 'empresa_convite_criar', { papeis: ['dev'] });
    expect(invite.ok).toBe(true);
    const colleague = await startHost();
    const biaPage = await browser.newPage();
    try {
      await biaPage.goto(colleague.host.url);
      await expect(biaPage.locator('[data-app="desktop"]')).toBeVisible(slow);
      const joined = await callCommand(biaPage, 'empresa_entrar', {
        endereco: `127.0.0.1:${port}`,
        codigo: (invite.value as { codigo: string }).codigo,
        nome: 'Bia',
      });
      expect(joined.ok, JSON.stringify(joined.value)).toBe(true);

      // Publish the example from the save menu: version 1. The project opens on the map tab,
      // which draws far less than the present tab's 3-D building.
      await onMapTab(page);
      await page.getByRole('button', { name: w.example }).click();
      const view = page.locator('[data-project-view="file"]');
      await expect(view).toBeVisible(slow);
      const dialog = await openPublishDialog(page, w);
      await dialog.getByRole('button', { name: w.publish, exact: true }).click();
      await expect(dialog.getByRole('status')).toHaveText(w.published(1), slow);
      await shot(page, `published-${lang}`);
      await dialog.getByRole('button', { name: w.close }).click();

      // Back on the start screen the card lists it; open version 1.
      await page.locator('.bc-crumb-back').click();
      const row = card.getByRole('listitem');
      await expect(row).toContainText(`${project} · ${w.version(1, 'Ana')}`, slow);
      await shot(page, `card-${lang}`);
      await onMapTab(page);
      await row.getByRole('button', { name: w.open }).click();
      await expect(view).toBeVisible(slow);

      // Meanwhile Bia publishes version 2 over version 1.
      const latest = await callCommand(biaPage, 'empresa_abrir', { projeto: project });
      expect(latest.ok, JSON.stringify(latest.value)).toBe(true);
      const bias = await callCommand(biaPage, 'empresa_publicar', {
        projeto: project,
        nome: 'Mercado',
        arquivo: (latest.value as { arquivo: string }).arquivo,
        base: 1,
        forcar: false,
      });
      expect(bias).toMatchObject({ ok: true, value: 2 });

      // Ana publishes what she opened as version 1: refused, then published anyway as 3.
      const again = await openPublishDialog(page, w);
      await again.getByRole('button', { name: w.publish, exact: true }).click();
      await expect(again.getByRole('alert')).toContainText(w.conflict, slow);
      await expect(again.getByRole('button', { name: w.publish, exact: true })).toHaveCount(0);
      await shot(page, `conflict-${lang}`);
      await again.getByRole('button', { name: w.anyway }).click();
      await expect(again.getByRole('status')).toHaveText(w.published(3), slow);
      await again.getByRole('button', { name: w.close }).click();

      // Bia's side lists version 3, by Ana.
      const list = await callCommand(biaPage, 'empresa_projetos');
      expect(list.value).toMatchObject({
        conectado: true,
        projetos: [{ id: project, ultima: { numero: 3, publicada_por: 'Ana' } }],
      });
    } finally {
      await biaPage.close();
      colleague.stop();
    }
    // The conflict is a rejected command, which the browser logs as a 400 answer.
    expect(consoleErrors.filter((e) => !e.includes('status of 400'))).toEqual([]);
  });
}

/** The next project view opens on the map tab, as its address then asks. */
async function onMapTab(page: Page) {
  await page.evaluate(() => history.replaceState(history.state, '', '/studio?tab=map'));
}

async function openPublishDialog(page: Page, w: (typeof words)['pt' | 'en']) {
  await page.locator('summary', { hasText: w.save }).click();
  await page.getByRole('button', { name: w.publishEntry }).click();
  const dialog = page.getByRole('dialog', { name: w.publishEntry });
  await expect(dialog).toBeVisible();
  return dialog;
}
