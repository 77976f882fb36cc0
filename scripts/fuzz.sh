#!/bin/sh
# Builds the libFuzzer targets of tests/fuzz with clang and runs each of them, all at once,
# from the committed seeds.
#   scripts/fuzz.sh [SECONDS]     fuzz for SECONDS (default 300); new inputs are kept in the
#                                 build tree's corpus/ for the next run
#   scripts/fuzz.sh --regression  the short, repeatable run of the test suite: a fixed random
#                                 seed, a bounded number of inputs, nothing kept
# QUILLMERE_FUZZ_BUILD: the build tree (build/fuzz); QUILLMERE_FUZZ_CXX: the compiler (clang++-16).
set -eu
cd "$(dirname "$0")/.."
tree="${QUILLMERE_FUZZ_BUILD:-build/fuzz}"
if [ "${1:-}" = "--regression" ]; then
  corpus="$(mktemp -d)"
  trap 'rm -rf "$corpus"' EXIT
  limits="-seed=1 -runs=1000 -max_total_time=20 -timeout=60"
else
  corpus="$tree/corpus"
  limits="-max_total_time=${1:-300} -timeout=10"
fi
cmake -S tests/fuzz -B "$tree" -G Ninja -DCMAKE_CXX_COMPILER="${QUILLMERE_FUZZ_CXX:-clang++-16}" >/dev/null
nice cmake --build "$tree"

targets="json_reader arguments charset exif decode_jpeg decode_png decode_webp decode_tiff"
for target in $targets; do
  mkdir -p "$corpus/$target"
  # shellcheck disable=SC2086
  "$tree/fuzz_$target" $limits -rss_limit_mb=2048 -malloc_limit_mb=700 -artifact_prefix="$tree/$target-" \
    "$corpus/$target" "tests/fuzz/seeds/$target" >"$tree/$target.log" 2>&1 &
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
