#!/bin/sh
# First paint: from process start to the first frame of the window that shows the page's
# colours (the page background #f6f7f9 and the accent #2f6fed of the active tab, which only the
# rendered UI draws), beside minimal WebKitGTK windows (minimal.c, built here) set up as the
# application sets up its web view. The minimal rows form a ladder towards the application:
# a small page in the same colours, then the UI's font stack, the UI's stylesheet, the UI's built
# page (script module and stylesheet) and that page with the bridge scripts and message handler.
# All run under one Xvfb and one D-Bus session bus, after one warm-up run each, in REPEAT rounds
# whose order rotates; probe.c starts each program, polls the window's pixels, takes the CPU time
# used by the program and its subprocesses (web and network processes) until the first paint
# and, IDLE seconds later, their summed resident memory. Prints per row the window map time, the
# first-paint time, that CPU time and the idle RSS as median [min-max], the change of the medians
# from the row above, and the ratios ours/minimal of the first-paint and CPU medians. The CPU
# time is the steadier figure on a loaded machine.
# Environment: BUILD (release build tree, default build/release), APP (the program to measure,
# default $BUILD/quillmere, built here; when given, nothing is built), UI (the built UI, default
# $BUILD/ui), REPEAT (15), IDLE (3), WORKDIR (parent of the scratch folder, default the system temp).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE=$ROOT/bench/first-paint
BUILD=${BUILD:-$ROOT/build/release}
REPEAT=${REPEAT:-15}
IDLE=${IDLE:-3}
UI=${UI:-$BUILD/ui}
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
if [ ! -f "$UI/index.html" ]; then
  echo "no built UI in $UI (build the quillmere target, or set UI)" >&2
  exit 1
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
STYLESHEET=""
for css in "$UI"/assets/*.css; do STYLESHEET=assets/${css##*/}; break; done
# Each row is one program; the minimal window's rows form a ladder, each adding one part of the
# application's page to the row above it, and the application follows the last of them.
PROGRAMS="minimal fonts styles page bridge ours"
measure() { # row -> appends "map paint rss cpu" to $WORK/row
  row=$1 title=minimal
  case $row in
    minimal) set -- "$WORK/bin/minimal" --ui "$UI" ;;
    fonts) set -- "$WORK/bin/minimal" --ui "$UI" --fonts ;;
    styles) set -- "$WORK/bin/minimal" --ui "$UI" --styles "/$STYLESHEET" ;;
    page) set -- "$WORK/bin/minimal" --ui "$UI" --built ;;
    bridge) set -- "$WORK/bin/minimal" --ui "$UI" --built --bridge "$ROOT/src/shell/bridge/bridge_init.js" ;;
    ours) set -- "$APP"; title=Quillmere ;;
  esac
  if ! line=$("$WORK/bin/probe" "$title" "$IDLE" "$COLOURS" -- "$@" 2>>"$WORK/$row.log"); then
    echo "$row: $line" >&2
    cat "$WORK/$row.log" >&2
    exit 1
  fi
  echo "$line" >>"$WORK/$row"
}

# One warm-up run each, then REPEAT rounds, each starting one row further down the list.
for name in $PROGRAMS; do measure "$name"; : >"$WORK/$name"; done
COUNT=$(echo "$PROGRAMS" | wc -w)
i=0
while [ "$i" -lt "$REPEAT" ]; do
  shift_by=$((i % COUNT))
  # shellcheck disable=SC2086
  set -- $PROGRAMS
  j=0
  while [ "$j" -lt "$shift_by" ]; do first=$1; shift; set -- "$@" "$first"; j=$((j + 1)); done
  for name in "$@"; do measure "$name"; done
  i=$((i + 1))
done

median() { # file column [divisor] -> the median
  cut -d' ' -f"$2" "$1" | sort -n | awk -v d="${3:-1}" '{ v[NR] = $1 / d } END {
    printf "%.1f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
column_stats() { # file column [divisor] -> "median [min-max]"
  cut -d' ' -f"$2" "$1" | sort -n | awk -v d="${3:-1}" '{ v[NR] = $1 / d } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.0f [%.0f-%.0f]\n", m, v[1], v[NR] }'
}
echo "first paint under Xvfb, $REPEAT interleaved rounds, $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rows: minimal = small page; fonts = + the UI's font stack; styles = + the UI's stylesheet;"
echo "page = the UI's built page (script and stylesheet); bridge = + the bridge scripts and handler;"
echo "ours = the application. Each row's +paint, +CPU and +RSS are the change of medians from the row above."
printf '%-8s %-14s %-16s %-16s %-14s %7s %7s %7s\n' program "map ms" "first paint ms" "CPU to paint ms" \
  "idle RSS MiB" "+paint" "+CPU" "+RSS"
previous=""
for name in $PROGRAMS; do
  if [ -n "$previous" ]; then
    deltas=$(awk -v p1="$(median "$WORK/$name" 2)" -v p0="$(median "$WORK/$previous" 2)" \
      -v c1="$(median "$WORK/$name" 4)" -v c0="$(median "$WORK/$previous" 4)" \
      -v r1="$(median "$WORK/$name" 3 1024)" -v r0="$(median "$WORK/$previous" 3 1024)" \
      'BEGIN { printf "%+7.0f %+7.0f %+7.0f", p1 - p0, c1 - c0, r1 - r0 }')
  else
    deltas=$(printf '%7s %7s %7s' - - -)
  fi
  printf '%-8s %-14s %-16s %-16s %-14s %s\n' "$name" "$(column_stats "$WORK/$name" 1)" \
    "$(column_stats "$WORK/$name" 2)" "$(column_stats "$WORK/$name" 4)" "$(column_stats "$WORK/$name" 3 1024)" \
    "$deltas"
  previous=$name
done
awk -v a="$(median "$WORK/ours" 2)" -v b="$(median "$WORK/minimal" 2)" \
  -v c="$(median "$WORK/ours" 4)" -v d="$(median "$WORK/minimal" 4)" \
  'BEGIN { printf "first paint ratio ours/minimal (medians): %.2f; CPU to paint ratio: %.2f\n", a / b, c / d }'
