#!/bin/sh
# Export throughput: export_selected (no annotations) of COUNT photos of PHOTO_MB MiB, each with
# one companion of RAW_MB MiB, into an empty folder and again with every name overwritten;
# printed beside a plain `cp` of the same files. Best of REPEAT runs, in seconds and MiB/s.
# Environment: BUILD (release build tree, default build/release), COUNT (100), PHOTO_MB (4),
# RAW_MB (12), REPEAT (3), WORKDIR (parent of the scratch folder, default the system temp).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
COUNT=${COUNT:-100}
PHOTO_MB=${PHOTO_MB:-4}
RAW_MB=${RAW_MB:-12}
REPEAT=${REPEAT:-3}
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

now() { date +%s.%N; }
# best wall time of REPEAT runs of: "$@" (PREPARE runs before each, untimed)
best() {
  prepare=$1
  shift
  best_time=""
  r=0
  while [ "$r" -lt "$REPEAT" ]; do
    sync
    eval "$prepare"
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best_time" ] || [ "$(echo "$t < $best_time" | bc)" = 1 ]; then best_time=$t; fi
    r=$((r + 1))
  done
  echo "$best_time"
}

report() { printf '%-32s %8.2f s %9.1f MiB/s\n' "$1" "$2" "$(echo "$TOTAL_MB / $2" | bc -l)"; }

echo "Export of $COUNT photos of $PHOTO_MB MiB + $COUNT companions of $RAW_MB MiB ($TOTAL_MB MiB), best of $REPEAT"
report "cp into an empty folder" "$(best 'rm -rf "$WORK/out"; mkdir "$WORK/out"' cp "$WORK"/source/* "$WORK/out/")"
report "export into an empty folder" "$(best 'rm -rf "$WORK/out"' "$INVOKE" export_selected "$FRESH")"
report "export, overwriting every file" "$(best ':' "$INVOKE" export_selected "$OVER")"
