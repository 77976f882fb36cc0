#!/bin/sh
# Like-for-like photo fitting: each natural-looking test photo (bench/imaging/make_photo.cpp)
# decoded, fitted to 2048 px with Lanczos3 and written as a 4:2:0 JPEG at quality 90 by
#   ours      quillmere-process-photo --fit-only (decode with DCT reduction, fit, orient, encode)
#   resize    vips resize with shrink-on-load and the lanczos3 kernel
#   thumb     vipsthumbnail -s 2048
#   convert   ImageMagick with -define jpeg:size and -filter Lanczos
# and, beside them, our whole publish pipeline (text mark and 480-px thumbnail added) with its
# in-process stage times. Runs are interleaved (ours, resize, thumb, convert, ours, ...) on 1, 2,
# 4 and 8 CPUs (taskset); the table gives the median wall time with min-max and the median peak
# RSS. Then the image bombs: peak RSS and wall time of the whole pipeline on each.
# Environment: BUILD (release tree, default build/release), RUNS (default 5), CPUS (default
# "1 2 4 8"), SIZES (default "4000x3000 6000x4000 8000x6000 4243x2829"), CONVERT (default 1;
# 0 leaves ImageMagick out: it takes about a minute per 24 MP photo on one CPU).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
RUNS=${RUNS:-5}
CPUS=${CPUS:-"1 2 4 8"}
CONVERT=${CONVERT:-1}
SIZES=${SIZES:-"4000x3000 6000x4000 8000x6000 4243x2829"}
for tool in vips vipsthumbnail convert taskset /usr/bin/time python3 bc; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup-debian.sh" >&2; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-process-photo >/dev/null
OURS=$BUILD/quillmere-process-photo
c++ -O2 -o "$WORK/make_photo" "$ROOT/bench/imaging/make_photo.cpp" -ljpeg
FIT='{"content":{"kind":"text","text":"Quillmere Studio"},"position":"bottomRight","opacity":0.5,"scale":0.2,"margin":0.03,"maxDimension":2048}'

# run NAME CPUS COMMAND...: appends "wall_ms peak_kib" to $WORK/NAME
run() {
  name=$1
  cpus=$2
  shift 2
  mask=0-$((cpus - 1))
  start=$(date +%s%N)
  VIPS_CONCURRENCY=$cpus MAGICK_THREAD_LIMIT=$cpus /usr/bin/time -f %M -o "$WORK/rss" \
    taskset -c "$mask" "$@" >/dev/null 2>"$WORK/err" || { cat "$WORK/err" >&2; exit 1; }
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
print(f"{statistics.median(ms):.0f} {ms[0]:.0f} {ms[-1]:.0f} {statistics.median(kib) / 1024:.1f}")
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

echo "Fit to 2048 px, JPEG 4:2:0 quality 90; median wall ms [min-max] and median peak RSS MiB of $RUNS interleaved runs"
printf '%-10s %4s  %-22s %-22s %-22s %-22s %7s %7s\n' photo cpus "ours (fit only)" "vips resize" vipsthumbnail \
  convert "resize/" "thumb/"
for size in $SIZES; do
  w=${size%x*}
  h=${size#*x}
  photo=$WORK/photo-$size.jpg
  "$WORK/make_photo" "$photo" "$w" "$h"
  long=$(( w > h ? w : h ))
  shrink=1
  for s in 2 4 8; do [ $((long / s)) -ge 2048 ] && shrink=$s; done
  scale=$(python3 -c "print(2048 / (($long + $shrink - 1) // $shrink))")
  for cpus in $CPUS; do
    rm -f "$WORK"/ours "$WORK"/resize "$WORK"/thumb "$WORK"/convert "$WORK"/full "$WORK"/*.stages
    i=0
    while [ "$i" -lt "$RUNS" ]; do
      run ours "$cpus" "$OURS" "$photo" "$FIT" "$WORK/o.jpg" "$WORK/t.jpg" --fit-only --stages
      run resize "$cpus" vips resize "$photo[shrink=$shrink]" "$WORK/r.jpg[Q=90,subsample-mode=on]" "$scale" --kernel lanczos3
      run thumb "$cpus" vipsthumbnail "$photo" -s 2048 -o "$WORK/v.jpg[Q=90,subsample-mode=on]"
      [ "$CONVERT" = 0 ] || run convert "$cpus" convert -define "jpeg:size=$((2048 * 2))x$((2048 * 2))" "$photo" -filter Lanczos \
        -resize 2048x2048 -sampling-factor 4:2:0 -quality 90 "$WORK/c.jpg"
      run full "$cpus" "$OURS" "$photo" "$FIT" "$WORK/o.jpg" "$WORK/t.jpg" --stages
      i=$((i + 1))
    done
    set -- $(summary "$WORK/ours"); o_med=$1; o="$1 [$2-$3] $4"
    set -- $(summary "$WORK/resize"); r_med=$1; r="$1 [$2-$3] $4"
    set -- $(summary "$WORK/thumb"); t_med=$1; t="$1 [$2-$3] $4"
    c="-"
    if [ "$CONVERT" != 0 ]; then set -- $(summary "$WORK/convert"); c="$1 [$2-$3] $4"; fi
    printf '%-10s %4s  %-22s %-22s %-22s %-22s %6.2fx %6.2fx\n' "$size" "$cpus" "$o" "$r" "$t" "$c" \
      "$(echo "$r_med / $o_med" | bc -l)" "$(echo "$t_med / $o_med" | bc -l)"
    set -- $(summary "$WORK/full")
    printf '%-10s %4s  whole pipeline %s [%s-%s] ms %s MiB; fit only stages: %s; whole: %s\n' "" "" "$1" "$2" "$3" "$4" \
      "$(stage_medians "$WORK/ours.stages")" "$(stage_medians "$WORK/full.stages")"
  done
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
printf '%-12s %10s %10s %12s  %s\n' bomb bytes "wall ms" "peak MiB" result
for bomb in tall.png wide.png square.webp; do
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$WORK/rss" "$OURS" "$WORK/$bomb" "$FIT" "$WORK/o.jpg" "$WORK/t.jpg" >"$WORK/out" 2>&1 || true
  end=$(date +%s%N)
  printf '%-12s %10s %10s %12.1f  %s\n' "$bomb" "$(wc -c <"$WORK/$bomb")" "$(( (end - start) / 1000000 ))" \
    "$(echo "$(tail -n 1 "$WORK/rss") / 1024" | bc -l)" "$(head -c 140 "$WORK/out")"
done
