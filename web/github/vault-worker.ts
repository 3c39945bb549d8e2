// The vault's host in an ordinary browser: one vault in a (shared) worker for every tab of the
// origin. Replies go to the tab that asked; state broadcasts go to all.
/// <reference lib="webworker" />
import { TokenVault, type PageMessage, type VaultMessage } from './vault';

const scope = self as unknown as SharedWorkerGlobalScope & DedicatedWorkerGlobalScope;
const vault = new TokenVault({
  fetch: (url, init) => fetch(url, init),
  now: () => Date.now(),
  base: scope.location.origin,
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});

function serve(post: (m: VaultMessage) => void) {
  vault.connect(post);
  return (event: MessageEvent<PageMessage>) => void vault.handle(event.data, post);
}

const shared = scope as SharedWorkerGlobalScope;
const dedicated = scope as DedicatedWorkerGlobalScope;
if (typeof SharedWorkerGlobalScope === 'function' && scope instanceof SharedWorkerGlobalScope) {
  shared.onconnect = (event: MessageEvent) => {
    const port = event.ports[0]!;
    port.onmessage = serve((m) => port.postMessage(m));
    port.start();
  };
} else {
  dedicated.onmessage = serve((m) => dedicated.postMessage(m));
}
