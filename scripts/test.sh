#!/bin/sh
# Installs the dependencies, builds everything in build/ under AddressSanitizer and UBSan and
# runs every test. QUILLMERE_FACE_MODEL=FILE names a local copy of the face model instead of the
# download.
set -eu
if [ -n "${QUILLMERE_FACE_MODEL:-}" ]; then
  QUILLMERE_FACE_MODEL=$(realpath -m -- "$QUILLMERE_FACE_MODEL")
fi
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DQUILLMERE_SANITIZE=ON -DQUILLMERE_ALLOW_AUTOMATION=ON \
  ${QUILLMERE_FACE_MODEL:+"-DQUILLMERE_FACE_MODEL=$QUILLMERE_FACE_MODEL"}
cmake --build build
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
