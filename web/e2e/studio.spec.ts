// The studio in the browser, against the real dispatcher: the start screen, the example
// project, a folder picked through the (stubbed) system dialog and read with visible progress,
// edits that survive a reload, a presentation file saved and opened again, and a file of
// another version refused. Screens are photographed in both languages into
// e2e/output/studio-*.png.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { Page } from '@playwright/test';
import { exampleFiles } from '../studio/example-files';
import { expect, outputDir, test, type Host } from './fixtures';

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `studio-${name}.png`) });

const words = {
  pt: {
    example: 'Ver um exemplo',
    openFolder: 'Abrir uma pasta deste computador',
    read: 'Ler a pasta',
    edit: 'Editar roteiro',
    present: 'Apresentar',
    done: 'Pronto',
    show: 'Mostrar esta cena',
    save: 'Salvar apresentação',
    saveJson: 'Baixar arquivo (.json)',
    badFile: 'Esse arquivo não é uma apresentação do Brindlecote.',
    newerFile:
      'Essa apresentação foi salva por uma versão mais nova do Brindlecote. Atualize o app para abri-la.',
    tabs: ['Como funciona', 'Funcionalidades', 'Commits', 'Mapa'],
  },
  en: {
    example: 'See an example',
    openFolder: 'Open a folder on this computer',
    read: 'Read the folder',
    edit: 'Edit script',
    present: 'Present',
    done: 'Done',
    show: 'Show this scene',
    save: 'Save presentation',
    saveJson: 'Download file (.json)',
    badFile: "That file isn't a Brindlecote presentation.",
    newerFile:
      'That presentation was saved by a newer version of Brindlecote. Update the app to open it.',
    tabs: ['How it works', 'Features', 'Commits', 'Map'],
  },
};

/** A small shop repository with one commit, written where the host can read it. */
function shopFolder(): string {
  const root = mkdtempSync(join(tmpdir(), 'brindlecote-e2e-shop-'));
  const folder = join(root, 'loja');
  for (const [path, text] of Object.entries(exampleFiles)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  const git = (...args: string[]) =>
    execFileSync('git', [
      '-C',
      folder,
      '-c',
      'user.name=Ana',
      '-c',
      'user.email=ana@example.com',
      ...args,
    ]);
  git('init', '-q', '-b', 'main');
  git('add', '.');
  git('commit', '-q', '-m', 'loja');
  return folder;
}

// The first-run tour has been seen: it would cover the studio.
test.beforeEach(async ({ context }) => {
  await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
});

/** What the host's folder and save dialogs answer from now on (a missing one cancels). */
function setDialogs(host: Host, answers: { folder?: string; save?: string }) {
  writeFileSync(join(host.dataHome, 'test-dialogs.json'), JSON.stringify(answers));
}

async function switchTo(page: Page, lang: 'pt' | 'en') {
  const group = page.locator('.bc-lang-wide');
  await group.getByRole('button', { name: lang.toUpperCase(), exact: true }).click();
  await expect(page.locator('html')).toHaveAttribute('lang', lang === 'pt' ? 'pt-BR' : 'en');
}

test('the start screen and the example project, in both languages', async ({
  desktopPage: page,
  consoleErrors,
}) => {
  // The present tab draws the 3-D building, which a software renderer draws slowly.
  test.setTimeout(90_000);
  for (const lang of ['pt', 'en'] as const) {
    const w = words[lang];
    await switchTo(page, lang);
    await expect(page.locator('[data-start-screen]')).toBeVisible();
    await expect(page.getByRole('button', { name: w.openFolder, exact: true })).toBeVisible();
    await shot(page, `start-${lang}`);
    await page.getByRole('button', { name: w.example }).click();
    const view = page.locator('[data-project-view="file"]');
    await expect(view).toBeVisible();
    const tabs = view.getByRole('tab');
    await expect(tabs).toHaveText(w.tabs);
    await expect(view.locator('.bc-player-present')).toHaveText(`▶ ${w.present}`);
    await shot(page, `example-${lang}`);
    await page.locator('.bc-crumb-back').click();
    await expect(page.locator('[data-start-screen]')).toBeVisible();
  }
  expect(consoleErrors).toEqual([]);
});

test('a picked folder is read, edited, kept over a reload, saved and opened again', async ({
  desktopPage: page,
  host,
}) => {
  // Reading, a reload, saving and reopening, with the present tab's 3-D building drawn by a
  // software renderer between the steps: on a loaded 2-core machine this takes a while.
  test.setTimeout(240_000);
  const folder = shopFolder();
  const out = mkdtempSync(join(tmpdir(), 'brindlecote-e2e-save-'));
  try {
    const w = words.pt;
    await switchTo(page, 'pt');
    setDialogs(host, { folder });
    await page.getByRole('button', { name: w.openFolder, exact: true }).click();
    await expect(page).toHaveURL(`${host.origin}/studio/~local/loja`);
    const view = page.locator('[data-project-view="local"]');
    await expect(
      view.getByRole('heading', { name: 'Transforme esta pasta numa apresentação' }),
    ).toBeVisible();
    await shot(page, 'folder-prompt-pt');
    await view.getByRole('button', { name: w.read }).click();
    await expect(view.getByRole('tab')).toHaveText(w.tabs);
    await shot(page, 'folder-read-pt');

    // Rename a resident and hide a scene in the editor.
    await view.getByRole('button', { name: w.edit }).click();
    const dialog = page.getByRole('dialog');
    const resident = dialog.locator('[data-resident="backend/src/services"]');
    await resident.fill('Regras da loja');
    const cartScene = dialog.locator('[data-scene="journey:POST /cart"]');
    await cartScene.getByRole('checkbox', { name: w.show }).uncheck();
    await shot(page, 'editor-pt');
    await dialog.getByRole('button', { name: w.done }).click();

    // A reload forgets the folder; the picker reopens it from the recent list, and the model
    // and the edits come back from the session cache.
    await page.reload();
    await expect(
      page.locator('[data-project-view="local"]').getByRole('tab').first(),
    ).toBeVisible();
    await page.getByRole('button', { name: w.edit }).click();
    await expect(
      page.getByRole('dialog').locator('[data-resident="backend/src/services"]'),
    ).toHaveValue('Regras da loja');
    await expect(
      page.getByRole('dialog').locator('[data-scene="journey:POST /cart"]').getByRole('checkbox'),
    ).not.toBeChecked();
    await page.getByRole('dialog').getByRole('button', { name: w.done }).click();

    // Save the presentation through the save dialog.
    const saved = join(out, 'loja-apresentacao.json');
    setDialogs(host, { save: saved });
    await page.getByText(w.save).click();
    await page.getByRole('button', { name: w.saveJson }).click();
    await expect.poll(() => existsSync(saved)).toBe(true);
    const file = JSON.parse(readFileSync(saved, 'utf8'));
    expect(file.kind).toBe('brindlecote-presentation');
    expect(file.edits.actors['backend/src/services'].pt).toBe('Regras da loja');
    expect(file.edits.hidden).toEqual(['journey:POST /cart']);
    const proposed = await host.request('/__test/saved-names', {
      headers: { cookie: host.cookie },
    });
    expect(await proposed.json()).toContain('loja-apresentacao.json');

    // Open it again from the start screen: the edits come with it.
    await page.locator('.bc-logo').click();
    await page.goto(`${host.origin}/studio`);
    await page.locator('[data-open-file]').setInputFiles(saved);
    const reopened = page.locator('[data-project-view="file"]');
    await expect(reopened).toBeVisible();
    await reopened.getByRole('button', { name: w.edit }).click();
    await expect(
      page.getByRole('dialog').locator('[data-resident="backend/src/services"]'),
    ).toHaveValue('Regras da loja');
    await page.getByRole('dialog').getByRole('button', { name: w.done }).click();

    // A file of a newer version, and one that is no presentation at all, are refused each with
    // its message, in view, and the screen stays.
    await page.locator('.bc-crumb-back').click();
    const refused: [string, unknown, string][] = [
      ['newer', { ...file, version: 2 }, w.newerFile],
      ['bad', { kind: 'other' }, w.badFile],
    ];
    for (const [name, value, message] of refused) {
      const other = join(out, `${name}.json`);
      writeFileSync(other, JSON.stringify(value));
      await page.locator('[data-open-file]').setInputFiles(other);
      await expect(page.getByRole('alert')).toHaveText(message);
      await expect(page.getByRole('alert')).toBeInViewport();
      await expect(page.locator('[data-start-screen]')).toBeVisible();
      await shot(page, `${name}-file-pt`);
    }
  } finally {
    rmSync(dirname(folder), { recursive: true, force: true });
    rmSync(out, { recursive: true, force: true });
  }
});
