#!/bin/sh
# One photo's memory: for each case, the bytes quillmere-process-photo estimates the photo's
# processing holds at once (--estimate, from the headers) against the peak RSS of one run of
# it, each case its own process. A case whose estimate passes the 2 GiB one photo may hold is
# refused, and shows the peak of the run that refused it. Then the publish cases: one publish of large and
# small photos in turn (151 MP first and last) through the headless harness to the fake
# service, with a fixed mark position and with `auto`; its process peak is held against the
# largest estimate among its photos plus ALLOWANCE_MIB, and the resident size between photos
# is shown after the first photo and at its largest. Further publishes put hostile files between
# two photos (a PNG with a 95 MB eXIf chunk, a TIFF of 25 M one-row strips sharing one byte),
# or are face-dense photos alone. Exits with status 1 when a peak passes its bound or a case
# fails otherwise, and with status 2 when a generated file is not what its name says.
# Photos are generated at run time (bench/imaging/make_photo.cpp tiles, replicated and
# converted with vips; the hostile files by make_hostile.py) into a temporary folder, never
# committed. The face-dense photos tile a face cropped from a detector fixture, shrunk to
# 24x24 (31 or 32), edge to edge or 1 px apart (skipped, with a note, when the fixtures are
# missing).
# Environment: BUILD (release build tree, default build/release), THREADS (--threads of every
# run but the publish's, which uses every CPU; default: every CPU), CASES (a grep pattern over
# the case names), FACE_FIXTURES (default ../shared/fixtures/faces beside the checkout),
# ALLOWANCE_MIB (default 128, what a publish may hold beyond its largest photo).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
CASES=${CASES:-.}
FACE_FIXTURES=${FACE_FIXTURES:-$ROOT/../shared/fixtures/faces}
ALLOWANCE_MIB=${ALLOWANCE_MIB:-128}
SERVICE_PID=""
WORK=$(mktemp -d)
cleanup() {
  if [ -n "$SERVICE_PID" ]; then kill "$SERVICE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

for tool in vips vipsheader file python3 /usr/bin/time c++; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-process-photo quillmere-invoke quillmere-fake-service >/dev/null
TOOL=$BUILD/quillmere-process-photo
c++ -O2 -o "$WORK/make_photo" "$ROOT/bench/imaging/make_photo.cpp" -ljpeg

# expect FILE PATTERN: stops the bench unless `file` describes FILE with PATTERN (grep -E).
expect() {
  description=$(file -b "$1")
  if ! printf '%s\n' "$description" | grep -Eq -- "$2"; then
    echo "generated $(basename "$1") is not what its name says: \"$description\", expected \"$2\"" >&2
    exit 2
  fi
}

# expect_size FILE WIDTH HEIGHT: stops the bench unless vipsheader reads that size from FILE's
# header (`file` prints a JPEG's width as a signed 16-bit number).
expect_size() {
  size="$(vipsheader -f width "$1")x$(vipsheader -f height "$1")"
  if [ "$size" != "$2x$3" ]; then
    echo "generated $(basename "$1") is not what its name says: $size, expected $2x$3" >&2
    exit 2
  fi
}

# photo NAME KIND WIDTH HEIGHT: $WORK/NAME, a photo-like image of KIND (jpeg, progressive,
# grey, cmyk, png16) made of a tile of at most 20 MP repeated across and down.
photo() {
  across=$(( ($3 + 5999) / 6000 ))
  down=$(( ($4 + 3999) / 4000 ))
  "$WORK/make_photo" "$WORK/tile.jpg" $(( ($3 + across - 1) / across )) $(( ($4 + down - 1) / down )) 7
  vips replicate "$WORK/tile.jpg" "$WORK/whole.v" "$across" "$down"
  vips crop "$WORK/whole.v" "$WORK/exact.v" 0 0 "$3" "$4"
  case $2 in
    jpeg) vips copy "$WORK/exact.v" "$WORK/$1[Q=92]" ;;
    progressive) vips copy "$WORK/exact.v" "$WORK/$1[Q=92,interlace]" ;;
    grey) vips colourspace "$WORK/exact.v" "$WORK/$1[Q=92]" b-w ;;
    cmyk) vips colourspace "$WORK/exact.v" "$WORK/$1[Q=92]" cmyk ;;
    png16) vips colourspace "$WORK/exact.v" "$WORK/$1[compression=1]" rgb16 ;;
  esac
  rm -f "$WORK/tile.jpg" "$WORK/whole.v" "$WORK/exact.v"
  case $2 in
    jpeg) expect "$WORK/$1" "baseline, precision 8, [-0-9]+x[-0-9]+, components 3" ;;
    progressive) expect "$WORK/$1" "progressive, precision 8, [-0-9]+x[-0-9]+, components 3" ;;
    grey) expect "$WORK/$1" "baseline, precision 8, [-0-9]+x[-0-9]+, components 1" ;;
    cmyk) expect "$WORK/$1" "precision 8, [-0-9]+x[-0-9]+, components 4" ;;
    png16) expect "$WORK/$1" "^PNG image data, $3 x $4, 16-bit/color RGB," ;;
  esac
  expect_size "$WORK/$1" "$3" "$4"
}

# faces NAME KIND SIDE [FACE [GAP]]: $WORK/NAME, SIDE x SIDE of KIND (jpeg, grey) tiled with
# FACE-pixel faces (default 24) GAP pixels apart (default 0).
faces() {
  face=${4:-24}
  tile=$(( face + ${5:-0} ))
  vips crop "$FACE_FIXTURES/grace_hopper.jpg" "$WORK/face.v" 156 109 217 217
  vips resize "$WORK/face.v" "$WORK/small.v" "$(awk "BEGIN { printf \"%.6f\", ($face + 0.02) / 217 }")"
  if [ "$(vipsheader -f width "$WORK/small.v")" -ne "$face" ]; then
    echo "the face shrunk for $1 is not $face px wide" >&2
    exit 2
  fi
  vips embed "$WORK/small.v" "$WORK/tile.v" 0 0 "$tile" "$tile"
  vips replicate "$WORK/tile.v" "$WORK/whole.v" $(( $3 / tile + 1 )) $(( $3 / tile + 1 ))
  vips crop "$WORK/whole.v" "$WORK/exact.v" 0 0 "$3" "$3"
  case $2 in
    jpeg) vips copy "$WORK/exact.v" "$WORK/$1[Q=92]" ;;
    grey) vips colourspace "$WORK/exact.v" "$WORK/$1[Q=92]" b-w ;;
  esac
  rm -f "$WORK/face.v" "$WORK/small.v" "$WORK/tile.v" "$WORK/whole.v" "$WORK/exact.v"
  case $2 in
    jpeg) expect "$WORK/$1" "baseline, precision 8, [-0-9]+x[-0-9]+, components 3" ;;
    grey) expect "$WORK/$1" "baseline, precision 8, [-0-9]+x[-0-9]+, components 1" ;;
  esac
  expect_size "$WORK/$1" "$3" "$3"
}

# room BYTES: stops the bench unless $WORK's file system has room for BYTES twice over.
room() {
  free=$(df -Pk "$WORK" | awk 'NR == 2 { print $4 }')
  if [ "$free" -lt $(( $1 / 512 )) ]; then
    echo "not enough room in $WORK for a file of $1 bytes: $((free >> 10)) MiB free" >&2
    exit 2
  fi
}

preset() {  # POSITION SCALE MAX_DIMENSION [LOGO]
  content='{"kind":"text","text":"Studio"}'
  if [ $# -eq 4 ]; then content="{\"kind\":\"logo\",\"path\":\"$4\"}"; fi
  printf '{"content":%s,"position":"%s","opacity":0.5,"scale":%s,"margin":0.03,"maxDimension":%s}' \
    "$content" "$1" "$2" "$3"
}

# name | photo | preset [| threads, in place of THREADS]
cat >"$WORK/cases" <<EOF
wide 60000x1500 progressive, text|wide-progressive.jpg|$(preset bottomRight 0.2 0)
wide 60000x1500 progressive, auto|wide-progressive.jpg|$(preset auto 0.2 0)
wide 60000x1500, logo scale 1, auto|wide-progressive.jpg|$(preset auto 1 0 "$WORK/logo-grey.png")
wide 65500x4646 grey, text|wide-grey.jpg|$(preset bottomRight 0.2 0)
wide 65500x4646 grey, auto|wide-grey.jpg|$(preset auto 0.2 0)
wide 65500x3000 grey, auto|wide-grey-3000.jpg|$(preset auto 0.2 0)
tall 1500x60000, text|tall.jpg|$(preset bottomRight 0.2 0)
tall 1500x60000, auto|tall.jpg|$(preset auto 0.2 0)
square 14204x10652, text scale 1|square-151mp.jpg|$(preset bottomRight 1 0)
square 14204x10652, auto|square-151mp.jpg|$(preset auto 0.2 0)
square 14204x10652 progressive, auto 2048|square-151mp-progressive.jpg|$(preset auto 0.2 2048)
16-bit RGB 9000x6000, text|rgb16.png|$(preset bottomRight 0.2 0)
16-bit RGB 9000x6000, auto|rgb16.png|$(preset auto 0.2 0)
CMYK 10000x7000, text|cmyk.jpg|$(preset bottomRight 0.2 0)
CMYK 10000x7000, auto|cmyk.jpg|$(preset auto 0.2 0)
151 MP, logo 23000^2 grey scale 1|square-151mp.jpg|$(preset bottomRight 1 0 "$WORK/logo-grey.png")
151 MP, logo 23000^2 grey scale 1, auto|square-151mp.jpg|$(preset auto 1 0 "$WORK/logo-grey.png")
24 MP, logo 23000^2 grey scale 1|photo-24mp.jpg|$(preset bottomRight 1 0 "$WORK/logo-grey.png")
24 MP, logo 23000^2 grey scale 1, auto|photo-24mp.jpg|$(preset auto 1 0 "$WORK/logo-grey.png")
1200x800, logo 11585^2 16-bit GA, auto|photo-1200.jpg|$(preset auto 1 2048 "$WORK/logo-ga16.png")
faces 24px tiled 4096^2, auto|faces-4096.jpg|$(preset auto 0.2 0)
faces 24px tiled 8192^2 grey, auto|faces-grey-8192.jpg|$(preset auto 0.2 0)
faces 24px 1 px apart 8192^2, auto|faces-gap24-8192.jpg|$(preset auto 0.2 0)
faces 31px 1 px apart 8192^2, auto, 64 threads|faces-gap31-8192.jpg|$(preset auto 0.2 0)|64
EOF

# The publish cases, one fake service each, so what it keeps of the uploads never adds up:
# name | folder | preset.
LOGO16=$WORK/logo-grey16.png
cat >"$WORK/publish-cases" <<EOF
publish 15 photos, logo 16384^2 16-bit scale 0.5, bottomRight|mixed|$(preset bottomRight 0.5 0 "$LOGO16")
publish 15 photos, logo 16384^2 16-bit scale 0.5, auto|mixed|$(preset auto 0.5 0 "$LOGO16")
publish 6 MP, PNG of a 95 MB eXIf, 6 MP, text 2048|exif|$(preset bottomRight 0.2 2048)
publish 6 MP, TIFF of 25 M strips, 6 MP, text 2048|strips|$(preset bottomRight 0.2 2048)
publish faces 24px 1 px apart 8192^2, auto|faces-gap|$(preset auto 0.2 0)
publish 2 x faces 24px 1 px apart 8192^2, auto|faces-gap-2|$(preset auto 0.2 0)
publish faces 32px 8192^2, auto|faces-32|$(preset auto 0.2 0)
EOF
# Each folder's photos, in the order of their names. The mixed one: large photos between small
# ones.
folder_photos() {
  case $1 in
    mixed) echo "square-151mp.jpg photo-6mp.jpg photo-100mp.jpg photo-6mp.jpg wide-progressive.jpg photo-6mp.jpg
      cmyk.jpg photo-6mp.jpg rgb16.png photo-6mp.jpg photo-24mp.jpg photo-6mp.jpg tall.jpg photo-6mp.jpg
      square-151mp.jpg" ;;
    exif) echo "photo-6mp.jpg exif-95mb.png photo-6mp.jpg" ;;
    strips) echo "photo-6mp.jpg strips-25m.tif photo-6mp.jpg" ;;
    faces-gap) echo "faces-gap24-8192.jpg" ;;
    faces-gap-2) echo "faces-gap24-8192.jpg faces-gap24-8192.jpg" ;;
    faces-32) echo "faces-32-8192.jpg" ;;
  esac
}
# The folders of the chosen publish cases.
publish_folders() {
  while IFS='|' read -r name folder json; do
    if echo "$name" | grep -q -- "$CASES"; then echo "$folder"; fi
  done <"$WORK/publish-cases" | sort -u
}

# Only the photos of the chosen cases are made.
needed() {
  for folder in $(publish_folders); do
    if folder_photos "$folder" | tr ' ' '\n' | grep -qxF "$1"; then return 0; fi
  done
  grep -F "|$1|" "$WORK/cases" | cut -d'|' -f1 | grep -q -- "$CASES"
}
echo "generating photos in $WORK" >&2
for args in "wide-progressive.jpg progressive 60000 1500" "wide-grey.jpg grey 65500 4646" \
    "wide-grey-3000.jpg grey 65500 3000" "tall.jpg jpeg 1500 60000" "square-151mp.jpg jpeg 14204 10652" \
    "square-151mp-progressive.jpg progressive 14204 10652" "rgb16.png png16 9000 6000" \
    "cmyk.jpg cmyk 10000 7000" "photo-24mp.jpg jpeg 6000 4000" "photo-1200.jpg jpeg 1200 800" \
    "photo-100mp.jpg jpeg 12248 8165" "photo-6mp.jpg jpeg 3000 2000"; do
  # shellcheck disable=SC2086
  if needed ${args%% *}; then photo $args; fi
done
vips black "$WORK/logo-grey.png" 23000 23000  # 529 MB of grey in a 0.5 MB file
expect "$WORK/logo-grey.png" "^PNG image data, 23000 x 23000, 8-bit grayscale,"
if needed photo-1200.jpg; then
  # 537 MB of 16-bit grey+alpha, just within what a decoder may allocate
  vips black "$WORK/ga.v" 11585 11585 --bands 2
  vips cast "$WORK/ga.v" "$WORK/ga16.v" ushort
  vips copy "$WORK/ga16.v" "$WORK/logo-ga16.png" --interpretation grey16
  rm -f "$WORK/ga.v" "$WORK/ga16.v"
  expect "$WORK/logo-ga16.png" "^PNG image data, 11585 x 11585, 16-bit gray\+alpha,"
fi
if publish_folders | grep -qx mixed; then
  # 16-bit grey, 512 MiB decoded: without its interpretation vips writes 8 bits
  vips black "$WORK/black.v" 16384 16384
  vips cast "$WORK/black.v" "$WORK/black16.v" ushort
  vips copy "$WORK/black16.v" "$LOGO16" --interpretation grey16
  rm -f "$WORK/black.v" "$WORK/black16.v"
  expect "$LOGO16" "^PNG image data, 16384 x 16384, 16-bit grayscale,"
fi
if needed exif-95mb.png; then
  room 95000000
  python3 "$ROOT/bench/memory/make_hostile.py" exif-png "$WORK/exif-95mb.png" 95000000
  expect "$WORK/exif-95mb.png" "^PNG image data, 64 x 64, 8-bit grayscale,"
  if [ "$(stat -c %s "$WORK/exif-95mb.png")" -lt 95000000 ]; then echo "exif-95mb.png is short" >&2; exit 2; fi
fi
if needed strips-25m.tif; then
  room 100000000
  python3 "$ROOT/bench/memory/make_hostile.py" strips-tiff "$WORK/strips-25m.tif" 25000000
  header=$(python3 "$ROOT/bench/memory/make_hostile.py" tiff-header "$WORK/strips-25m.tif")
  if [ "$header" != "1x25000000 8-bit 1-band, 25000000 strips of SHORT" ]; then
    echo "generated strips-25m.tif is not what its name says: $header" >&2
    exit 2
  fi
fi
if [ -f "$FACE_FIXTURES/grace_hopper.jpg" ]; then
  if needed faces-4096.jpg; then faces faces-4096.jpg jpeg 4096; fi
  if needed faces-grey-8192.jpg; then faces faces-grey-8192.jpg grey 8192; fi
  if needed faces-gap24-8192.jpg; then faces faces-gap24-8192.jpg jpeg 8192 24 1; fi
  if needed faces-gap31-8192.jpg; then faces faces-gap31-8192.jpg jpeg 8192 31 1; fi
  if needed faces-32-8192.jpg; then faces faces-32-8192.jpg jpeg 8192 32; fi
else
  echo "no face fixtures at $FACE_FIXTURES: the face-dense cases are skipped" >&2
fi
# Each chosen publish's folder, of the photos it has.
for folder in $(publish_folders); do
  mkdir "$WORK/publish-$folder"
  n=0
  for file in $(folder_photos "$folder"); do
    n=$((n + 1))
    if [ -f "$WORK/$file" ]; then ln "$WORK/$file" "$WORK/publish-$folder/$(printf %02d "$n")-$file"; fi
  done
done

threads=${THREADS:+--threads $THREADS}
misses=0
printf '%-42s %12s %12s %7s\n' case "estimate MiB" "peak MiB" "peak/est"
while IFS='|' read -r name file json case_threads; do
  echo "$name" | grep -q -- "$CASES" || continue
  [ -f "$WORK/$file" ] || continue
  run_threads=${case_threads:+--threads $case_threads}
  run_threads=${run_threads:-$threads}
  # shellcheck disable=SC2086
  estimate=$("$TOOL" "$WORK/$file" "$json" /dev/null /dev/null --estimate $run_threads)
  # shellcheck disable=SC2086
  if ! /usr/bin/time -f %M -o "$WORK/rss" "$TOOL" "$WORK/$file" "$json" "$WORK/out.jpg" "$WORK/thumb.jpg" \
      $run_threads >"$WORK/result"; then
    if [ "$estimate" -gt $((2 << 30)) ] && grep -q "one photo may use" "$WORK/result"; then
      printf '%-42s %12d %12d %7s\n' "$name" $((estimate >> 20)) $(( $(tail -n 1 "$WORK/rss") >> 10 )) refused
    else
      echo "$name: failed: $(cat "$WORK/result")" >&2
      misses=$((misses + 1))
    fi
    continue
  fi
  peak=$(( $(tail -n 1 "$WORK/rss") * 1024 ))
  verdict=""
  if [ "$peak" -gt "$estimate" ]; then verdict="  MISS"; misses=$((misses + 1)); fi
  printf '%-42s %12d %12d %7s%s\n' "$name" $((estimate >> 20)) $((peak >> 20)) \
    "$(awk "BEGIN { printf \"%.2f\", $peak / $estimate }")" "$verdict"
done <"$WORK/cases"

if [ -n "$(publish_folders)" ]; then
  echo
  printf '%-58s %9s %9s %9s %9s %9s %s\n' "case (MiB)" "max est." peak bound "floor 1st" "floor max" outcome
fi
while IFS='|' read -r name folder json; do
  echo "$name" | grep -q -- "$CASES" || continue
  if [ -z "$(ls "$WORK/publish-$folder")" ]; then
    echo "$name: skipped, no photos" >&2
    continue
  fi
  # A photo refused from its header adds nothing: the publish stops there.
  largest=0
  for file in "$WORK/publish-$folder"/*; do
    estimate=$("$TOOL" "$file" "$json" /dev/null /dev/null --estimate) || estimate=0
    if [ "$estimate" -gt "$largest" ]; then largest=$estimate; fi
  done
  rm -f "$WORK/port"
  "$BUILD/quillmere-fake-service" --api-key bench >"$WORK/port" &
  SERVICE_PID=$!
  while [ ! -s "$WORK/port" ]; do sleep 0.05; done
  args=$(cat <<JSON
{"serverUrl":"http://127.0.0.1:$(cat "$WORK/port")","publicBaseUrl":"https://proof.example","name":"Memory",
"allowTextAnnotations":true,"allowAudioAnnotations":true,"allowDrawingAnnotations":true,
"sourceFolder":"$WORK/publish-$folder","extensions":["jpg","png","tif"],"preset":$json,"apiKey":"bench"}
JSON
)
  if python3 "$ROOT/bench/memory/publish_peak.py" "$BUILD/quillmere-invoke" "$args" >"$WORK/publish-result"; then
    read -r peak floor_first floor_max outcome <"$WORK/publish-result"
    bound=$(( (largest >> 10) + ALLOWANCE_MIB * 1024 ))
    verdict=""
    if [ "$peak" -gt "$bound" ]; then verdict="  MISS"; misses=$((misses + 1)); fi
    printf '%-58s %9d %9d %9d %9d %9d %s%s\n' "$name" $((largest >> 20)) $((peak >> 10)) $((bound >> 10)) \
      $((floor_first >> 10)) $((floor_max >> 10)) "$outcome" "$verdict"
  else
    echo "$name: failed" >&2
    misses=$((misses + 1))
  fi
  kill "$SERVICE_PID"
  wait "$SERVICE_PID" 2>/dev/null || true
  SERVICE_PID=""
done <"$WORK/publish-cases"
[ "$misses" -eq 0 ]
