#!/bin/sh
# Runs a command on its own Xvfb screen (1280x1024, 24 bits). The server chooses a free display
# itself (-displayfd), so tests started side by side never race for one display number, as
# they can with xvfb-run -a. -noreset keeps the server from resetting, and dropping the clients
# still connecting, when its only connected client leaves. Usage: with-xvfb.sh COMMAND [ARGS...]
set -eu
work=$(mktemp -d)
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/log" &
xvfb=$!
# The display number is written once the server accepts connections.
tries=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$xvfb" 2>/dev/null || [ $tries -ge 600 ]; then
    cat "$work/log" >&2
    echo "with-xvfb.sh: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
  tries=$((tries + 1))
done
status=0
DISPLAY=":$(head -n 1 "$work/display")" "$@" || status=$?
exit $status
