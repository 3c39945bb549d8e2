// Company mode in the browser against the real dispatcher and a real company server in the
// test host: this computer becomes the server, makes an invitation, and its status and
// administration are photographed into e2e/output/company-*.png. One spec file per language:
// turning the server on leaves a signed-in host behind, so each language needs a host of its
// own, and a host of its own means a worker of its own, which only a file-level option gives.
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { expect, outputDir, test } from './fixtures';

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `company-${name}.png`), fullPage: true });

const words = {
  pt: {
    company: 'Empresa',
    skip: 'Pular',
    server: 'Fazer deste computador o servidor',
    companyName: 'Nome da empresa',
    yourName: 'Seu nome',
    port: 'Porta',
    turnOn: 'Ligar o servidor',
    on: 'Servidor ligado',
    invite: 'Gerar convite',
    off: 'Desligar o servidor',
  },
  en: {
    company: 'Company',
    skip: 'Skip',
    server: 'Make this computer the server',
    companyName: 'Company name',
    yourName: 'Your name',
    port: 'Port',
    turnOn: 'Turn the server on',
    on: 'Server on',
    invite: 'Make invite',
    off: 'Turn the server off',
  },
} as const;

export function companyDialogSpec(lang: 'pt' | 'en') {
  const w = words[lang];
  test.use({ locale: lang === 'pt' ? 'pt-BR' : 'en-US', ownHost: `company-${lang}` });
  test.describe(`in ${lang}`, () => {
    test('the company dialog: start, server form, status and administration', async ({
      desktopPage: page,
    }) => {
      await page.getByRole('button', { name: w.skip }).click();
      await page.getByRole('button', { name: w.company, exact: true }).click();
      const dialog = page.getByRole('dialog', { name: w.company });
      await expect(dialog.getByRole('button', { name: new RegExp(w.server) })).toBeVisible();
      await shot(page, `start-${lang}`);
      await dialog.getByRole('button', { name: new RegExp(w.server) }).click();
      const form = page.getByRole('dialog', { name: w.server });
      await form.getByLabel(w.companyName).fill('Firma Teste');
      await form.getByLabel(w.yourName).fill('Ana');
      await form.getByLabel(w.port).fill('0');
      await expect(form.getByRole('button', { name: w.turnOn })).toBeDisabled();
      await form.getByLabel(w.port).fill(String(20000 + Math.floor(Math.random() * 20000)));
      await shot(page, `server-form-${lang}`);
      await form.getByRole('button', { name: w.turnOn }).click();
      await expect(form.locator('.bc-company-on')).toContainText(w.on, { timeout: 20_000 });
      await form.getByRole('button', { name: w.invite }).click();
      await expect(form.locator('.bc-company-code')).toHaveText(/^[0-9A-Z]{4}-[0-9A-Z]{4}$/);
      await shot(page, `admin-${lang}`);
      await form.getByRole('button', { name: w.off }).click();
      await expect(page.getByRole('dialog').getByRole('button', { name: w.turnOn })).toBeVisible();
    });
  });
}
