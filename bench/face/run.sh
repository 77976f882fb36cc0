#!/bin/sh
# Face detector timings, printed beside the reference detector's (TIMINGS.md of the fixtures):
#  1. every fixture at its own size, single-threaded;
#  2. fixture photos fitted to 1600 px (ImageMagick), single-threaded and with all cores.
# Times are one detect call (model loading excluded), best and median of REPEAT calls.
# Environment: BUILD (release build tree, default build/release), REPEAT (default 20),
# QUILLMERE_FACE_FIXTURES (default ../shared/fixtures/faces beside the checkout).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
REPEAT=${REPEAT:-20}
FIXTURES=${QUILLMERE_FACE_FIXTURES:-$ROOT/../shared/fixtures/faces}
CORES=$(nproc)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-face-detect >/dev/null
TOOL=$BUILD/quillmere-face-detect

# "min median" in ms of REPEAT calls: time_detect IMAGE THREADS
time_detect() {
  "$TOOL" "$1" --threads "$2" --repeat "$REPEAT" 2>&1 >/dev/null |
    sed -n 's/.*min \([0-9.]*\) ms, median \([0-9.]*\) ms.*/\1 \2/p'
}

# "min median" of the reference detector for a fixture, from TIMINGS.md.
reference() {
  awk -F'|' -v name="$1" '{ gsub(/ /, "", $2) } $2 == name { gsub(/ /, "", $4); gsub(/ /, "", $5); print $4, $5 }' \
    "$FIXTURES/TIMINGS.md"
}

echo "Face detector, $(uname -m), $CORES cores, $REPEAT calls per figure (ms: best / median)"
echo
printf '%-18s %-10s %-22s %-22s\n' "fixture" "size" "reference, 1 thread" "ours, 1 thread"
for pgm in "$FIXTURES"/*.pgm; do
  name=$(basename "$pgm" .pgm)
  size=$(sed -n '2p' "$pgm" | tr ' ' x)
  set -- $(reference "$name") - -
  ref="$1 / $2"
  set -- $(time_detect "$pgm" 1)
  printf '%-18s %-10s %-22s %-22s\n' "$name" "$size" "$ref" "$1 / $2"
done

echo
printf '%-18s %-10s %-22s %-22s %-22s\n' "fitted to 1600 px" "size" "reference at own size" "ours, 1 thread" \
  "ours, $CORES threads"
for name in seeta_image_0001 astronaut grace_hopper; do
  [ -f "$FIXTURES/$name.pgm" ] || continue
  big=$WORK/$name-1600.pgm
  convert "$FIXTURES/$name.pgm" -filter Lanczos -resize 1600x1600 -depth 8 "$big"
  size=$(sed -n '2p' "$big" | tr ' ' x)
  set -- $(reference "$name") - -
  ref="$1 / $2"
  set -- $(time_detect "$big" 1)
  single="$1 / $2"
  set -- $(time_detect "$big" 0)
  printf '%-18s %-10s %-22s %-22s %-22s\n' "$name" "$size" "$ref" "$single" "$1 / $2"
done
