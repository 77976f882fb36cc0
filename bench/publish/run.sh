#!/bin/sh
# Publish benchmark: N synthetic 24-megapixel JPEGs (6000x4000) published through the headless
# harness to the fake proofing service on loopback, fitted to 2048 px with a text mark, once
# with position bottomRight and once with auto (face detection on every photo). Prints photos
# per minute and the harness's peak resident memory for each.
# Environment: BUILD (release build tree, default build/release), PHOTOS (default 8).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
PHOTOS=${PHOTOS:-8}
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
mkdir "$WORK/photos"
i=1
while [ "$i" -le "$PHOTOS" ]; do
  "$WORK/make_photo" "$WORK/photos/photo-$i.jpg" 6000 4000
  i=$((i + 1))
done

"$BUILD/quillmere-fake-service" --api-key bench >"$WORK/port" &
SERVICE_PID=$!
while [ ! -s "$WORK/port" ]; do sleep 0.05; done
URL="http://127.0.0.1:$(cat "$WORK/port")"

printf '%-12s %8s %10s %14s %14s\n' position photos "wall (s)" "photos/min" "peak RSS (MiB)"
for position in bottomRight auto; do
  ARGS=$(cat <<JSON
{"serverUrl":"$URL","publicBaseUrl":"https://proof.example","name":"Bench","allowTextAnnotations":true,
"allowAudioAnnotations":true,"allowDrawingAnnotations":true,"sourceFolder":"$WORK/photos","extensions":["jpg"],
"preset":{"content":{"kind":"text","text":"Quillmere Studio"},"position":"$position","opacity":0.5,"scale":0.2,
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
  awk -v n="$PHOTOS" -v ns="$((end - start))" -v kib="$(tail -n 1 "$WORK/rss")" -v pos="$position" 'BEGIN {
    s = ns / 1e9
    printf "%-12s %8d %10.2f %14.1f %14.1f\n", pos, n, s, n * 60 / s, kib / 1024
  }'
done
