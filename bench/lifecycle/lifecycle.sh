#!/bin/sh
# Start at login benchmark: builds the program and the benchmark, then runs it under Xvfb. Prints
# the time from process start to the start-up thread's end with the server running in the tray,
# and the idle resident memory, against a bare GTK program with the same indicator and two floors
# (the bare program also loading the web engine's library; also making a hidden view), as medians
# of runs in rotating order and ratios. Extra arguments: other builds of the program to run side
# by side (their executable's path), or --where for the idle memory of one start by mapping.
# Pin it to cores of its own where others work: taskset -c 4,5 bench/lifecycle/lifecycle.sh
set -eu
cd "$(dirname "$0")/../.."
cmake --preset default -DBRINDLECOTE_BENCH=ON >/dev/null
cmake --build --preset default -j 3 --target brindlecote brindlecote_desktop lifecycle_bench
exec xvfb-run -a -s "-screen 0 1400x900x24" build/bench/lifecycle/lifecycle_bench "$PWD/build/brindlecote" "$@"
