// The commits tab of a local folder, against the real Git reads of the host: a repository made
// here with enough commits for the window of 12 to walk across two pages of 40, two authors, a
// second branch and commit dates far apart. The floor list shows the window (newest on top, the
// logbook at the bottom), so the test reads the titles there rather than entering every scene.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync, appendFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { Page } from '@playwright/test';
import { exampleFiles } from '../studio/example-files';
import { expect as baseExpect, outputDir, test, type Host } from './fixtures';

// Reading the folder and drawing the building in software hold the page up on a 2-core machine.
const expect = baseExpect.configure({ timeout: 30_000 });

const shot = (page: Page, name: string) =>
  page.screenshot({ path: join(outputDir, `commits-${name}.png`) });

const day = 86_400_000;
// Commit 0 is the whole shop; commits 1..commitsOnMain - 1 each touch one file.
const commitsOnMain = 52;
// The last few commits are recent; every older one is months old.
const recentFrom = 46;
const logbookTitle = 'Where the work happens';

/** Which file commit `s` touches: spread over front end, routes and services. */
const touched = [
  'frontend/src/pages/CartPage.tsx',
  'backend/src/routes/cart.ts',
  'backend/src/services/orders.ts',
  'frontend/src/lib/money.ts',
];

interface Repo {
  folder: string;
  /** Full sha of commit `s` on the main branch. */
  sha: string[];
}

function makeRepo(): Repo {
  const root = mkdtempSync(join(tmpdir(), 'brindlecote-e2e-commits-'));
  const folder = join(root, 'loja');
  for (const [path, text] of Object.entries(exampleFiles)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  const now = Date.now();
  const git = (who: string, when: number, ...args: string[]) =>
    execFileSync('git', ['-C', folder, '-c', `user.name=${who}`, ...args], {
      env: {
        ...process.env,
        GIT_AUTHOR_EMAIL: `${who.toLowerCase()}@example.com`,
        GIT_COMMITTER_EMAIL: `${who.toLowerCase()}@example.com`,
        GIT_AUTHOR_DATE: new Date(when).toISOString(),
        GIT_COMMITTER_DATE: new Date(when).toISOString(),
      },
      encoding: 'utf8',
    });
  const sha: string[] = [];
  const head = () => git('Ana', now, 'rev-parse', 'HEAD').trim();
  git('Ana', now - 200 * day, 'init', '-q', '-b', 'main');
  git('Ana', now - 200 * day, 'add', '.');
  git('Ana', now - 200 * day, 'commit', '-q', '-m', 'loja');
  sha.push(head());
  for (let s = 1; s < commitsOnMain; s++) {
    const when = s >= recentFrom ? now - day + s * 60_000 : now - 120 * day + s * 60_000;
    appendFileSync(join(folder, touched[s % touched.length]!), `// ajuste ${s}\n`);
    const who = s % 2 === 0 ? 'Ana' : 'Bruno';
    git(who, when, 'commit', '-q', '-a', '-m', `fix: ajuste ${s}`, '-m', `Corpo do ajuste ${s}`);
    sha.push(head());
  }
  // A side branch with two commits of a third author, left where main's work goes on.
  git('Ana', now, 'checkout', '-q', '-b', 'experimento');
  for (const s of [1, 2]) {
    appendFileSync(join(folder, 'backend/src/server.ts'), `// teste ${s}\n`);
    git('Carla', now - 2 * day + s * 60_000, 'commit', '-q', '-a', '-m', `feat: teste ${s}`);
  }
  git('Ana', now, 'checkout', '-q', 'main');
  return { folder, sha };
}

/** "Ajuste s" for each commit from `from` down to `to` (the floor list runs newest first). */
function adjustments(from: number, to: number): string[] {
  const titles = [];
  for (let s = from; s >= to; s--) titles.push(s === 0 ? 'Loja' : `Ajuste ${s}`);
  return titles;
}

function setDialogs(host: Host, answers: { folder?: string }) {
  writeFileSync(join(host.dataHome, 'test-dialogs.json'), JSON.stringify(answers));
}

test.beforeEach(async ({ context }) => {
  await context.addInitScript(() => localStorage.setItem('tour-visto', '1'));
});

test('the commits of a local repository: pages, filters and a commit’s details', async ({
  desktopPage: page,
  host,
  consoleErrors,
}) => {
  test.setTimeout(480_000);
  const repo = makeRepo();
  try {
    await page.locator('.bc-lang-wide').getByRole('button', { name: 'EN', exact: true }).click();
    setDialogs(host, { folder: repo.folder });
    await page.getByRole('button', { name: 'Open a folder on this computer', exact: true }).click();
    const view = page.locator('[data-project-view="local"]');
    await view.getByRole('button', { name: 'Read the folder' }).click();
    await view.getByRole('tab', { name: 'Commits' }).click();

    const titles = view.locator('.bc-player-floor-title');
    const kinds = view.locator('.bc-player-floor-kind');
    const newer = view.getByRole('button', { name: '← Newer commits' });
    const older = view.getByRole('button', { name: 'Older commits →' });
    const gitLogs = async () => (await host.commands()).filter((c) => c === 'git_log').length;

    // The newest 12, the logbook as the first floor; nothing newer to go to.
    await expect(titles).toHaveText([...adjustments(51, 40), logbookTitle]);
    await expect(newer).toBeDisabled();
    await shot(page, 'window-en');

    // Older windows: offsets 12 and 24 come from the first page of 40 alone; offset 36 needs
    // the second page too; offset 48 is the last four commits, and there is nothing older.
    const pages: { titles: string[]; reads: number }[] = [
      { titles: adjustments(39, 28), reads: 1 },
      { titles: adjustments(27, 16), reads: 1 },
      { titles: adjustments(15, 4), reads: 2 },
      { titles: adjustments(3, 0), reads: 1 },
    ];
    for (const expected of pages) {
      const before = await gitLogs();
      await older.click();
      await expect(titles).toHaveText([...expected.titles, logbookTitle]);
      expect(await gitLogs()).toBe(before + expected.reads);
    }
    await expect(older).toBeDisabled();
    await newer.click();
    await expect(titles).toHaveText([...adjustments(15, 4), logbookTitle]);

    // A filter starts again from the newest commit: one author's commits only; the author
    // list keeps every name it has seen.
    const author = view.getByLabel('Author');
    await author.selectOption('Bruno');
    await expect(titles).toHaveText([
      ...adjustments(51, 29).filter((_, k) => k % 2 === 0),
      logbookTitle,
    ]);
    await expect(kinds.first()).toContainText('Bruno');
    await expect(kinds.filter({ hasText: 'Ana' })).toHaveCount(0);
    await expect(newer).toBeDisabled();
    await expect(author.locator('option')).toHaveText(['Everyone', 'Ana', 'Bruno']);
    await author.selectOption('');

    // The last 7 days hold only the recent commits; another branch brings its own.
    const period = view.getByLabel('Period');
    await period.selectOption({ label: 'Last 7 days' });
    await expect(titles).toHaveText([...adjustments(51, recentFrom), logbookTitle]);
    await expect(older).toBeDisabled();
    await period.selectOption({ label: 'All time' });
    await view.getByLabel('Branch').selectOption('experimento');
    await expect(titles).toHaveText(['Teste 2', 'Teste 1', ...adjustments(51, 42), logbookTitle]);
    await expect(kinds.first()).toContainText('Carla');
    await shot(page, 'branch-en');
    await view.getByLabel('Branch').selectOption('');
    await expect(titles.first()).toHaveText('Ajuste 51');

    // Inside a commit's scene: its card with the author, the short sha and the body, and no
    // link to a hosting service for a local folder.
    await titles.nth(1).click();
    const player = view.locator('.bc-player');
    await expect(player).toHaveAttribute('data-view', 'inside');
    const card = view.locator('.bc-commit-card');
    await expect(card).toHaveAttribute('data-sha', repo.sha[50]!);
    await expect(card.locator('strong')).toHaveText('Ana');
    await expect(card.locator('code')).toHaveText(repo.sha[50]!.slice(0, 7));
    await expect(card.locator('.bc-commit-body')).toHaveText('Corpo do ajuste 50');
    await expect(card.getByRole('link')).toHaveCount(0);
    await expect(view.locator('.bc-player-title')).toHaveText('Ajuste 50');
    await shot(page, 'inside-en');

    // The logbook counts the window's parts.
    await view.locator('.bc-player-back').click();
    await titles.last().click();
    await expect(view.locator('.bc-player-title')).toHaveText(logbookTitle);
    await expect(view.locator('.bc-commit-card')).toHaveCount(0);
    await expect(view.locator('.bc-player-steps li').first()).toContainText(
      'Over the last 12 commits',
    );
    expect(consoleErrors).toEqual([]);
  } finally {
    rmSync(dirname(repo.folder), { recursive: true, force: true });
  }
});
