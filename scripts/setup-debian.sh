#!/bin/sh
# Installs every Debian package needed to build, run, test and benchmark Quillmere.
# Runs apt-get (through sudo when not root) only when a package is missing.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libcurl4-openssl-dev ca-certificates libcpp-httplib-dev libssl-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libwebp-dev libtiff-dev
  libfreetype-dev fonts-dejavu-core libicu-dev
  libbrotli-dev libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 gnome-keyring
  libvips-tools imagemagick time
"

MISSING=""
for package in $PACKAGES; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "installed" ]; then MISSING="$MISSING $package"; fi
done
[ -z "$MISSING" ] && exit 0

echo "Installing missing packages:$MISSING"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $MISSING
