#!/bin/sh
# Fetches what the analysis benchmark measures against, outside the repository:
# application templates shipped inside public npm packages, and the reference analyser.
# Usage: bench/analysis/fetch.sh [dir]   (default: $BENCH_DIR or /tmp/brindlecote-bench)
set -eu
dir=${1:-${BENCH_DIR:-/tmp/brindlecote-bench}}
mkdir -p "$dir/packs"
cd "$dir/packs"
for p in express-generator@4.16.1 create-next-app@16.4.3 fastify-cli@8.0.2 create-t3-app@7.40.0 create-llama@0.6.3; do
  name=${p%@*}
  [ -d "$name" ] && continue
  file=$(npm pack --silent "$p")
  mkdir -p "$name"
  tar xzf "$file" -C "$name"
  rm -f "$file"
done
if [ ! -d "$dir/reference/node_modules/@specfy/stack-analyser" ]; then
  mkdir -p "$dir/reference"
  cd "$dir/reference"
  [ -f package.json ] || echo '{"name":"reference","private":true,"type":"module"}' > package.json
  npm install --silent --no-audit --no-fund @specfy/stack-analyser@1.27.3
fi
echo "$dir"
