#!/bin/bash
# Bundles the map layout benchmark with the page's own tool chain and runs it in Node.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$root/web" && npx rolldown "$root/bench/map/layout.ts" --format esm --platform node -o "$out/bench.mjs" >/dev/null)
node "$out/bench.mjs"
