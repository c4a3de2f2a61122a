#!/usr/bin/env bash
# Builds kvmedic.exe and the tests for Windows with mingw-w64, runs those
# tests under Wine, then checks kvmedic.exe under Wine against the Linux tool
# of build/: the tool's own stops, its error exit, a read-only data file, the
# colours, and damaged universes mended alike on both.
# Needs g++-mingw-w64-x86-64-posix and wine (.ci/run installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

for program in x86_64-w64-mingw32-g++-posix wine wineserver; do
  if ! command -v "$program" >/dev/null; then
    echo "windows_tests: $program is missing" \
         "(apt-get install g++-mingw-w64-x86-64-posix wine wine64)" >&2
    exit 1
  fi
done

cross=build-mingw
echo "== Windows build (mingw-w64)"
cmake -S . -B "$cross" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$cross" -j "$jobs"

# Wine keeps its Windows in a prefix of its own under the build folder, says
# nothing of its own, and does not offer to install .NET or a browser engine.
export WINEPREFIX="$PWD/$cross/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# One Wine server for all runs, started here with no part in the tests'
# output (a server started by a test would keep that test's pipes open until
# it ends), and stopped at the end.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
echo "== Wine prefix (the first start takes a while)"
wineboot --init </dev/null >/dev/null 2>&1

echo "== tests built for Windows, under Wine"
ctest --test-dir "$cross" --output-on-failure -j "$jobs"

echo "== kvmedic.exe under Wine, against the Linux build"
cmake -S . -B build -DKVMEDIC_WINDOWS_BINARY="$PWD/$cross/kvmedic.exe" \
  -DKVMEDIC_WINE_PREFIX="$WINEPREFIX" >/dev/null
cmake --build build -j "$jobs" --target kvmedic wine_tests
ctest --test-dir build --output-on-failure -j "$jobs" -R '^(UnderWine|CrossPlatform)\.'
