#!/bin/bash
# Bundles the GitHub read benchmark with the page's own tool chain and runs it in Node. The
# build-time addresses are set as globals first; the benchmark passes the fake's address itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$root/web" && npx rolldown "$root/bench/github/reads.ts" --format esm --platform node -o "$out/bench.mjs" >/dev/null)
for name in API WEB CLI_URL; do echo "globalThis.__BRINDLECOTE_GITHUB_${name}__ = 'http://127.0.0.1';"; done >"$out/settings.mjs"
FAKE_GITHUB="$root/tests/github/fake-github.mjs" node --import "$out/settings.mjs" "$out/bench.mjs"
