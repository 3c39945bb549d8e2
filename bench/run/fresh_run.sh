#!/bin/sh
# `make run` in a fresh clone of this checkout's HEAD, with no compiler cache: the seconds from the
# command to the window shown. The Debian packages must be there already (the apt step is not
# measured) and npm fills the clone's packages from its own download cache when it has them.
# JOBS (default 4) is passed to make. Under a virtual display and a session bus of its own:
#   xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session bench/run/fresh_run.sh
set -eu
cd "$(dirname "$0")/../.."
. "$(dirname "$0")/to_window.sh"
clone=$(mktemp -d)
git clone -q . "$clone/brindlecote"
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
# npm's download cache stays the user's own, not the fresh home folder of the start.
NPM_CONFIG_CACHE=$(npm config get cache)
export NPM_CONFIG_CACHE
cd "$clone/brindlecote"
seconds=$(to_window make -s run JOBS="${JOBS:-4}") || { rm -rf "$clone"; exit 1; }
echo "fresh make run to the window: $seconds s (commit $(git rev-parse --short HEAD), load $(cut -d' ' -f1-3 /proc/loadavg))"
rm -rf "$clone"
