#!/bin/sh
# The member's empresa_publicar (2 MB) and empresa_projetos (200 projects) against bare libcurl
# requests of the same bytes to the same server, with the floor beside them (the same command
# row doing no check and no cache work), side by side in one run (rotated order, medians), then
# each step of both commands timed apart; the figures are appended to
# bench/company/client-figures.txt. Not part of make test.
# Build first with the bench programs on:
#   cmake --preset default -DBRINDLECOTE_BENCH=ON && cmake --build build --target company_client_bench
# Usage: bench/company/client.sh [build-dir] [rounds]
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
ROUNDS=${2:-15}
BIN="$BUILD/bench/company/company_client_bench"
[ -x "$BIN" ] || { echo "build first: cmake --build $BUILD --target company_client_bench"; exit 1; }
{
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc --all) cores ($(nproc) usable here), load $(cut -d' ' -f1-3 /proc/loadavg), $(basename "$BUILD")"
  "$BIN" "$ROUNDS"
  "$BIN" steps "$ROUNDS"
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
} | tee -a bench/company/client-figures.txt
