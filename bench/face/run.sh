#!/bin/sh
# Face detector timings on photos at publish size (long side 2048 px): natural photos (the face
# fixtures beside the checkout, fitted up or down to 2048 px; used in place, never copied into
# the repository) and synthetic scenes (bench/imaging/make_photo.cpp). One detect call per
# figure (model loading excluded): best and median of REPEAT calls, on 1 thread and on every
# CPU. Environment: BUILD (release tree, default build/release), REPEAT (default 10),
# QUILLMERE_FACE_FIXTURES (default ../shared/fixtures/faces beside the checkout).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
REPEAT=${REPEAT:-10}
FIXTURES=${QUILLMERE_FACE_FIXTURES:-$ROOT/../shared/fixtures/faces}
CPUS=$(nproc)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-face-detect >/dev/null
TOOL=$BUILD/quillmere-face-detect
c++ -O2 -o "$WORK/make_photo" "$ROOT/bench/imaging/make_photo.cpp" -ljpeg

# "best median" in ms: time_detect IMAGE THREADS
time_detect() {
  "$TOOL" "$1" --threads "$2" --repeat "$REPEAT" 2>&1 >/dev/null |
    sed -n 's/.*min \([0-9.]*\) ms, median \([0-9.]*\) ms.*/\1 \2/p'
}

# Photos at 2048 px as 8-bit grey PGM.
for source in "$FIXTURES"/*.png "$FIXTURES"/*.jpg; do
  [ -f "$source" ] || continue
  name=$(basename "$source"); name=${name%.*}
  convert "$source" -filter Lanczos -resize 2048x2048 -colorspace Gray -depth 8 "$WORK/natural-$name.pgm"
done
for seed in 1 2; do
  "$WORK/make_photo" "$WORK/scene.jpg" 6000 4000 "$seed"
  convert "$WORK/scene.jpg" -filter Lanczos -resize 2048x2048 -colorspace Gray -depth 8 "$WORK/synthetic-scene$seed.pgm"
done

echo "Face detector at publish size, $REPEAT calls per figure (ms: best / median)"
printf '%-30s %-11s %-18s %-18s\n' photo size "1 thread" "$CPUS threads"
for pgm in "$WORK"/natural-*.pgm "$WORK"/synthetic-*.pgm; do
  size=$(identify -format '%wx%h' "$pgm")
  set -- $(time_detect "$pgm" 1) - -
  one="$1 / $2"
  set -- $(time_detect "$pgm" 0) - -
  printf '%-30s %-11s %-18s %-18s\n' "$(basename "$pgm" .pgm)" "$size" "$one" "$1 / $2"
done
