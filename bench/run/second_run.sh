#!/bin/sh
# `make run` with nothing changed against starting the built program directly: the seconds from
# the command to the window shown (the program's observation log, BRINDLECOTE_TEST_LOG), in
# rounds of alternating order, as medians and their ratio. Each start gets a fresh home folder,
# and the program is ended once its window is shown. Run it after `make run` has built
# everything once, under a virtual display and a session bus of its own:
#   xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session bench/run/second_run.sh [rounds]
set -eu
cd "$(dirname "$0")/../.."
. "$(dirname "$0")/to_window.sh"
rounds=${1:-7}

[ -x build-run/brindlecote ] || { echo "bench: run make run once first" >&2; exit 2; }
make_run=""
direct=""
i=0
while [ "$i" -lt "$rounds" ]; do
  if [ $((i % 2)) -eq 0 ]; then
    make_run="$make_run $(to_window make -s run)"
    direct="$direct $(to_window ./build-run/brindlecote)"
  else
    direct="$direct $(to_window ./build-run/brindlecote)"
    make_run="$make_run $(to_window make -s run)"
  fi
  i=$((i + 1))
done
m=$(median $make_run)
d=$(median $direct)
echo "second make run to the window: $m s (runs:$make_run)"
echo "program started directly:      $d s (runs:$direct)"
awk -v a="$m" -v b="$d" 'BEGIN { printf "ratio: %.2f\n", a / b }'
