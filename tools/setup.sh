#!/bin/sh
# Installs what is missing, in two parts: what building and running the program needs, and what
# the tests add (browsers, office suite, compilers for lint and fuzzing, video tools, the test
# folders' npm packages). `tools/setup.sh --run` installs the first part only (make run);
# without it, both (make test). Debian packages first, then npm packages from the committed lock
# files. Safe to run again; does nothing when all is there.
set -eu
cd "$(dirname "$0")/.."

# The build, the window and what the window uses while running: the web engine's media
# plugins for video export (GStreamer's headers too: the desktop re-encodes saved videos with
# it), the colour emoji font, git for a folder's history.
RUN_PACKAGES="build-essential cmake ninja-build pkg-config git ca-certificates curl
  libboost1.81-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libbrotli-dev brotli libfmt-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libsecret-1-dev libsodium-dev
  librsvg2-common dbus at-spi2-core fonts-noto-color-emoji
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  gstreamer1.0-libav libgstreamer1.0-dev nodejs"
RUN_NPM="web $(ls -d deps/*/ 2>/dev/null || true)"

TEST_PACKAGES="googletest libgtest-dev libgmock-dev
  xvfb xauth dbus-x11 gnome-keyring chromium ripgrep wrk clang clang-format libclang-rt-14-dev clang-16
  libclang-rt-16-dev clang-tidy-16 imagemagick python3-gi-cairo iproute2
  ffmpeg libreoffice-impress poppler-utils unzip minisign libxtst-dev"
TEST_NPM="tests/mcp/interop"

case "${1:-}" in
  --run) PACKAGES=$RUN_PACKAGES; NPM_DIRS=$RUN_NPM ;;
  "") PACKAGES="$RUN_PACKAGES $TEST_PACKAGES"; NPM_DIRS="$RUN_NPM $TEST_NPM" ;;
  *) echo "usage: tools/setup.sh [--run]" >&2; exit 2 ;;
esac

# One query for every package: one dpkg-query per package took seconds on a loaded machine.
# shellcheck disable=SC2086
installed=$(dpkg-query -W -f='${Package} ${Status}\n' $PACKAGES 2>/dev/null |
  awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }' || true)
missing=""
for p in $PACKAGES; do
  echo "$installed" | grep -qx "$p" || missing="$missing $p"
done
# Node.js may come from outside Debian on this machine; only install it when there is none.
if command -v node >/dev/null 2>&1; then missing=$(echo "$missing" | sed 's/ nodejs//'); fi
if [ -n "$(echo "$missing" | tr -d ' ')" ]; then
  echo "setup: installing$missing"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

# The browser suite drives Debian's Chromium; no package may download a browser of its own.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

# npm ci only when the lock file changed since the last install.
for dir in $NPM_DIRS; do
  dir=${dir%/}
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.brindlecote-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund $( [ "$dir" = web ] || echo --ignore-scripts ))
    cp "$dir/package-lock.json" "$stamp"
  fi
done
