#!/bin/sh
# Installs the build dependencies, builds the application in build/release (no sanitizers;
# build/ is the test tree) and starts it.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_SANITIZE=OFF \
  -DQUILLMERE_BUILD_SHELL=ON
cmake --build build/release --target quillmere
exec ./build/release/quillmere "$@"
