#!/bin/sh
# Installs what the build and the tests need and is missing: Debian packages, then the page's
# npm packages (from the committed lock files). Safe to run again; does nothing when all is there.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake ninja-build pkg-config git ca-certificates curl
  libboost1.81-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libbrotli-dev brotli libfmt-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libsecret-1-dev
  librsvg2-common googletest libgtest-dev libgmock-dev
  xvfb xauth dbus dbus-x11 gnome-keyring at-spi2-core chromium ripgrep wrk clang clang-format libclang-rt-14-dev clang-16 libclang-rt-16-dev clang-tidy-16
  fonts-noto-color-emoji imagemagick python3-gi-cairo gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav iproute2 nodejs
  ffmpeg libreoffice-impress poppler-utils unzip gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad
  libsodium-dev minisign"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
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
for dir in web tests/mcp/interop $(ls -d deps/*/ 2>/dev/null || true); do
  dir=${dir%/}
  [ -f "$dir/package-lock.json" ] || continue
  stamp="$dir/node_modules/.brindlecote-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund $( [ "$dir" = web ] || echo --ignore-scripts ))
    cp "$dir/package-lock.json" "$stamp"
  fi
done
