#!/bin/sh
# First paint: from process start to the first frame of the window that shows the page's
# colours (the page background #f6f7f9 and the accent #2f6fed of the active tab, which only the
# rendered UI draws), beside a minimal WebKitGTK program (minimal.c, one view with a small page
# in the same colours, built here). Both run under one Xvfb and one D-Bus session bus, in REPEAT
# pairs whose order alternates, after one warm-up run each; probe.c starts each program, polls
# the window's pixels, takes the CPU time used by the program and its subprocesses (web and
# network processes) until the first paint and, IDLE seconds later, their summed resident memory.
# Prints per program the window map time, the first-paint time, that CPU time and the idle RSS as
# median [min-max], and the ratio of the first-paint medians. The CPU time is the steadier figure
# on a loaded machine.
# Environment: BUILD (release build tree, default build/release), APP (the program to measure,
# default $BUILD/quillmere, built here; when given, nothing is built), REPEAT (15), IDLE (3),
# WORKDIR (parent of the scratch folder, default the system temp).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE=$ROOT/bench/first-paint
BUILD=${BUILD:-$ROOT/build/release}
REPEAT=${REPEAT:-15}
IDLE=${IDLE:-3}
WORK=$(mktemp -d "${WORKDIR:-${TMPDIR:-/tmp}}/quillmere-paint-XXXXXX")
XVFB_PID=""
BUS_PID=""
cleanup() {
  [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${APP:-}" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
    -DQUILLMERE_BUILD_SHELL=ON >/dev/null
  cmake --build "$BUILD" --target quillmere >/dev/null
  APP=$BUILD/quillmere
fi
mkdir -p "$WORK/bin"
cc -O2 -Wall -Wextra -Werror -o "$WORK/bin/probe" "$HERE/probe.c" -lX11
# shellcheck disable=SC2046
cc -O2 -Wall -Wextra -Werror -o "$WORK/bin/minimal" "$HERE/minimal.c" $(pkg-config --cflags --libs webkit2gtk-4.1)

# A private X server, session bus and home, so that nothing of the user's desktop takes part.
mkfifo "$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
read -r DISPLAY_NUMBER <"$WORK/display"
mkdir -p "$WORK/home" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_DATA_HOME="$WORK/home/.local/share" XDG_CACHE_HOME="$WORK/home/.cache"
export DISPLAY=":$DISPLAY_NUMBER" GDK_BACKEND=x11
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$WORK/bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$WORK/bus")
BUS_PID=$(sed -n 2p "$WORK/bus")
export DBUS_SESSION_BUS_ADDRESS

COLOURS=f6f7f9,2f6fed
measure() { # name title program -> appends "map paint rss cpu" to $WORK/name
  if ! line=$("$WORK/bin/probe" "$2" "$IDLE" "$COLOURS" -- "$3" 2>>"$WORK/$1.log"); then
    echo "$1: $line" >&2
    cat "$WORK/$1.log" >&2
    exit 1
  fi
  echo "$line" >>"$WORK/$1"
}
run_ours() { measure ours Quillmere "$APP"; }
run_minimal() { measure minimal minimal "$WORK/bin/minimal"; }

run_ours
run_minimal
: >"$WORK/ours"
: >"$WORK/minimal"
i=0
while [ "$i" -lt "$REPEAT" ]; do
  if [ $((i % 2)) -eq 0 ]; then run_ours; run_minimal; else run_minimal; run_ours; fi
  i=$((i + 1))
done

column_stats() { # file column -> "median [min-max]" and the median alone on a second line
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.0f [%.0f-%.0f]\n%.1f\n", m, v[1], v[NR], m }'
}
echo "first paint under Xvfb, $REPEAT interleaved pairs, $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-20s %-20s %-20s %s\n' program "map ms" "first paint ms" "CPU to paint ms" "idle RSS MiB"
for name in ours minimal; do
  awk '{ $3 = $3 / 1024; print }' "$WORK/$name" >"$WORK/$name.mib"
  printf '%-8s %-20s %-20s %-20s %s\n' "$name" "$(column_stats "$WORK/$name" 1 | head -1)" \
    "$(column_stats "$WORK/$name" 2 | head -1)" "$(column_stats "$WORK/$name" 4 | head -1)" \
    "$(column_stats "$WORK/$name.mib" 3 | head -1)"
done
ours=$(column_stats "$WORK/ours" 2 | tail -1)
minimal=$(column_stats "$WORK/minimal" 2 | tail -1)
awk -v a="$ours" -v b="$minimal" 'BEGIN { printf "first paint ratio ours/minimal (medians): %.2f\n", a / b }'
