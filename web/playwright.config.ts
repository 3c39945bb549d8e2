// The browser suite: Debian's Chromium, driven against the page that the test-only host serves
// with the real dispatcher behind it. No browser is ever downloaded.
import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: 'e2e',
  testMatch: '**/*.spec.ts',
  globalSetup: './e2e/github-fake.ts',
  outputDir: 'e2e/output/results',
  fullyParallel: false,
  workers: 2,
  retries: 0,
  // Generous bounds, not waits: on a busy two-core machine the software renderer and the test
  // host can take several times longer than here, and a passing test never waits for them.
  timeout: 90_000,
  expect: { timeout: 15_000 },
  forbidOnly: true,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    headless: true,
    // Each launch gets a fresh temporary profile of Playwright's own.
    launchOptions: {
      executablePath: process.env.BRINDLECOTE_CHROMIUM ?? '/usr/bin/chromium',
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
    viewport: { width: 1280, height: 820 },
    screenshot: 'only-on-failure',
    trace: 'off',
  },
});
