#!/bin/bash
# Bundles the flats benchmark with the page's own tool chain and runs it in Node. The street's
# frame rate is measured by bench/building/run.mjs beside the building's own scenes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$root/web" && npx rolldown "$root/bench/entry/flats.ts" --format esm --platform node -o "$out/bench.mjs" >/dev/null)
node "$out/bench.mjs"
