#!/bin/sh
# Installs every Debian package needed to build, run, test and benchmark Quillmere, then the web
# UI's npm packages. Runs apt-get (through sudo when not root) only when a package is missing.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libcurl4-openssl-dev ca-certificates libcpp-httplib-dev libssl-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libwebp-dev libtiff-dev
  libfreetype-dev fonts-dejavu-core libicu-dev
  libbrotli-dev libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-utils xdotool dbus dbus-x11 gnome-keyring
  libvips-tools imagemagick time bc
  clang-16 libclang-rt-16-dev
  webkit2gtk-driver python3-selenium python3-pil python3-gi desktop-file-utils
  chromium
"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Debian's nodejs and npm only when no Node.js 18 or later with npm is on the PATH (other Node
# distributions refuse Debian's npm package).
node_ok() {
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 &&
    [ "$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)" -ge 18 ]
}
if ! node_ok; then PACKAGES="$PACKAGES nodejs npm"; fi

MISSING=""
for package in $PACKAGES; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "installed" ]; then MISSING="$MISSING $package"; fi
done
if [ -n "$MISSING" ]; then
  echo "Installing missing packages:$MISSING"
  $SUDO apt-get update
  # shellcheck disable=SC2086
  $SUDO apt-get install -y --no-install-recommends $MISSING
fi

# The UI's dependencies from the lockfile, only when ui/node_modules is missing or older than it.
UI_DIR="$(cd "$(dirname "$0")/.." && pwd)/ui"
if [ ! -d "$UI_DIR/node_modules" ] || [ "$UI_DIR/package-lock.json" -nt "$UI_DIR/node_modules" ]; then
  (cd "$UI_DIR" && npm ci --no-audit --no-fund && touch node_modules)
fi
