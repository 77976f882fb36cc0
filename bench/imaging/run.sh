#!/bin/sh
# Like-for-like photo fitting: every photo fitted within 2048 px with Lanczos3 and written as a
# 4:2:0 JPEG at quality 90, on two sets of photos:
#   real       camera photographs from Debian's mate-backgrounds package, fetched at bench time
#              into $CACHE (never committed): 8 and 18 MP progressive, an 18 MP baseline copy
#              (jpegtran, lossless), a 4243x2829 crop (jpegtran) and an 8490x5660 (48 MP)
#              mirror-extended copy with a progressive twin (jpegtran); the crop and the 48 MP
#              copy put a DCT reduction just above 2048 px
#   generated  natural-looking test photos of $SIZES (bench/imaging/make_photo.cpp)
# Each set is measured twice:
#   one process per side   quillmere-bench-fit against vips_fit.c (libvips' C API: jpegload
#                          with shrink, vips_resize lanczos3, jpegsave), each fitting the whole
#                          set in one process and timing each photo inside it, so process
#                          start-up is left out; then the whole set's wall time and peak RSS
#   one process per photo  quillmere-process-photo --fit-only, `vips resize` with
#                          shrink-on-load, vipsthumbnail and ImageMagick `convert` with a
#                          jpeg:size hint; our stage times and whole publish pipeline below
# Ours and vips both decode with the largest DCT shrink (1/2, 1/4, 1/8) that leaves the
# resampler at least 2x; convert is hinted twice the fit box, capped at the photo.
# Beside every time, the PSNR (dB) of that output against the reference: a full decode fitted
# by `vips reduce` (Lanczos3, no shrink-on-load, no box pre-shrink), kept as PNG. The ceiling is
# the PSNR of the reference saved as a quality-90 4:2:0 JPEG.
# Runs are interleaved (ours, peer, ours, ...) on each CPU count (taskset); times are the median
# with min-max of RUNS runs, memory the median peak RSS. Then the image bombs: peak RSS and wall
# time of the whole pipeline on each, headers claiming huge images and metadata floods (ordinary
# images under masses of metadata, bench/imaging/make_floods.py): JPEG APP1 segments, tiny and
# of 64 KiB (the largest file in $CACHE, 34,000 segments when the disk has room for it, fewer
# otherwise), the same as a logo's, PNG text, unknown and eXIf chunks (many small ones, one of
# 95 MB, also as a logo, and one of 2^31 - 1 bytes, kept in $CACHE, when the disk has room for
# it), 2 M empty PNG chunks after the image data, WebP chunks of a still image and of an
# animation, and TIFF tags; progressive JPEGs of many scans; tall TIFF blocks read through the RGBA conversion
# (one Deflate strip or tile of a whole grey image); then TIFF directories
# (bench/imaging/tiff_directory.sh). A bomb
# that goes through is given its estimate (--estimate), and the script exits non-zero when its
# peak passes that.
# Environment: BUILD (release tree, default build/release), RUNS (default 3), CPUS (default
# "1 8"), SETS (default "real generated"), SIZES (generated set, default "4000x3000 6000x4000
# 8000x6000 4243x2829"), CONVERT (default 1; 0 leaves ImageMagick out), CACHE (fetched photos
# and their references, default $BUILD/bench-photos), BOMBS_ONLY (1: the image bombs alone, no
# photo set and no peer tool), APP1_FLOODS (the counts of tiny APP1 segments, default "80000
# 1000000"), SCAN_TIMEOUT (seconds a scan-work or tall-block case may take, default 600;
# one that runs out of it is a miss).
# shellcheck disable=SC2046  # summaries are split into positional parameters on purpose
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
RUNS=${RUNS:-3}
CPUS=${CPUS:-"1 8"}
SETS=${SETS:-"real generated"}
CONVERT=${CONVERT:-1}
SIZES=${SIZES:-"4000x3000 6000x4000 8000x6000 4243x2829"}
CACHE=${CACHE:-$BUILD/bench-photos}
BOMBS_ONLY=${BOMBS_ONLY:-0}
APP1_FLOODS=${APP1_FLOODS:-"80000 1000000"}
BOMB_TIMEOUT=${BOMB_TIMEOUT:-600}
FIT=2048
if [ "$BOMBS_ONLY" = 1 ]; then SETS=""; fi

# Packages only this benchmark needs: the libvips headers for the C peer, jpegtran for copies.
missing=""
[ "$BOMBS_ONLY" = 1 ] ||
for package in libvips-dev libjpeg-turbo-progs; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing="$missing $package"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "Installing$missing" >&2
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing >&2
fi
tools="taskset /usr/bin/time python3 bc c++"
[ "$BOMBS_ONLY" = 1 ] || tools="$tools vips vipsheader vipsthumbnail convert jpegtran cc pkg-config"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup-debian.sh" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-process-photo quillmere-bench-fit quillmere-bench-scan-work >/dev/null
OURS=$BUILD/quillmere-process-photo
OURS_LOOP=$BUILD/quillmere-bench-fit
c++ -O2 -o "$WORK/make_photo" "$ROOT/bench/imaging/make_photo.cpp" -ljpeg
if [ "$BOMBS_ONLY" != 1 ]; then
  # shellcheck disable=SC2046
  cc -O2 -std=c11 -Wall -Werror -o "$WORK/vips_fit" "$ROOT/bench/imaging/vips_fit.c" $(pkg-config --cflags --libs vips) -lm
  # shellcheck disable=SC2046
  cc -O2 -std=c11 -Wall -Werror -o "$WORK/psnr" "$ROOT/bench/imaging/psnr.c" $(pkg-config --cflags --libs vips) -lm
fi
PRESET="{\"content\":{\"kind\":\"text\",\"text\":\"Quillmere Studio\"},\"position\":\"bottomRight\",\"opacity\":0.5,\"scale\":0.2,\"margin\":0.03,\"maxDimension\":$FIT}"

# The real photographs, fetched once into $CACHE/real.
real_photos() {
  dir=$CACHE/real
  [ -f "$dir/set-2" ] && return
  rm -rf "$dir"
  mkdir -p "$dir/deb"
  (cd "$dir/deb" && apt-get download mate-backgrounds >&2)
  dpkg-deb -x "$dir"/deb/mate-backgrounds_*.deb "$dir/deb/x"
  src=$dir/deb/x/usr/share/backgrounds/mate/abstract
  cp "$src/Elephants_3840x2160.jpg" "$dir/elephants-3840x2160-progressive.jpg"
  cp "$src/Elephants_5640x3172.jpg" "$dir/elephants-5640x3172-progressive.jpg"
  jpegtran -copy all -optimize -outfile "$dir/elephants-5640x3172-baseline.jpg" "$src/Elephants_5640x3172.jpg"
  jpegtran -copy all -optimize -crop 4243x2829+704+160 -outfile "$dir/elephants-4243x2829-crop.jpg" \
    "$src/Elephants_5640x3172.jpg"
  vips embed "$src/Elephants_5640x3172.jpg" "$dir/elephants-8490x5660-mirrored.jpg[Q=95,optimize-coding]" \
    0 0 8490 5660 --extend mirror
  jpegtran -copy all -progressive -outfile "$dir/elephants-8490x5660-mirrored-progressive.jpg" \
    "$dir/elephants-8490x5660-mirrored.jpg"
  rm -rf "$dir/deb"
  touch "$dir/set-2"
}

generated_photos() {
  dir=$WORK/generated
  mkdir -p "$dir"
  for size in $SIZES; do
    "$WORK/make_photo" "$dir/generated-$size.jpg" "${size%x*}" "${size#*x}"
  done
}

# geometry PHOTO: "width height target_width target_height shrink"; the shrink leaves >= 2x.
geometry() {
  python3 - "$(vipsheader -f width "$1")" "$(vipsheader -f height "$1")" "$FIT" <<'PY'
import sys
w, h, fit = map(int, sys.argv[1:])
longest = max(w, h)
ratio = fit / longest
side = lambda s: max(1, round(s * ratio))
shrink = max([1] + [s for s in (2, 4, 8) if -(-longest // s) >= 2 * fit])
print(w, h, side(w), side(h), shrink)
PY
}

# reference PHOTO: makes ref/NAME.png beside the photo (full decode, Lanczos3) and
# ref/NAME.ceiling (the PSNR of its quality-90 JPEG) unless they are there.
reference() {
  ref=$(dirname "$1")/ref/$(basename "$1" .jpg)
  [ -f "$ref.ceiling" ] && return
  mkdir -p "$(dirname "$ref")"
  set -- "$1" $(geometry "$1")
  vips reduce "$1" "$ref.png" "$(echo "$2 / $4" | bc -l)" "$(echo "$3 / $5" | bc -l)" --kernel lanczos3
  vips copy "$ref.png" "$WORK/ceiling.jpg[Q=90,subsample-mode=on]"
  "$WORK/psnr" "$ref.png" "$WORK/ceiling.jpg" >"$ref.ceiling"
}

# psnr PHOTO OUTPUT: the output's PSNR against the photo's reference.
psnr() {
  "$WORK/psnr" "$(dirname "$1")/ref/$(basename "$1" .jpg).png" "$2"
}

# ceiling PHOTO: the PSNR of the reference saved at quality 90
ceiling() {
  cat "$(dirname "$1")/ref/$(basename "$1" .jpg).ceiling"
}

# run NAME CPUS COMMAND...: appends "wall_us peak_kib" to $WORK/NAME, standard output to NAME.out
run() {
  name=$1
  cpus=$2
  shift 2
  start=$(date +%s%N)
  VIPS_CONCURRENCY=$cpus MAGICK_THREAD_LIMIT=$cpus /usr/bin/time -f %M -o "$WORK/rss" \
    taskset -c "0-$((cpus - 1))" "$@" >>"$WORK/$name.out" 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$WORK/rss")" >>"$WORK/$name"
  if grep -q '^stages' "$WORK/err"; then grep '^stages' "$WORK/err" >>"$WORK/$name.stages"; fi
}

# summary FILE: "median_ms min_ms max_ms median_MiB"
summary() {
  python3 - "$1" <<'PY'
import statistics, sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
ms = sorted(r[0] / 1000 for r in rows)
kib = [r[1] for r in rows]
print(f"{statistics.median(ms):.0f} {ms[0]:.0f} {ms[-1]:.0f} {statistics.median(kib) / 1024:.0f}")
PY
}

# photo_times FILE PHOTO: "median_ms min_ms max_ms" of the photo's lines "NAME ms" in FILE
photo_times() {
  python3 - "$1" "$(basename "$2")" <<'PY'
import statistics, sys
ms = sorted(float(line.split()[1]) for line in open(sys.argv[1]) if line.split()[0] == sys.argv[2])
print(f"{statistics.median(ms):.0f} {ms[0]:.0f} {ms[-1]:.0f}")
PY
}

# stage_medians FILE: the median of each stage time
stage_medians() {
  python3 - "$1" <<'PY'
import statistics, sys
cols = {}
for line in open(sys.argv[1]):
    words = line.split()[2:]
    for name, value in zip(words[::2], words[1::2]):
        cols.setdefault(name, []).append(float(value))
print(" ".join(f"{k} {statistics.median(v):.0f}" for k, v in cols.items()))
PY
}

ratio() {
  printf '%.2fx' "$(echo "$1 / $2" | bc -l)"
}

megapixels() {
  printf '%.1f' "$(echo "$(vipsheader -f width "$1") * $(vipsheader -f height "$1") / 1000000" | bc -l)"
}

# one_process_per_side PHOTO...: the set fitted by each side in one process, per CPU count.
one_process_per_side() {
  set_photos=$*
  echo "One process per side: ms per photo timed inside the process, median [min-max] of $RUNS interleaved runs;"
  echo "PSNR dB against the full-decode Lanczos3 reference; ratio = vips / ours"
  printf '%-38s %5s %4s  %-18s %-18s %7s  %-6s %-6s %-7s\n' photo MP cpus "ours ms" "vips ms" ratio ours vips ceiling
  for cpus in $CPUS; do
    rm -f "$WORK"/loop-*
    mkdir -p "$WORK/out-ours" "$WORK/out-vips"
    i=0
    while [ "$i" -lt "$RUNS" ]; do
      # shellcheck disable=SC2086
      run loop-ours "$cpus" "$OURS_LOOP" "$WORK/out-ours" $set_photos
      # shellcheck disable=SC2086
      run loop-vips "$cpus" "$WORK/vips_fit" "$WORK/out-vips" $set_photos
      i=$((i + 1))
    done
    for photo in $set_photos; do
      name=$(basename "$photo")
      set -- $(photo_times "$WORK/loop-ours.out" "$photo"); o_med=$1; o="$1 [$2-$3]"
      set -- $(photo_times "$WORK/loop-vips.out" "$photo"); v_med=$1; v="$1 [$2-$3]"
      printf '%-38s %5s %4s  %-18s %-18s %7s  %-6s %-6s %-7s\n' "$name" "$(megapixels "$photo")" "$cpus" "$o" "$v" \
        "$(ratio "$v_med" "$o_med")" "$(psnr "$photo" "$WORK/out-ours/$name")" "$(psnr "$photo" "$WORK/out-vips/$name")" \
        "$(ceiling "$photo")"
    done
    set -- $(summary "$WORK/loop-ours"); o_med=$1; o="$1 [$2-$3] ms, peak $4 MiB"
    set -- $(summary "$WORK/loop-vips"); v_med=$1; v="$1 [$2-$3] ms, peak $4 MiB"
    printf '%-38s %5s %4s  whole set with start-up: ours %s; vips %s; ratio %s\n' "(set)" "" "$cpus" "$o" "$v" \
      "$(ratio "$v_med" "$o_med")"
  done
}

# cell NAME PHOTO OUTPUT: "median [min-max] MiB dB" of one tool's runs
cell() {
  set -- $(summary "$WORK/$1") "$(psnr "$2" "$3")"
  echo "$1 [$2-$3] ${4}M ${5}dB"
}

# one_process_per_photo PHOTO...
one_process_per_photo() {
  echo "One process per photo: wall ms median [min-max], peak RSS MiB and PSNR dB of $RUNS interleaved runs;"
  echo "ratios = peer / ours"
  printf '%-38s %5s %4s  %-34s %-34s %-34s %-34s %7s %7s %7s\n' photo MP cpus "ours (fit only)" "vips resize" \
    vipsthumbnail convert resize/ thumb/ convert/
  for photo in "$@"; do
    set -- $(geometry "$photo")
    w=$1 h=$2 tw=$3 th=$4 shrink=$5
    hint_w=$((2 * tw < w ? 2 * tw : w))
    hint_h=$((2 * th < h ? 2 * th : h))
    hscale=$(echo "$tw / (($w + $shrink - 1) / $shrink)" | bc -l)
    vscale=$(echo "$th / (($h + $shrink - 1) / $shrink)" | bc -l)
    for cpus in $CPUS; do
      rm -f "$WORK"/ours "$WORK"/resize "$WORK"/thumb "$WORK"/convert "$WORK"/full "$WORK"/*.stages
      i=0
      while [ "$i" -lt "$RUNS" ]; do
        run ours "$cpus" "$OURS" "$photo" "$PRESET" "$WORK/o.jpg" "$WORK/t.jpg" --fit-only --stages
        run resize "$cpus" vips resize "${photo}[shrink=$shrink]" "$WORK/r.jpg[Q=90,subsample-mode=on]" "$hscale" \
          --vscale "$vscale" --kernel lanczos3
        run thumb "$cpus" vipsthumbnail "$photo" -s "$FIT" -o "$WORK/v.jpg[Q=90,subsample-mode=on]"
        [ "$CONVERT" = 0 ] || run convert "$cpus" convert -define "jpeg:size=${hint_w}x$hint_h" "$photo" \
          -filter Lanczos -resize "${FIT}x$FIT" -sampling-factor 4:2:0 -quality 90 "$WORK/c.jpg"
        run full "$cpus" "$OURS" "$photo" "$PRESET" "$WORK/f.jpg" "$WORK/t.jpg" --stages
        i=$((i + 1))
      done
      o=$(cell ours "$photo" "$WORK/o.jpg"); r=$(cell resize "$photo" "$WORK/r.jpg")
      t=$(cell thumb "$photo" "$WORK/v.jpg")
      c="-"; c_ratio="-"
      if [ "$CONVERT" != 0 ]; then
        c=$(cell convert "$photo" "$WORK/c.jpg"); c_ratio=$(ratio "${c%% *}" "${o%% *}")
      fi
      printf '%-38s %5s %4s  %-34s %-34s %-34s %-34s %7s %7s %7s\n' "$(basename "$photo")" "$(megapixels "$photo")" \
        "$cpus" "$o" "$r" "$t" "$c" "$(ratio "${r%% *}" "${o%% *}")" "$(ratio "${t%% *}" "${o%% *}")" "$c_ratio"
      set -- $(summary "$WORK/full")
      printf '%-38s %5s %4s  whole pipeline %s [%s-%s] ms %s MiB; fit only stages: %s; whole: %s\n' "" "" "" \
        "$1" "$2" "$3" "$4" "$(stage_medians "$WORK/ours.stages")" "$(stage_medians "$WORK/full.stages")"
    done
  done
}

echo "Fit to $FIT px, Lanczos3, JPEG 4:2:0 quality 90; CPUs: $CPUS; $RUNS runs"
for set_name in $SETS; do
  case $set_name in
    real) real_photos; photos=$(ls "$CACHE"/real/*.jpg) ;;
    generated) generated_photos; photos=$(ls "$WORK"/generated/*.jpg) ;;
    *) echo "unknown set $set_name (real, generated)" >&2; exit 2 ;;
  esac
  for photo in $photos; do reference "$photo"; done
  echo
  echo "== $set_name photos"
  # shellcheck disable=SC2086
  one_process_per_side $photos
  echo
  # shellcheck disable=SC2086
  one_process_per_photo $photos
done

echo
echo "Image bombs (whole pipeline, all CPUs): wall time and peak RSS"
python3 - "$WORK" <<'PY'
import struct, sys, zlib
work = sys.argv[1]
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
def png(w, h, bits, colour, rows):
    raw = zlib.compress(rows, 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, bits, colour, 0, 0, 0)) + \
        chunk(b"IDAT", raw) + chunk(b"IEND", b"")
# 1 x 500,000,000 grey, every row present (filter byte + one sample), built in pieces.
c = zlib.compressobj(9)
parts = [c.compress(b"\0\x80" * 50_000_000) for _ in range(10)]
idat = b"".join(parts) + c.flush()
open(f"{work}/tall.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 500_000_000, 8, 0, 0, 0, 0)) + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
open(f"{work}/wide.png", "wb").write(png(536_870_912, 1, 16, 6, b""))
# A lossless WebP claiming 13000 x 13000 without alpha.
vp8l = b"\x2f" + struct.pack("<I", (13000 - 1) | ((13000 - 1) << 14)) + b"\x07" + b"\0" * 6
riff = b"WEBP" + b"VP8L" + struct.pack("<I", len(vp8l)) + vp8l
open(f"{work}/square.webp", "wb").write(b"RIFF" + struct.pack("<I", len(riff)) + riff)
PY

. "$ROOT/bench/imaging/bomb.sh"

bomb_header bomb
FLOODS="python3 $ROOT/bench/imaging/make_floods.py"
# A progressive grey JPEG of 23000 x 23000 and 20,000 scans.
$FLOODS jpeg-scans "$WORK/many-scans.jpg" 23000 19999
for name in tall.png wide.png square.webp many-scans.jpg; do bomb "$WORK/$name"; done

# Metadata floods on ordinary images: a 1200 x 800 photo and a 400 x 200 logo.
"$WORK/make_photo" "$WORK/photo.jpg" 1200 800
"$WORK/make_photo" "$WORK/logo.jpg" 400 200
for count in $APP1_FLOODS; do $FLOODS jpeg-app1 "$WORK/app1-tiny-$count.jpg" "$WORK/photo.jpg" "$count" 2; done
$FLOODS jpeg-app1 "$WORK/logo-app1-64k-8000.jpg" "$WORK/logo.jpg" 8000 65533
$FLOODS png-chunks "$WORK/png-text-1m.png" tEXt 1000000 2
$FLOODS png-chunks "$WORK/png-ztxt-1000.png" zTXt 1000 1000000
$FLOODS png-chunks "$WORK/png-unknown-1m.png" quIl 1000000 0
$FLOODS png-chunks "$WORK/png-exif-100k.png" eXIf 100000 64
$FLOODS png-chunks "$WORK/png-exif-95m.png" eXIf 1 95000000
$FLOODS png-chunks "$WORK/png-empty-2m-after.png" quIl 2000000 0 after
$FLOODS webp-chunks "$WORK/webp-still-junk-1500k.webp" 1500000
$FLOODS webp-chunks "$WORK/webp-anim-junk-1500k.webp" 1500000 animated
$FLOODS tiff-tags "$WORK/tiff-tags-1000x1m.tif" 1000 1000000
# 34,000 APP1 segments of 64 KiB: 2.2 GB, kept in $CACHE; fewer when the disk lacks room for
# it and 1 GiB more.
segments=34000
mkdir -p "$CACHE"
big=$CACHE/app1-64k-$segments.jpg
if [ ! -f "$big" ]; then
  free_kib=$(df -Pk "$CACHE" | awk 'NR == 2 { print $4 }')
  room=$(( (free_kib / 1024 - 1024) * 16 ))
  [ "$room" -ge "$segments" ] || segments=$(( room > 0 ? room : 0 ))
  big=$CACHE/app1-64k-$segments.jpg
  [ -f "$big" ] || $FLOODS jpeg-app1 "$big" "$WORK/photo.jpg" "$segments" 65533
fi
# One eXIf chunk of the largest length a chunk may have (2^31 - 1 bytes), kept in $CACHE when
# the disk has room for it and 1 GiB more.
big_exif=$CACHE/png-exif-2147483647.png
if [ ! -f "$big_exif" ] && [ "$(df -Pk "$CACHE" | awk 'NR == 2 { print $4 }')" -ge $(( (2048 + 1024) * 1024 )) ]; then
  $FLOODS png-chunks "$big_exif" eXIf 1 2147483647
fi
for count in $APP1_FLOODS; do bomb "$WORK/app1-tiny-$count.jpg"; done
bomb "$big"
bomb "$WORK/photo.jpg" "$(logo "$WORK/logo-app1-64k-8000.jpg")" "logo-app1-64k-8000.jpg*" "$WORK/logo-app1-64k-8000.jpg"
for name in png-text-1m.png png-ztxt-1000.png png-unknown-1m.png png-exif-100k.png png-exif-95m.png \
  png-empty-2m-after.png webp-still-junk-1500k.webp webp-anim-junk-1500k.webp tiff-tags-1000x1m.tif; do
  bomb "$WORK/$name"
done
bomb "$WORK/photo.jpg" "$(logo "$WORK/png-exif-95m.png")" "png-exif-95m.png*" "$WORK/png-exif-95m.png"
if [ -f "$big_exif" ]; then
  bomb "$big_exif"
  bomb "$WORK/photo.jpg" "$(logo "$big_exif")" "png-exif-2147483647.png*" "$big_exif"
fi
echo "* as the logo of a 1200 x 800 photo ($(wc -c <"$WORK/photo.jpg") bytes); bytes: the logo's"

# Scan work: progressive JPEGs of AC refinement scans that each pass over every block of a
# component (make_floods.py jpeg-scans), as photos, as a logo and as the one strip of a TIFF;
# those over the decoder's limits must fail at once, those within them decode inside their
# estimate. Each line: time against the file's size, peak against the estimate.
echo
echo "Scan work (whole pipeline, all CPUs; load average $(cut -d' ' -f1-3 /proc/loadavg))"
bomb_header case
for scan_case in "23000 99" "23000 99 nodc" "23000 11" "15000 99 tiff" "15000 11 tiff" "23000 99 tiff" \
  "8000 99 cmyk tiff" "2000 44 cmyk tiff"; do
  name="scans-$(echo "$scan_case" | tr ' ' '-')"
  ext=jpg
  case "$scan_case" in *tiff*) ext=tif ;; esac
  # shellcheck disable=SC2086
  $FLOODS jpeg-scans "$WORK/$name.$ext" $scan_case
  BOMB_TIMEOUT=${SCAN_TIMEOUT:-600} bomb "$WORK/$name.$ext"
  rm -f "$WORK/$name.$ext"
done
$FLOODS jpeg-scans "$WORK/logo-scans.jpg" 15000 99 nodc
BOMB_TIMEOUT=${SCAN_TIMEOUT:-600} bomb "$WORK/photo.jpg" "$(logo "$WORK/logo-scans.jpg")" "scans-15000-99-nodc-logo*" \
  "$WORK/logo-scans.jpg"

# What encoders write: their progressive output's passes over its blocks against the limit.
echo
echo "Encoders' progressive output against the scan limits"
"$WORK/make_photo" "$WORK/enc.jpg" 3000 2000
"$WORK/make_photo" "$WORK/enc-100mp.jpg" 12248 8168
encoded="$WORK/enc.jpg"
if command -v djpeg >/dev/null && command -v cjpeg >/dev/null && command -v jpegtran >/dev/null; then
  djpeg -pnm "$WORK/enc.jpg" >"$WORK/enc.ppm"
  djpeg -grayscale -pnm "$WORK/enc.jpg" >"$WORK/enc.pgm"
  cjpeg -progressive -outfile "$WORK/cjpeg-420.jpg" "$WORK/enc.ppm"
  cjpeg -progressive -sample 1x1 -outfile "$WORK/cjpeg-444.jpg" "$WORK/enc.ppm"
  cjpeg -progressive -optimize -outfile "$WORK/cjpeg-grey.jpg" "$WORK/enc.pgm"
  jpegtran -progressive -outfile "$WORK/jpegtran-420.jpg" "$WORK/enc.jpg"
  jpegtran -progressive -outfile "$WORK/jpegtran-100mp.jpg" "$WORK/enc-100mp.jpg"
  encoded="$encoded $WORK/cjpeg-420.jpg $WORK/cjpeg-444.jpg $WORK/cjpeg-grey.jpg $WORK/jpegtran-420.jpg $WORK/jpegtran-100mp.jpg"
fi
if command -v convert >/dev/null; then
  convert "$WORK/enc.jpg" -interlace JPEG "$WORK/magick-420.jpg"
  convert "$WORK/enc.jpg" -colorspace CMYK -interlace JPEG "$WORK/magick-cmyk.jpg"
  encoded="$encoded $WORK/magick-420.jpg $WORK/magick-cmyk.jpg"
fi
if command -v vips >/dev/null; then
  vips jpegsave "$WORK/enc.jpg" "$WORK/vips-444.jpg" --interlace --subsample-mode off
  vips colourspace "$WORK/enc.jpg" "$WORK/enc-grey.v" b-w
  vips jpegsave "$WORK/enc-grey.v" "$WORK/vips-grey.jpg" --interlace
  encoded="$encoded $WORK/vips-444.jpg $WORK/vips-grey.jpg"
fi
# shellcheck disable=SC2086
(cd "$WORK" && "$BUILD/quillmere-bench-scan-work" $(for f in $encoded; do basename "$f"; done))

# Tall TIFF blocks through the RGBA conversion: one Deflate strip or tile of a whole grey image,
# decoded once whatever its height.
echo
echo "Tall TIFF blocks (whole pipeline, all CPUs; load average $(cut -d' ' -f1-3 /proc/loadavg))"
bomb_header case
for kind in deflate tile; do
  for side in 4000 8000 13000; do
    $FLOODS tiff-block "$WORK/$kind-$side.tif" "$side" "$kind"
    BOMB_TIMEOUT=${SCAN_TIMEOUT:-600} bomb "$WORK/$kind-$side.tif"
    rm -f "$WORK/$kind-$side.tif"
  done
done

# TIFF directories: huge tags, strip arrays libtiff widens, blocks sharing bytes.
echo
OURS=$OURS WORK=$WORK sh "$ROOT/bench/imaging/tiff_directory.sh" || misses=$((misses + 1))
if [ "$misses" -gt 0 ]; then
  echo "$misses photos peaked above their estimate" >&2
  exit 1
fi
