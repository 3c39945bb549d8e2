#!/bin/bash
# Bundles the hostile-text benchmark with the page's own tool chain and runs it in Node.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$root/web" && npx rolldown "$root/bench/analysis/hostile.ts" --format esm --platform node -o "$out/bench.mjs" >/dev/null)
node "$out/bench.mjs"
