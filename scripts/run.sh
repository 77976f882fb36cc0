#!/bin/sh
# Installs the build dependencies, builds the application in build/release and starts it.
# QUILLMERE_FACE_MODEL=FILE names a local copy of the face model instead of the download.
set -eu
if [ -n "${QUILLMERE_FACE_MODEL:-}" ]; then
  QUILLMERE_FACE_MODEL=$(realpath -m -- "$QUILLMERE_FACE_MODEL")
  export QUILLMERE_FACE_MODEL
fi
cd "$(dirname "$0")/.."
./scripts/setup-debian.sh
./scripts/release-tree.sh quillmere
exec ./build/release/quillmere "$@"
