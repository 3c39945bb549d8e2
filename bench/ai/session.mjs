// What the benches that drive the real page share: a small folder with one commit for the studio
// to read, and the assistant integration turned on and allowed in the page's own dialog.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

/** Writes the folder `loja` under `scratch` (a package file, one route, one commit); returns its path. */
export function smallFolder(scratch) {
  const folder = join(scratch, "loja");
  mkdirSync(join(folder, "src"), { recursive: true });
  writeFileSync(
    join(folder, "package.json"),
    '{"name":"loja","dependencies":{"express":"4"}}',
  );
  writeFileSync(
    join(folder, "src/server.js"),
    "const app = require('express')();\napp.post('/pedidos', () => {});\n",
  );
  const git = (...args) =>
    execFileSync("git", [
      "-C",
      folder,
      "-c",
      "user.name=A",
      "-c",
      "user.email=a@b.c",
      ...args,
    ]);
  git("init", "-q", "-b", "main");
  git("add", ".");
  git("commit", "-q", "-m", "loja");
  return folder;
}

/**
 * Turns the assistant integration on in the page (Portuguese texts) and lets the AI use the app;
 * the page's runner then looks at the request folder once a second. Resolves with the MCP
 * server's entry the dialog shows.
 */
export async function turnOnAssistant(page) {
  await page.getByTitle("Integrar com IA").click();
  const dialog = page.getByRole("dialog", { name: "Integrar com IA" });
  await dialog.getByRole("button", { name: "Ligar", exact: true }).click();
  await dialog.locator("[data-ai-chip]", { hasText: "Ligada" }).waitFor();
  await dialog.getByLabel("Deixar a IA usar o app").check();
  const server = JSON.parse(
    await dialog.locator("[data-ai-snippet]").innerText(),
  ).mcpServers.brindlecote;
  await dialog.getByRole("button", { name: "Fechar" }).click();
  return server;
}

/**
 * A page of the app at `url` (the test host's first address) in a new context of `browser`, as
 * the benches see it: Portuguese, 1280 × 820, the tour seen, nothing outside the host reached;
 * `inits` run in the page before its own scripts.
 */
export async function appPage(browser, url, ...inits) {
  const context = await browser.newContext({
    locale: "pt-BR",
    viewport: { width: 1280, height: 820 },
  });
  await context.addInitScript(() => localStorage.setItem("tour-visto", "1"));
  for (const init of inits) await context.addInitScript(init);
  const page = await context.newPage();
  await page.route(
    (u) => u.hostname !== "127.0.0.1",
    (r) => r.abort(),
  );
  await page.goto(url);
  return page;
}

/** From the start screen, reads the folder the host's file dialog answers, to its project view. */
export async function openFolder(page) {
  await page
    .getByRole("button", {
      name: "Abrir uma pasta deste computador",
      exact: true,
    })
    .click();
  await page.getByRole("button", { name: "Ler a pasta" }).click();
  await page
    .locator('[data-project-view="local"] [role="tab"]')
    .first()
    .waitFor();
}
