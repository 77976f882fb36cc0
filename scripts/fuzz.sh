#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang and runs each of them, all at once,
# for SECONDS (default 300) from the committed seeds. New inputs found go to the build tree.
#   scripts/fuzz.sh [SECONDS]
# QUILLMERE_FUZZ_BUILD: the build tree (build/fuzz); QUILLMERE_FUZZ_CXX: the compiler (clang++-16).
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-300}"
tree="${QUILLMERE_FUZZ_BUILD:-build/fuzz}"
cmake -S tests/fuzz -B "$tree" -G Ninja -DCMAKE_CXX_COMPILER="${QUILLMERE_FUZZ_CXX:-clang++-16}" >/dev/null
cmake --build "$tree"

targets="json_reader arguments charset exif decode_jpeg decode_png decode_webp decode_tiff"
for target in $targets; do
  mkdir -p "$tree/corpus/$target"
  "$tree/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    "$tree/corpus/$target" "tests/fuzz/seeds/$target" >"$tree/$target.log" 2>&1 &
  echo $! >"$tree/$target.pid"
done
failed=""
for target in $targets; do
  if ! wait "$(cat "$tree/$target.pid")"; then
    failed="$failed $target"
    tail -n 60 "$tree/$target.log"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz targets failed:$failed" >&2
  exit 1
fi
echo "fuzz targets passed: $targets"
