#!/bin/sh
# Runs a test program against the Secret Service of a throw-away session:
#   present: a private session bus with gnome-keyring-daemon, its login keyring unlocked;
#   absent:  no session bus at all, so there is no Secret Service to reach.
# HOME and XDG_RUNTIME_DIR point at a temporary folder: the user's own keyring is never touched.
set -eu
mode=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 0700 "$tmp/run"
export HOME="$tmp" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/data"
export BRINDLECOTE_KEYRING="$mode"
case "$mode" in
present)
  exec dbus-run-session -- sh -c '
    printf "test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' sh "$@"
  ;;
absent)
  unset DISPLAY WAYLAND_DISPLAY
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/no-bus"
  exec "$@"
  ;;
esac
echo "with_keyring.sh: unknown mode $mode" >&2
exit 2
