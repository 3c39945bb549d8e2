// The AI integration end to end, nothing faked between the parts: the page in the browser with
// the real dispatcher behind it, an MCP server started exactly as the panel's snippet says
// (command, arguments and environment), and the official MCP client talking to that server.
// The client finds the project the studio published, proposes a script that the page checks,
// and asks the app to open the project, which the page's runner does and answers.
// Screens are photographed in both languages into e2e/output/ai-*.png.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { Page } from '@playwright/test';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { exampleFiles } from '../studio/example-files';
import { expect, outputDir, test, type Host } from './fixtures';

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `ai-${name}.png`) });

const words = {
  pt: {
    ai: 'Integrar com IA',
    on: 'Ligar',
    chipOn: 'Ligada',
    allow: 'Deixar a IA usar o app',
    banner: 'A IA pode usar o app',
    close: 'Fechar',
    openFolder: 'Abrir uma pasta deste computador',
    read: 'Ler a pasta',
    proposed: '🤖 A IA propôs um roteiro para esta apresentação',
  },
  en: {
    ai: 'Integrate with AI',
    on: 'Turn on',
    chipOn: 'On',
    allow: 'Let the AI use the app',
    banner: 'The AI can use the app',
    close: 'Close',
    openFolder: 'Open a folder on this computer',
    read: 'Read the folder',
    proposed: '🤖 The AI proposed a script for this presentation',
  },
} as const;

test.beforeEach(async ({ context }) => {
  await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
});

/** A small shop repository with one commit, under a fresh folder. */
function shopFolder(): string {
  const root = mkdtempSync(join(tmpdir(), 'brindlecote-e2e-ai-'));
  const folder = join(root, 'loja');
  for (const [path, text] of Object.entries(exampleFiles)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  const git = (...args: string[]) =>
    execFileSync('git', ['-C', folder, '-c', 'user.name=Ana', '-c', 'user.email=a@b.c', ...args]);
  git('init', '-q', '-b', 'main');
  git('add', '.');
  git('commit', '-q', '-m', 'loja');
  return folder;
}

function setDialogs(host: Host, answers: { folder?: string }) {
  writeFileSync(join(host.dataHome, 'test-dialogs.json'), JSON.stringify(answers));
}

async function switchTo(page: Page, lang: 'pt' | 'en') {
  const group = page.locator('.bc-lang-wide');
  await group.getByRole('button', { name: lang.toUpperCase(), exact: true }).click();
  await expect(page.locator('html')).toHaveAttribute('lang', lang === 'pt' ? 'pt-BR' : 'en');
}

interface ServerEntry {
  command: string;
  args: string[];
  env?: Record<string, string>;
}

/** Turns the integration on in the panel, allows the AI to use the app, returns the snippet. */
async function turnOn(page: Page, lang: 'pt' | 'en'): Promise<ServerEntry> {
  const w = words[lang];
  await page.getByTitle(w.ai).click();
  const dialog = page.getByRole('dialog', { name: w.ai });
  await expect(dialog).toBeVisible();
  const chip = dialog.locator('[data-ai-chip]');
  await expect(chip).toBeVisible();
  // The host's data folder lives as long as the worker: an earlier test may have left it on.
  if ((await chip.innerText()) !== w.chipOn) {
    await dialog.getByRole('button', { name: w.on, exact: true }).click();
  }
  await expect(chip).toHaveText(w.chipOn);
  await dialog.getByLabel(w.allow).check();
  await expect(page.locator('[data-ai-banner]')).toContainText(w.banner);
  await shot(page, `panel-${lang}`);
  const snippet = JSON.parse(await dialog.locator('[data-ai-snippet]').innerText()) as {
    mcpServers: { brindlecote: ServerEntry };
  };
  await dialog.getByRole('button', { name: w.close }).click();
  return snippet.mcpServers.brindlecote;
}

async function connect(server: ServerEntry): Promise<Client> {
  const client = new Client({ name: 'e2e', version: '1.0.0' });
  // Exactly what the snippet gives, as an assistant would start it.
  await client.connect(
    new StdioClientTransport({
      command: server.command,
      args: server.args,
      env: server.env ?? {},
      stderr: 'inherit',
    }),
  );
  return client;
}

async function tool(client: Client, name: string, args: Record<string, unknown>) {
  const r = (await client.callTool({ name, arguments: args })) as {
    isError?: boolean;
    content: { type: string; text: string }[];
  };
  const text = r.content[0]?.text ?? '';
  expect(r.isError ?? false, text).toBe(false);
  return JSON.parse(text) as unknown;
}

test('an assistant reads the published project, proposes a script and opens the project', async ({
  desktopPage: page,
  host,
}) => {
  test.setTimeout(120_000);
  const folder = shopFolder();
  let client: Client | null = null;
  try {
    await switchTo(page, 'pt');
    const server = await turnOn(page, 'pt');
    client = await connect(server);

    // The studio reads the folder and publishes it for the assistant.
    setDialogs(host, { folder });
    await page.getByRole('button', { name: words.pt.openFolder, exact: true }).click();
    const view = page.locator('[data-project-view="local"]');
    await view.getByRole('button', { name: words.pt.read }).click();
    await expect(view.getByRole('tab').first()).toBeVisible();
    // Until something is published the tool answers with a sentence, not a list.
    const projects = async () => {
      const list = await tool(client!, 'listar_projetos', {});
      return Array.isArray(list) ? list.map((p: { projeto: string }) => p.projeto) : list;
    };
    // The snapshot is published once the read lands; on a busy machine that can take a while.
    await expect.poll(projects, { timeout: 60_000 }).toEqual(['loja']);
    const summary = (await tool(client, 'resumo_projeto', { projeto: 'loja' })) as Record<
      string,
      unknown
    >;
    expect(JSON.stringify(summary)).toContain('loja');
    const instructions = (await tool(client, 'instrucoes_roteiro', { projeto: 'loja' })) as string;
    expect(instructions).toContain('propor_roteiro (projeto: "loja")');

    // A proposed script gets the studio's verdict and is offered over the project.
    const script = JSON.stringify({
      version: 1,
      about: { pt: 'Uma loja online.', en: 'An online shop.' },
      scenes: [
        {
          id: 'compra',
          title: { pt: 'Compra', en: 'Purchase' },
          cast: [{ id: 'c', name: { pt: 'Cliente', en: 'Customer' }, role: 'person' }],
          steps: [{ from: 'c', to: 'c', action: 'ask', text: { pt: 'compra', en: 'buys' } }],
        },
      ],
    });
    const verdict = (await tool(client, 'propor_roteiro', {
      projeto: 'loja',
      roteiro: script,
    })) as {
      situacao: string;
    };
    expect(verdict.situacao).toBe('valido');
    // The watcher looks every 2 s, and its timer runs late while the page draws the building in
    // software: give the banner well over one late round.
    await expect(page.locator('[data-ai-proposal]')).toContainText(words.pt.proposed, {
      timeout: 30_000,
    });
    await shot(page, 'proposal-pt');

    // The person applies it: the project is read again with the script, and the assistant can
    // see that it went in.
    await page.locator('[data-ai-proposal]').getByRole('button', { name: 'Aplicar' }).click();
    await expect(page.locator('[data-ai-proposal]')).toHaveCount(0);
    await expect(view.getByText('Roteiro do autor').first()).toBeVisible({ timeout: 30_000 });
    await expect
      .poll(
        async () =>
          ((await tool(client!, 'situacao_roteiro', { projeto: 'loja' })) as { situacao: string })
            .situacao,
      )
      .toBe('aplicado');

    // The assistant asks the app to open the project; the page's runner does and answers.
    // On a busy machine the page may still be at it when the server's short wait ends; the server
    // then says so, and the notice below shows the action finished.
    const opened = (await tool(client, 'abrir_projeto', { projeto: 'loja' })) as Record<
      string,
      unknown
    >;
    if (opened.situacao === 'fazendo') expect(opened.id).toEqual(expect.any(String));
    else expect(opened).toEqual({ projeto: 'loja', lido: true });
    await expect(page.locator('[data-ai-notice]')).toHaveText('🤖 A IA abriu o projeto.', {
      timeout: 30_000,
    });
    await shot(page, 'opened-pt');
  } finally {
    await client?.close();
    rmSync(dirname(folder), { recursive: true, force: true });
  }
});

test('the panel in English', async ({ desktopPage: page }) => {
  await switchTo(page, 'en');
  await turnOn(page, 'en');
  // The permission's banner stays at the top while the language switch is still reachable.
  for (const lang of ['pt', 'en'] as const) {
    await switchTo(page, lang);
    await expect(page.locator('[data-ai-banner]')).toContainText(words[lang].banner);
    await shot(page, `banner-${lang}`);
  }
});
