#!/bin/sh
# Runs the end-to-end scenarios in the four UI languages, light and dark, saving a PNG of every
# screen into build/screenshots/ (never committed). Needs the test build (./scripts/test.sh, or
# cmake -B build -DQUILLMERE_ALLOW_AUTOMATION=ON and a build).
set -eu
cd "$(dirname "$0")/.."
build="$(pwd)/build"
out="$build/screenshots"
[ -x "$build/quillmere" ] && [ -x "$build/quillmere-fake-service" ] || {
  echo "build/ has no automation build; run ./scripts/test.sh first" >&2
  exit 1
}
mkdir -p "$out"
status=0
for language in en fr es pt; do
  for scheme in light dark; do
    theme=Adwaita
    [ "$scheme" = dark ] && theme=Adwaita:dark
    echo "== $language $scheme"
    QUILLMERE_SCREENSHOTS="$out" QUILLMERE_SCREEN_TAG="$language-$scheme" LANGUAGE="$language" GTK_THEME="$theme" \
      ctest --test-dir "$build" --no-tests=error --output-on-failure -R '^EndToEnd\.(ApiKey|LockedKeyring|Publish|Manage|Keyboard)$' ||
      status=1
  done
done
echo "screens in $out"
exit $status
