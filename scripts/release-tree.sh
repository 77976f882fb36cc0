#!/bin/sh
# Configures build/release (optimised, no sanitizers; build/ is the test tree) and builds the
# given targets, or every target (tests included, not run) when none is given.
# QUILLMERE_FACE_MODEL=FILE names a local copy of the face model instead of the download.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=ON ${QUILLMERE_FACE_MODEL:+"-DQUILLMERE_FACE_MODEL=$QUILLMERE_FACE_MODEL"}
if [ $# -eq 0 ]; then
  cmake --build build/release
else
  cmake --build build/release --target "$@"
fi
