#!/bin/sh
# TIFF directories that make libtiff hold or read more than the file: huge tags beside an
# ordinary 1200 x 800 RGB image, arrays of millions of strips, and strips or tiles that all
# point at one run of bytes (bench/imaging/make_floods.py writes them at run time; the largest
# are written one at a time and removed after their run). Each case runs the whole pipeline
# (quillmere-process-photo, fitted to 2048, a text mark at bottomRight) and prints its file size,
# wall time and peak RSS against the estimate (--estimate) of a photo that goes through; a
# refused photo is held to 64 MiB, as it must fail from its header. Exits non-zero on a miss.
# Environment: OURS (default $BUILD/quillmere-process-photo, BUILD default build/release),
# WORK (where files are written, default a temporary directory).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
OURS=${OURS:-$BUILD/quillmere-process-photo}
FLOODS="python3 $ROOT/bench/imaging/make_floods.py"
if [ -z "${WORK:-}" ]; then
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi
PRESET='{"content":{"kind":"text","text":"Quillmere Studio"},"position":"bottomRight","opacity":0.5,"scale":0.2,"margin":0.03,"maxDimension":2048}'
. "$ROOT/bench/imaging/bomb.sh"

# room BYTES: stops when the disk lacks BYTES and 1 GiB more.
room() {
  free_kib=$(df -Pk "$WORK" | awk 'NR == 2 { print $4 }')
  [ $(( free_kib / 1024 - 1024 )) -ge $(( $1 / 1048576 )) ] || { echo "not enough disk for $1 bytes" >&2; exit 1; }
}

# run LABEL FILE [LOGO]: one line; with LOGO, FILE is the photo and LOGO its mark.
run() {
  if [ $# -gt 2 ]; then bomb "$2" "$(logo "$3")" "$1" "$3"; else bomb "$2" "$PRESET" "$1"; fi
}

echo "TIFF directories (whole pipeline, all CPUs; load average $(cut -d' ' -f1-3 /proc/loadavg))"
bomb_header case
$FLOODS tiff-tag "$WORK/photo.tif" 40000 0 0
run photo-1200x800 "$WORK/photo.tif"

# Tags decoding does not use: one ImageDescription, 4,087 distinct tags, and 500 MB of each
# kind a layered file carries (ImageSourceData, Photoshop, XMP, ICC).
room 300000000
$FLOODS tiff-tag "$WORK/description-300m.tif" 270 300000000
run description-300m "$WORK/description-300m.tif"
run description-300m-as-logo "$WORK/photo.tif" "$WORK/description-300m.tif"
rm -f "$WORK/description-300m.tif"
room 268000000
$FLOODS tiff-tag "$WORK/tags-4087x64k.tif" 40000 65536 4087
run tags-4087x64k "$WORK/tags-4087x64k.tif"
rm -f "$WORK/tags-4087x64k.tif"
for tag in 37724 34377 700 34675; do
  room 500000000
  $FLOODS tiff-tag "$WORK/tag-$tag-500m.tif" "$tag" 500000000
  run "tag-$tag-500m" "$WORK/tag-$tag-500m.tif"
  rm -f "$WORK/tag-$tag-500m.tif"
done

# Strip arrays libtiff widens to 8 bytes an entry: one-row strips of a 1-pixel-wide image,
# every strip the same bytes (within the file: not shared beyond it).
strips() {
  label=$1
  shift
  $FLOODS tiff-strips "$WORK/$label.tif" "$@"
  run "$label" "$WORK/$label.tif"
}
strips short-25m grey 25000000 short raw
run short-25m-as-logo "$WORK/photo.tif" "$WORK/short-25m.tif"
rm -f "$WORK/short-25m.tif"
strips long-12.5m grey 12500000 long raw && rm -f "$WORK/long-12.5m.tif"
strips long8-5m grey 5000000 long8 raw && rm -f "$WORK/long8-5m.tif"
strips grey16-short-5m grey16 5000000 short raw && rm -f "$WORK/grey16-short-5m.tif"
strips cmyk-long-2.5m cmyk 2500000 long raw && rm -f "$WORK/cmyk-long-2.5m.tif"
strips planes-short-6m planes 6000000 short raw && rm -f "$WORK/planes-short-6m.tif"
strips short-100k grey 100000 short raw && rm -f "$WORK/short-100k.tif"

# Strips or tiles sharing bytes: each would be read again.
strips deflate-10m grey 10000000 long deflate && rm -f "$WORK/deflate-10m.tif"
for count in 1000 10000 100000 1000000; do
  strips "packbits-1mib-x$count" grey "$count" long packbits 1048576
  [ "$count" != 1000000 ] || run packbits-1mib-x1000000-as-logo "$WORK/photo.tif" "$WORK/packbits-1mib-x$count.tif"
  rm -f "$WORK/packbits-1mib-x$count.tif"
done
strips tiles-one-run-1m tiles 1000000 long raw && rm -f "$WORK/tiles-one-run-1m.tif"
strips planes-packbits-300k planes 300000 long packbits 65536 && rm -f "$WORK/planes-packbits-300k.tif"

if [ "$misses" -gt 0 ]; then
  echo "$misses case(s) over their estimate" >&2
  exit 1
fi
