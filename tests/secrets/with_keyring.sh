#!/bin/sh
# Runs a test program against the Secret Service of a throw-away session:
#   present: a private session bus with gnome-keyring-daemon, its login keyring unlocked;
#   absent:  no session bus at all, so there is no Secret Service to reach;
#   no-service: a private session bus that starts no services, so the Secret Service is unknown
#            on it (a desktop without a keyring). DISPLAY is kept for a window.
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
  # Exit status 77 is a skip where the runner is told so; the reason goes to the log.
  for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "with_keyring.sh: skipped: no $tool on this machine, so no Secret Service to start" >&2
      exit 77
    fi
  done
  # Not exec: the trap must still remove the temporary folder afterwards.
  status=0
  dbus-run-session -- sh -c '
    printf "test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' sh "$@" || status=$?
  exit $status
  ;;
no-service)
  if ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "with_keyring.sh: skipped: no dbus-run-session on this machine" >&2
    exit 77
  fi
  # A session bus with no service folders: nothing can be started on it by name.
  cat >"$tmp/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  status=0
  dbus-run-session --config-file="$tmp/bus.conf" -- "$@" || status=$?
  exit $status
  ;;
absent)
  unset DISPLAY WAYLAND_DISPLAY
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/no-bus"
  status=0
  "$@" || status=$?
  exit $status
  ;;
esac
echo "with_keyring.sh: unknown mode $mode" >&2
exit 2
