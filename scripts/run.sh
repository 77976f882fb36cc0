#!/bin/sh
# Installs the build dependencies, builds the application in build/ and starts it.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build -G Ninja
cmake --build build --target quillmere
exec ./build/quillmere "$@"
