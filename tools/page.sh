#!/bin/sh
# Builds the page into web/dist (npm run build) unless neither its inputs nor web/dist changed
# since this script last built it. The inputs: every file under web/ but the installed packages
# and the outputs (the lock file stands for the packages), Node's version, NODE_ENV, and the
# settings that the page's build reads from the environment (the BRINDLECOTE_* names that
# vite.config.ts quotes; others, such as the program's own, do not count). The fingerprint of
# web/dist is kept too, so a page built by other means (a test build with other settings) is
# built again here.
# The stamp lives outside web/dist, which is embedded whole into the program.
#   tools/page.sh [page folder, default web]
set -eu
cd "${1:-$(dirname "$0")/../web}"

stamp=node_modules/.cache/brindlecote-page-stamp

inputs() {
  find . \( -path ./node_modules -o -path ./dist -o -path ./e2e/output -o -path ./test-results \) -prune \
    -o -type f -print | LC_ALL=C sort | tr '\n' '\0' | xargs -0 sha1sum
  node --version
  echo "NODE_ENV=${NODE_ENV-}"
  for name in $(grep -o "'BRINDLECOTE_[A-Z_]*'" vite.config.ts | tr -d "'" | LC_ALL=C sort -u); do
    printenv "$name" | sed "s/^/$name=/" || true
  done
}

# Names, sizes and modification times: a rebuild rewrites every file.
output() {
  [ -f dist/index.html ] || return 0
  find dist -type f -printf '%P %s %T@\n' | LC_ALL=C sort
}

before=$(inputs | sha1sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$before $(output | sha1sum | cut -d' ' -f1)" ]; then
  echo "page: web/dist is up to date"
  exit 0
fi
npm run build
mkdir -p "$(dirname "$stamp")"
echo "$before $(output | sha1sum | cut -d' ' -f1)" >"$stamp"
