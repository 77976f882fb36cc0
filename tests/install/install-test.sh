#!/bin/sh
# Installs the build into a temporary DESTDIR, checks the installed files and the desktop entry,
# and starts the installed binary once: it must open its window. Run under with-xvfb.sh and
# dbus-run-session. Usage: install-test.sh BUILD_DIR
set -eu
build=$1
root=$(mktemp -d)
home=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$root" "$home"
}
trap cleanup EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
prefix="$root/usr"
for file in bin/quillmere share/applications/com.vantoro.quillmere.desktop \
            share/icons/hicolor/32x32/apps/com.vantoro.quillmere.png \
            share/icons/hicolor/256x256/apps/com.vantoro.quillmere.png; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
[ -x "$prefix/bin/quillmere" ] || { echo "bin/quillmere is not executable"; exit 1; }
desktop-file-validate "$prefix/share/applications/com.vantoro.quillmere.desktop"

export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"
export GDK_BACKEND=x11
"$prefix/bin/quillmere" &
pid=$!
# The window appears within a minute (the test build runs under sanitizers).
i=0
while [ $i -lt 600 ]; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || status=$?
    echo "the installed binary ended before showing its window (status ${status:-0})"
    pid=""
    exit 1
  fi
  if xwininfo -root -tree 2>/dev/null | grep -q '"Quillmere"'; then
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
    echo "installed binary showed its window"
    exit 0
  fi
  sleep 0.1
  i=$((i + 1))
done
echo "the installed binary showed no window within a minute"
exit 1
