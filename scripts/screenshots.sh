#!/bin/sh
# Runs the end-to-end scenarios in the four UI languages, light and dark, saving a PNG of every
# screen into build/screenshots/ (never committed). Needs the test build (./scripts/test.sh, or
# cmake -B build -DQUILLMERE_ALLOW_AUTOMATION=ON and a build).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build="$root/build"
out="$build/screenshots"
[ -x "$build/quillmere" ] && [ -x "$build/quillmere-fake-service" ] || {
  echo "build/ has no automation build; run ./scripts/test.sh first" >&2
  exit 1
}
port=$(sed -n 's/^QUILLMERE_E2E_SERVICE_PORT:STRING=//p' "$build/CMakeCache.txt")
fixtures=$(sed -n 's/^QUILLMERE_FACE_FIXTURES:PATH=//p' "$build/CMakeCache.txt")
mkdir -p "$out"
status=0
for language in en fr es pt; do
  for scheme in light dark; do
    theme=Adwaita
    [ "$scheme" = dark ] && theme=Adwaita:dark
    echo "== $language $scheme"
    (cd "$root/tests/end_to_end" &&
      QUILLMERE_BUILD_DIR="$build" QUILLMERE_SERVICE_PORT="$port" QUILLMERE_FACE_FIXTURES="$fixtures" \
      QUILLMERE_SCREENSHOTS="$out" QUILLMERE_SCREEN_TAG="$language-$scheme" \
      LANGUAGE="$language" GTK_THEME="$theme" PYTHONDONTWRITEBYTECODE=1 \
      xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
        "$root/tests/keystore/with-keyring.sh" /usr/bin/python3 -m unittest \
        test_api_key test_publish test_manage) || status=1
  done
done
echo "screens in $out"
exit $status
