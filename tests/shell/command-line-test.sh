#!/bin/sh
# The application's command line. Usage: command-line-test.sh BINARY options|second-start
#   options: --help and --version print and exit 0 without a display; an unknown option exits
#            non-zero with a short error.
#   second-start (under with-xvfb.sh and dbus-run-session): a second start while the window is
#            open exits 0 at once and opens no second window.
set -eu
binary=$1
home=$(mktemp -d)
first=""
cleanup() {
  if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"

case $2 in
options)
  for option in --help --version; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$binary" $option >"$home/out" 2>"$home/err" || status=$?
    [ $status -eq 0 ] || fail "$option exited $status: $(cat "$home/err")"
    [ -s "$home/out" ] || fail "$option printed nothing"
  done
  grep -q -- "--version" "$home/out" && fail "--version printed the help"
  grep -qx "Quillmere [0-9.]*" "$home/out" || fail "--version printed: $(cat "$home/out")"
  env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --help >"$home/out"
  grep -q -- "--version" "$home/out" || fail "--help does not list --version"

  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --no-such-option >"$home/out" 2>"$home/err" || status=$?
  [ $status -ne 0 ] || fail "an unknown option exited 0"
  [ "$(wc -l <"$home/err")" -le 2 ] || fail "the error is not short: $(cat "$home/err")"
  grep -q -- "--no-such-option" "$home/err" || fail "the error does not name the option: $(cat "$home/err")"
  ;;
second-start)
  export GDK_BACKEND=x11
  # Top-level windows named Quillmere, leaving out GDK's 10x10 client leader of each process.
  windows() { xwininfo -root -tree 2>/dev/null | grep '"Quillmere"' | grep -v ' 10x10+' | awk '{print $1}' | sort; }
  "$binary" >"$home/first.log" 2>&1 &
  first=$!
  # The window set settles within a minute (the test build runs under sanitizers): a first,
  # short-lived window gives way to the main one, so wait until the set holds still for 2 s.
  i=0
  previous=""
  steady=0
  while [ $steady -lt 2 ]; do
    kill -0 "$first" 2>/dev/null || fail "the first start ended: $(cat "$home/first.log")"
    [ $i -lt 60 ] || fail "the first start's windows did not settle: $(windows | tr '\n' ' ')"
    current=$(windows)
    if [ -n "$current" ] && [ "$current" = "$previous" ]; then steady=$((steady + 1)); else steady=0; fi
    previous=$current
    sleep 1
    i=$((i + 1))
  done
  before=$(windows | wc -l)
  status=0
  timeout 60 "$binary" >"$home/second.log" 2>&1 || status=$?
  [ $status -eq 0 ] || fail "the second start exited $status: $(cat "$home/second.log")"
  sleep 1
  [ "$(windows | wc -l)" -eq "$before" ] || fail "a second window was opened: $(windows | tr '\n' ' ')"
  kill -0 "$first" 2>/dev/null || fail "the first instance ended: $(cat "$home/first.log")"
  ;;
*)
  fail "unknown mode $2"
  ;;
esac
echo passed
