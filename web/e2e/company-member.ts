// The member's side of the company dialog in the browser, against a real company server: a
// second test host (another process with its own data folder) turns its server on and makes the
// invitations, and this computer joins it through the join form, sees its member view online and
// offline, leaves, joins again and is removed by the server's administrator. Photographed into
// e2e/output/company-member-*.png. One spec file per language, for the reason company-dialog.ts
// gives: joining leaves this computer's host in a company.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { callCommand, expect, outputDir, startHost, test } from './fixtures';

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `company-member-${name}.png`), fullPage: true });

const slow = { timeout: 30_000 };

const words = {
  pt: {
    skip: 'Pular',
    company: 'Empresa',
    join: 'Entrar numa empresa',
    address: 'Endereço do servidor',
    code: 'Código do convite',
    name: 'Seu nome',
    joinButton: 'Entrar',
    unknownCode: 'Esse convite não existe. Confira o código.',
    partOf: 'Você faz parte de Firma Teste',
    roles: 'Seus papéis: Dev (publica) · Vendas',
    connected: 'Conectado ao servidor',
    offline: 'Sem conexão com o servidor da empresa: abre só o que já foi baixado aqui.',
    leave: 'Sair da empresa',
    leaveQuestion: /^Sair da empresa neste computador\?/,
    cancel: 'Cancelar',
  },
  en: {
    skip: 'Skip',
    company: 'Company',
    join: 'Join a company',
    address: 'Server address',
    code: 'Invite code',
    name: 'Your name',
    joinButton: 'Join',
    unknownCode: "That invite doesn't exist. Check the code.",
    partOf: 'You are part of Firma Teste',
    roles: 'Your roles: Dev (publishes) · Sales',
    connected: 'Connected to the server',
    offline: 'No connection to the company server: only what was downloaded here opens.',
    leave: 'Leave the company',
    leaveQuestion: /^Leave the company on this computer\?/,
    cancel: 'Cancel',
  },
} as const;

export function companyMemberSpec(lang: 'pt' | 'en') {
  const w = words[lang];
  test.use({ locale: lang === 'pt' ? 'pt-BR' : 'en-US', ownHost: `company-member-${lang}` });
  // Two hosts and a company server's start-up on a loaded two-core machine.
  test.describe.configure({ timeout: 180_000 });

  test(`in ${lang}: joining, the member view online and offline, leaving and being removed`, async ({
    desktopPage: page,
    browser,
    consoleErrors,
  }) => {
    const server = await startHost();
    const adminPage = await browser.newPage();
    try {
      await adminPage.goto(server.host.url);
      await expect(adminPage.locator('[data-app="desktop"]')).toBeVisible(slow);
      const admin = (command: string, args: unknown = {}) => callCommand(adminPage, command, args);
      const on = await admin('empresa_servidor_ligar', {
        nomeEmpresa: 'Firma Teste',
        nomeAdmin: 'Ana',
        porta: 0,
      });
      expect(on.ok, JSON.stringify(on.value)).toBe(true);
      const port = (on.value as { porta: number }).porta;
      const invite = async () => {
        const made = await admin('empresa_convite_criar', { papeis: ['dev', 'vendedor'] });
        expect(made.ok, JSON.stringify(made.value)).toBe(true);
        return (made.value as { codigo: string }).codigo;
      };
      // The shell reloads the company state on this event, as it does on focus after a while.
      const reload = () =>
        page.evaluate(() => window.dispatchEvent(new CustomEvent('brindlecote:empresa')));
      // Its name is the word and, while in a company, the dot's label.
      // The first-run tour, when it shows, would cover the bar.
      const tour = page.getByRole('button', { name: w.skip });
      if (await tour.isVisible()) await tour.click();
      const companyButton = page.getByRole('button', { name: new RegExp(`^${w.company}( |$)`) });
      const dialog = page.getByRole('dialog');

      // Through the start view to the join form; an unknown code is refused in the form.
      const joinWith = async (codigo: string) => {
        await companyButton.click();
        await dialog.getByRole('button', { name: new RegExp(w.join) }).click();
        const form = page.getByRole('dialog', { name: w.join });
        await form.getByLabel(w.address).fill(`127.0.0.1:${port}`);
        await form.getByLabel(w.code).fill(codigo);
        await form.getByLabel(w.name).fill('Bia');
        await form.getByRole('button', { name: w.joinButton, exact: true }).click();
        return form;
      };
      const refused = await joinWith('AAAA-AAAA');
      await expect(refused.getByRole('alert')).toHaveText(w.unknownCode, slow);
      await shot(page, `refused-${lang}`);
      await refused.getByLabel(w.code).fill(await invite());
      await refused.getByRole('button', { name: w.joinButton, exact: true }).click();
      await expect(dialog).toHaveCount(0, slow);

      // The bar's button carries the connected dot; the member view tells the company.
      await expect(companyButton.getByRole('img', { name: w.connected })).toBeVisible(slow);
      await companyButton.click();
      await expect(dialog).toContainText(w.partOf);
      await expect(dialog).toContainText(w.roles);
      await expect(dialog.locator('code')).toHaveText(`http://127.0.0.1:${port}`);
      await expect(dialog.getByRole('status')).toHaveText(w.connected);
      await shot(page, `member-${lang}`);

      // The server goes off: the next load says so, and the company stays.
      expect((await admin('empresa_servidor_desligar')).ok).toBe(true);
      await reload();
      await expect(dialog.getByRole('status')).toHaveText(w.offline, slow);
      await expect(companyButton.getByRole('img', { name: w.offline })).toBeVisible();
      await shot(page, `offline-${lang}`);
      const again = await admin('empresa_servidor_ligar', {
        nomeEmpresa: 'Firma Teste',
        nomeAdmin: '',
        porta: port,
      });
      expect(again.ok, JSON.stringify(again.value)).toBe(true);
      await reload();
      await expect(dialog.getByRole('status')).toHaveText(w.connected, slow);

      // Leaving asks first; cancelling keeps the company, confirming drops it.
      await dialog.getByRole('button', { name: w.leave }).click();
      await expect(dialog.getByRole('group')).toContainText(w.leaveQuestion);
      await shot(page, `leave-${lang}`);
      await dialog.getByRole('button', { name: w.cancel }).click();
      await expect(dialog.getByRole('status')).toHaveText(w.connected);
      await dialog.getByRole('button', { name: w.leave }).click();
      await dialog.getByRole('group').getByRole('button', { name: w.leave }).click();
      await expect(dialog).toHaveCount(0, slow);
      await expect(companyButton.getByRole('img')).toHaveCount(0, slow);

      // Joined again, then removed by the administrator: the next load finds no company here.
      const form = await joinWith(await invite());
      await expect(form).toHaveCount(0, slow);
      await expect(companyButton.getByRole('img', { name: w.connected })).toBeVisible(slow);
      // Leaving only forgot the first membership here; this one is the member the page shows.
      const me = await callCommand(page, 'empresa_eu');
      const id = (me.value as { membro: { id: string } }).membro.id;
      expect((await admin('empresa_membro_remover', { id })).ok).toBe(true);
      await reload();
      await expect(companyButton.getByRole('img')).toHaveCount(0, slow);
      await companyButton.click();
      await expect(dialog.getByRole('button', { name: new RegExp(w.join) })).toBeVisible();
      await shot(page, `removed-${lang}`);
    } finally {
      await adminPage.close();
      server.stop();
    }
    // The refused code and the removal are rejected commands, which the browser logs as 400
    // answers.
    expect(consoleErrors.filter((e) => !e.includes('status of 400'))).toEqual([]);
  });
}
