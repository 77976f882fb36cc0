#!/bin/sh
# Installs the dependencies, builds everything in build/ under AddressSanitizer and UBSan and
# runs every test.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DQUILLMERE_SANITIZE=ON -DQUILLMERE_ALLOW_AUTOMATION=ON
cmake --build build
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
