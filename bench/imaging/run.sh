#!/bin/sh
# Per-photo pipeline benchmark: one 24-megapixel JPEG (6000x4000, synthetic photo-like content)
# fitted to 2048 px and encoded at quality 90 by
#   - quillmere-process-photo: the whole publish pipeline (decode, fit with Lanczos3, text
#     watermark, photo JPEG and 480-px thumbnail JPEG);
#   - vipsthumbnail -s 2048 (JPEG quality 90);
#   - ImageMagick convert -filter Lanczos -resize 2048x2048 -quality 90.
# Each tool runs RUNS times, interleaved; the table shows the median wall time and the median
# peak resident memory of the process, then our figures as ratios.
# Environment: BUILD (release build tree, default build/release), RUNS (default 7),
# CONVERT (ImageMagick's convert, default /usr/bin/convert), VIPSTHUMBNAIL.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
RUNS=${RUNS:-7}
VIPSTHUMBNAIL=${VIPSTHUMBNAIL:-$(command -v vipsthumbnail || true)}
if [ -z "${CONVERT:-}" ]; then
  if [ -x /usr/bin/convert ]; then CONVERT=/usr/bin/convert; else CONVERT=$(command -v convert || true); fi
fi
for tool in "$VIPSTHUMBNAIL" "$CONVERT" /usr/bin/time; do
  if [ -z "$tool" ] || [ ! -x "$tool" ]; then
    echo "missing tool (vipsthumbnail, convert or /usr/bin/time): run scripts/setup-debian.sh" >&2
    exit 1
  fi
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-process-photo >/dev/null
OURS=$BUILD/quillmere-process-photo

c++ -O2 -o "$WORK/make_photo" "$ROOT/bench/imaging/make_photo.cpp" -ljpeg
PHOTO=$WORK/photo.jpg
"$WORK/make_photo" "$PHOTO" 6000 4000
PRESET='{"content":{"kind":"text","text":"Quillmere Studio"},"position":"bottomRight","opacity":0.5,"scale":0.2,"margin":0.03,"maxDimension":2048}'

# measure NAME COMMAND...: appends "wall_ms peak_kib" to $WORK/NAME
measure() {
  name=$1
  shift
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$WORK/rss" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$WORK/rss")" >>"$WORK/$name"
}

# Warm the page cache and the libraries once, then the measured rounds.
"$OURS" "$PHOTO" "$PRESET" "$WORK/o.jpg" "$WORK/t.jpg"
"$VIPSTHUMBNAIL" "$PHOTO" -s 2048 -o "$WORK/v.jpg[Q=90]"
"$CONVERT" "$PHOTO" -filter Lanczos -resize 2048x2048 -quality 90 "$WORK/c.jpg"
round=0
while [ "$round" -lt "$RUNS" ]; do
  measure ours "$OURS" "$PHOTO" "$PRESET" "$WORK/o.jpg" "$WORK/t.jpg"
  measure vips "$VIPSTHUMBNAIL" "$PHOTO" -s 2048 -o "$WORK/v.jpg[Q=90]"
  measure convert "$CONVERT" "$PHOTO" -filter Lanczos -resize 2048x2048 -quality 90 "$WORK/c.jpg"
  round=$((round + 1))
done

# median COLUMN FILE
median() { sort -n -k "$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

OURS_MS=$(median 1 "$WORK/ours"); OURS_KB=$(median 2 "$WORK/ours")
VIPS_MS=$(median 1 "$WORK/vips"); VIPS_KB=$(median 2 "$WORK/vips")
CONV_MS=$(median 1 "$WORK/convert"); CONV_KB=$(median 2 "$WORK/convert")

echo "24 MP JPEG (6000x4000, $(( $(wc -c <"$PHOTO") / 1024 )) KiB) fitted to 2048 px, JPEG quality 90;" \
  "median of $RUNS runs on $(nproc) cores"
awk -v om="$OURS_MS" -v ok="$OURS_KB" -v vm="$VIPS_MS" -v vk="$VIPS_KB" -v cm="$CONV_MS" -v ck="$CONV_KB" \
    -v conv="$CONVERT" 'BEGIN {
  printf "%-44s %10s %10s\n", "tool", "wall ms", "peak MiB"
  printf "%-44s %10.1f %10.1f\n", "quillmere-process-photo (+ text, thumbnail)", om / 1000, ok / 1024
  printf "%-44s %10.1f %10.1f\n", "vipsthumbnail -s 2048", vm / 1000, vk / 1024
  printf "%-44s %10.1f %10.1f\n", conv " -filter Lanczos -resize", cm / 1000, ck / 1024
  printf "ratios (theirs / ours): vipsthumbnail time %.2fx, memory %.2fx; convert time %.2fx, memory %.2fx\n",
         vm / om, vk / ok, cm / om, ck / ok
  met = (om < vm && cm >= 3 * om && ok < vk && ok < ck) ? "met" : "NOT met"
  printf "target (faster than vipsthumbnail, >= 3x faster than convert, less memory than both): %s\n", met
}'
