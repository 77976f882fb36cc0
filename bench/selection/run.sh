#!/bin/sh
# Export throughput: export_selected (no annotations) of COUNT photos of PHOTO_MB MiB, each with
# one companion of RAW_MB MiB, into an empty folder and again with every name overwritten,
# beside `cp` of the same files without and with an fsync of each copy (`sync FILE...`).
# The four runs are interleaved in each of REPEAT rounds with a PAUSE (seconds) before each run
# so that write-back of the previous one settles; median and min-max, in seconds and MiB/s.
# Environment: BUILD (release build tree, default build/release), COUNT (100), PHOTO_MB (4),
# RAW_MB (12), REPEAT (5), PAUSE (3), WORKDIR (parent of the scratch folder, default the system
# temp).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
COUNT=${COUNT:-100}
PHOTO_MB=${PHOTO_MB:-4}
RAW_MB=${RAW_MB:-12}
REPEAT=${REPEAT:-5}
PAUSE=${PAUSE:-3}
WORK=$(mktemp -d "${WORKDIR:-${TMPDIR:-/tmp}}/quillmere-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-invoke >/dev/null
INVOKE=$BUILD/quillmere-invoke

mkdir -p "$WORK/source"
i=0
selections=""
names=""
while [ "$i" -lt "$COUNT" ]; do
  name=$(printf 'IMG_%04d' "$i")
  head -c $((PHOTO_MB * 1048576)) /dev/urandom >"$WORK/source/$name.jpg"
  head -c $((RAW_MB * 1048576)) /dev/urandom >"$WORK/source/$name.CR2"
  entry="{\"id\":\"$i\",\"fileName\":\"$name.jpg\",\"annotation\":{\"hasAudio\":false,\"hasDrawing\":false}}"
  selections="${selections:+$selections,}$entry"
  names="${names:+$names,}\"$name.jpg\",\"$name.CR2\""
  i=$((i + 1))
done
TOTAL_MB=$((COUNT * (PHOTO_MB + RAW_MB)))

args() {
  printf '{"serverUrl":"http://127.0.0.1:9","galleryId":"g","apiKey":"k","sourceFolder":"%s","outputFolder":"%s",' \
    "$WORK/source" "$WORK/out"
  printf '"selections":[%s],"additionalExtensions":["cr2"],"includeAnnotations":false,' "$selections"
  printf '"overwriteFileNames":[%s],"skipFileNames":[]}' "$1"
}
FRESH=$(args "")
OVER=$(args "$names")

# timed NAME PREPARE COMMAND...: PREPARE untimed, then a pause, then COMMAND timed; appends
# the seconds to $WORK/NAME
timed() {
  name=$1
  prepare=$2
  shift 2
  eval "$prepare"
  sync
  sleep "$PAUSE"
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" >>"$WORK/$name"
}
copy_and_sync() { cp "$WORK"/source/* "$WORK/out/" && sync "$WORK"/out/*; }

r=0
while [ "$r" -lt "$REPEAT" ]; do
  timed cp 'rm -rf "$WORK/out"; mkdir "$WORK/out"' cp "$WORK"/source/* "$WORK/out/"
  timed export 'rm -rf "$WORK/out"' "$INVOKE" export_selected "$FRESH"
  timed cp_sync 'rm -rf "$WORK/out"; mkdir "$WORK/out"' copy_and_sync
  timed export_over ':' "$INVOKE" export_selected "$OVER"
  r=$((r + 1))
done

echo "Export of $COUNT photos of $PHOTO_MB MiB + $COUNT companions of $RAW_MB MiB ($TOTAL_MB MiB), $REPEAT interleaved rounds"
printf '%-34s %-24s %s\n' run "seconds median [min-max]" "MiB/s (median)"
for pair in "cp:cp, no fsync" "cp_sync:cp, then fsync of each copy" "export:export into an empty folder" \
            "export_over:export, overwriting every file"; do
  python3 - "$WORK/${pair%%:*}" "${pair#*:}" "$TOTAL_MB" <<'PY'
import statistics, sys
t = sorted(int(l) / 1e6 for l in open(sys.argv[1]))
m = statistics.median(t)
print(f"{sys.argv[2]:<34} {m:6.2f} [{t[0]:.2f}-{t[-1]:.2f}]{'':8} {float(sys.argv[3]) / m:8.1f}")
PY
done
