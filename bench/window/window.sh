#!/bin/sh
# Desktop bridge benchmark: builds the program and the benchmark, then runs it under Xvfb.
# Prints the command round trip against a static fetch, and start-to-first-command against a
# bare WebKitGTK window loading the same page, as medians and ratios with their goals; exits
# with status 1 when one is missed. BUILD names a build folder configured with
# -DBRINDLECOTE_BENCH=ON to use instead of configuring build/ with the default preset.
set -eu
cd "$(dirname "$0")/../.."
if [ -z "${BUILD:-}" ]; then
  cmake --preset default -DBRINDLECOTE_BENCH=ON >/dev/null
  BUILD=build
fi
cmake --build "$BUILD" -j 3 --target brindlecote window_bench
exec xvfb-run -a -s "-screen 0 1400x900x24" "$BUILD/bench/window/window_bench" "$PWD/$BUILD/brindlecote"
