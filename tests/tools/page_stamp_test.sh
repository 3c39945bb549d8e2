#!/bin/sh
# The page build's stamp (tools/page.sh): a page folder whose build script counts its runs, and
# one case per change, each saying whether the page must be built again after it.
#   page_stamp_test.sh <tools/page.sh>
set -eu
page_sh=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page="$work/page"
mkdir -p "$page/src" "$page/node_modules"
cat >"$page/package.json" <<'JSON'
{ "private": true, "scripts": { "build": "node build.mjs" } }
JSON
cat >"$page/build.mjs" <<'JS'
import { appendFileSync, mkdirSync, writeFileSync } from 'node:fs';
mkdirSync('dist', { recursive: true });
writeFileSync('dist/index.html', '<div id="root"></div>');
appendFileSync('../builds', 'x');
JS
# The settings the page's build reads are the ones its Vite config quotes.
echo "define: { api: setting('BRINDLECOTE_GITHUB_API', '') }" >"$page/vite.config.ts"
echo '{}' >"$page/package-lock.json"
echo 'export const a = 1;' >"$page/src/a.ts"
mkdir -p "$page/e2e/output"

builds() { [ -f "$work/builds" ] && wc -c <"$work/builds" || echo 0; }
run_page() { (cd "$work" && sh "$page_sh" "$page") >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }; }

# name | change (run in the page folder, in this shell: a setting it exports stays for the next
# cases) | built again (yes/no)
cases='nothing changed||no
a source changed with its old time kept|touch -r src/a.ts src/t; echo "export const a = 2;" >src/a.ts; touch -r src/t src/a.ts; rm src/t|yes
a source added|echo "export {};" >src/b.ts|yes
a source removed|rm src/b.ts|yes
the lock file changed|echo "{ }" >package-lock.json|yes
a build setting in the environment changed|export BRINDLECOTE_GITHUB_API=http://127.0.0.1:1|yes
the same setting again||no
another variable changed|export UNRELATED_SETTING=1|no
a setting of the program, not of the page, changed|export BRINDLECOTE_TEST_LOG=/tmp/log-1|no
NODE_ENV changed|export NODE_ENV=development|yes
the installed packages changed|echo x >node_modules/extra|no
a browser test wrote its output|echo x >e2e/output/shot.png|no
the page built by other means|sleep 0.02; node build.mjs >/dev/null|yes
the page removed|rm -rf dist|yes'

run_page
[ "$(builds)" -eq 1 ] || { echo "FAIL: the first run did not build the page"; exit 1; }
failed=0
newline='
'
old_ifs=$IFS
IFS=$newline
for line in $cases; do
  IFS=$old_ifs
  name=${line%%|*}
  rest=${line#*|}
  change=${rest%|*}
  expected=${rest##*|}
  cd "$page"
  eval "$change"
  cd "$work"
  before=$(builds)
  run_page
  if [ "$(builds)" -gt "$before" ]; then got=yes; else got=no; fi
  if [ "$got" = "$expected" ]; then
    echo "ok: $name"
  else
    echo "FAIL: $name (built again: $got, expected: $expected)"
    failed=1
  fi
  IFS=$newline
done
IFS=$old_ifs
exit $failed
