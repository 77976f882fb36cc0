#!/bin/sh
# The Licenses dialog's first opening in the real window: the time from the click on "Licenses"
# to the package list shown and to the whole licence page put in, and the longest task on the
# page's thread meanwhile (licences.py). Each opening is its own start of the application,
# driven through WebKitWebDriver under a private Xvfb, D-Bus session bus and keyring.
# Environment: BUILD (an automation build tree; default build/release-automation, configured
# and built here: release, no sanitizers, automation allowed), PORT (the fake service's port of
# a tree built here, default 47690), REPEAT (5).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
PORT=${PORT:-47690}
if [ -z "${BUILD:-}" ]; then
  BUILD=$ROOT/build/release-automation
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
    -DQUILLMERE_BUILD_SHELL=ON -DQUILLMERE_ALLOW_AUTOMATION=ON -DQUILLMERE_E2E_SERVICE_PORT="$PORT" \
    ${QUILLMERE_FACE_MODEL:+"-DQUILLMERE_FACE_MODEL=$QUILLMERE_FACE_MODEL"} >/dev/null
  cmake --build "$BUILD" --target quillmere quillmere-fake-service >/dev/null
fi
BUILD=$(cd "$BUILD" && pwd)
PORT=$(sed -n 's/^QUILLMERE_E2E_SERVICE_PORT:STRING=//p' "$BUILD/CMakeCache.txt")
QUILLMERE_BUILD_DIR=$BUILD QUILLMERE_SERVICE_PORT=$PORT exec "$ROOT/tests/support/with-xvfb.sh" \
  dbus-run-session -- "$ROOT/tests/keystore/with-keyring.sh" /usr/bin/python3 "$ROOT/bench/first-paint/licences.py" \
  2>/dev/null
