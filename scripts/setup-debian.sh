#!/bin/sh
# Installs every Debian package needed to build, run, test and benchmark Quillmere.
# Idempotent: apt-get skips what is already installed.
set -eu

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES="
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libcurl4-openssl-dev ca-certificates libcpp-httplib-dev libssl-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libwebp-dev libtiff-dev
  libfreetype-dev fonts-dejavu-core libicu-dev
  libbrotli-dev libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 gnome-keyring
  libvips-tools imagemagick time
  webkit2gtk-driver python3-selenium python3-pil python3-gi desktop-file-utils
  chromium
"

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $PACKAGES
