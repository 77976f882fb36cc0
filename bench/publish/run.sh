#!/bin/sh
# Publish benchmark: folders of PHOTOS natural-looking JPEGs (bench/imaging/make_photo.cpp) at
# 12 MP (4000x3000) and 24 MP (6000x4000) published through the headless harness to the fake
# proofing service on loopback, fitted to 2048 px with a text mark, with position bottomRight
# and auto (face detection on every photo). ROUNDS paired runs, the two positions interleaved;
# prints the median photos per minute with min-max and the median peak RSS of the harness.
# Environment: BUILD (release build tree, default build/release), PHOTOS (default 16),
# ROUNDS (default 3).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
PHOTOS=${PHOTOS:-16}
ROUNDS=${ROUNDS:-3}
WORK=$(mktemp -d)
SERVICE_PID=""
cleanup() {
  if [ -n "$SERVICE_PID" ]; then kill "$SERVICE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=OFF >/dev/null
cmake --build "$BUILD" --target quillmere-invoke quillmere-fake-service >/dev/null

c++ -O2 -o "$WORK/make_photo" "$ROOT/bench/imaging/make_photo.cpp" -ljpeg
for size in 4000x3000 6000x4000; do
  mkdir "$WORK/$size"
  "$WORK/make_photo" "$WORK/$size/photo-1.jpg" "${size%x*}" "${size#*x}" 1
  "$WORK/make_photo" "$WORK/$size/photo-2.jpg" "${size%x*}" "${size#*x}" 2
  i=3
  while [ "$i" -le "$PHOTOS" ]; do
    cp "$WORK/$size/photo-$(( (i % 2) + 1 )).jpg" "$WORK/$size/photo-$i.jpg"
    i=$((i + 1))
  done
done

"$BUILD/quillmere-fake-service" --api-key bench >"$WORK/port" &
SERVICE_PID=$!
while [ ! -s "$WORK/port" ]; do sleep 0.05; done
URL="http://127.0.0.1:$(cat "$WORK/port")"

# publish FOLDER POSITION: appends "seconds peak_kib" to $WORK/result-SIZE-POSITION
publish() {
  ARGS=$(cat <<JSON
{"serverUrl":"$URL","publicBaseUrl":"https://proof.example","name":"Bench","allowTextAnnotations":true,
"allowAudioAnnotations":true,"allowDrawingAnnotations":true,"sourceFolder":"$WORK/$1","extensions":["jpg"],
"preset":{"content":{"kind":"text","text":"Quillmere Studio"},"position":"$2","opacity":0.5,"scale":0.2,
"margin":0.03,"maxDimension":2048},"apiKey":"bench"}
JSON
)
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$WORK/rss" "$BUILD/quillmere-invoke" publish_gallery "$ARGS" >"$WORK/out"
  end=$(date +%s%N)
  if ! grep -q '^resolve ' "$WORK/out"; then
    echo "publish failed:" >&2
    tail -n 1 "$WORK/out" >&2
    exit 1
  fi
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$WORK/rss")" >>"$WORK/result-$1-$2"
}

round=0
while [ "$round" -lt "$ROUNDS" ]; do
  for size in 4000x3000 6000x4000; do
    for position in bottomRight auto; do publish "$size" "$position"; done
  done
  round=$((round + 1))
done

echo "Publish of $PHOTOS photos to the fake service on loopback, $ROUNDS paired rounds, $(nproc) CPUs"
printf '%-10s %-12s %-26s %14s\n' photos position "photos/min median [min-max]" "peak RSS (MiB)"
for size in 4000x3000 6000x4000; do
  for position in bottomRight auto; do
    python3 - "$WORK/result-$size-$position" "$PHOTOS" "$size" "$position" <<'PY'
import statistics, sys
rows = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
n = int(sys.argv[2])
rate = sorted(n * 60 / (r[0] / 1e6) for r in rows)
print(f"{sys.argv[3]:<10} {sys.argv[4]:<12} {statistics.median(rate):7.0f} [{rate[0]:.0f}-{rate[-1]:.0f}]{'':9} {statistics.median(r[1] for r in rows) / 1024:14.1f}")
PY
  done
done
