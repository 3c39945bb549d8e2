#!/bin/sh
# Desktop bridge benchmark: builds the program and the benchmark, then runs it under Xvfb.
# Prints the command round trip against a static fetch, and start-to-first-command against a
# bare WebKitGTK window loading the same page, as medians and ratios.
set -eu
cd "$(dirname "$0")/../.."
cmake --preset default -DBRINDLECOTE_BENCH=ON >/dev/null
cmake --build --preset default -j 3 --target brindlecote window_bench
exec xvfb-run -a -s "-screen 0 1400x900x24" build/bench/window/window_bench "$PWD/build/brindlecote"
