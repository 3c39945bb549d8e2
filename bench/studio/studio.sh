#!/bin/sh
# Studio benchmark: builds the program's page and the benchmark, writes the generated
# 20,000-file repository, then times opening this repository and that one in the studio, in the
# real window under Xvfb, against the command-line tool's reading and analysis of the same
# folders in the same run.
set -eu
cd "$(dirname "$0")/../.."
cmake --preset ci -DBRINDLECOTE_BENCH=ON >/dev/null
# The command-line tool lists folders with the back end's lister, so it is built too.
cmake --build --preset ci -j 3 --target studio_bench brindlecote-tree
export BRINDLECOTE_TREE="$PWD/build-ci/brindlecote-tree"
large=$(mktemp -d)
trap 'rm -rf "$large"' EXIT
node bench/analysis/large-repo.mjs "$large/large-repo"
exec xvfb-run -a -s "-screen 0 1400x900x24" build-ci/bench/studio/studio_bench "$PWD" "$large/large-repo"
