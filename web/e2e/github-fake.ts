// Starts the fake code-hosting service once for the whole browser run and points the test host's
// device flow at it (the host reads these variables when a worker starts it). The page's API
// address stays the real build's; the GitHub spec routes that origin to the fake.
// @ts-expect-error -- plain JavaScript test helper without types
import { startFakeGitHub } from '../../tests/github/fake-github.mjs';

export default async function setup(): Promise<() => Promise<void>> {
  const fake = (await startFakeGitHub()) as { origin: string; close(): Promise<void> };
  process.env.BRINDLECOTE_TEST_GITHUB_WEB = fake.origin;
  process.env.BRINDLECOTE_TEST_GITHUB_CLIENT_ID = 'brindlecote-test-client';
  process.env.BRINDLECOTE_FAKE_GITHUB = fake.origin;
  return () => fake.close();
}
