#!/usr/bin/env bash
# Builds both Windows programs with mingw-w64, kvmedic.exe for 64-bit Windows
# (build-mingw) and kvmedic32.exe for 32-bit Windows (build-mingw32), runs each
# build's tests under Wine, then checks both programs under Wine against the
# Linux tool, built in build-wine: the tool's own stops, its error exit, a
# read-only data file, the colours, and damaged universes mended alike on both.
# Needs the mingw-w64 compilers and Wine of scripts/packages.sh (the test
# command installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

for program in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix wine wineserver; do
  if ! command -v "$program" >/dev/null; then
    echo "windows_tests: $program is missing (bash scripts/run_tests.sh installs it)" >&2
    exit 1
  fi
done

# Wine says nothing of its own, does not offer to install .NET or a browser
# engine, and writes the console's text in UTF-8 whatever the runner's locale.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8

# Each build has a Wine prefix of its own kind, made where missing (or where
# it no longer starts, as a 64-bit prefix made before the 32-bit Wine was
# installed may not). Its Wine server is started here with no part in the
# tests' output (a server started by a test would keep that test's pipes
# open until it ends), and stopped at the end.
prefixes=()
stop_servers() {
  local prefix
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
}
trap stop_servers EXIT
prepare_prefix() { # prefix win32|win64
  local prefix=$1 arch=$2 attempt
  prefixes+=("$prefix")
  for attempt in 1 2; do
    # The prefix first: a server started in an empty folder makes it 64-bit.
    mkdir -p "$prefix"
    if WINEPREFIX=$prefix WINEARCH=$arch wineboot --init </dev/null >/dev/null 2>&1 &&
       WINEPREFIX=$prefix WINEARCH=$arch wine cmd /c exit </dev/null >/dev/null 2>&1; then
      # Then the server for all runs, and the prefix's background programs
      # again, both away from the tests' pipes.
      WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
      WINEPREFIX=$prefix wineserver -p </dev/null >/dev/null 2>&1 || true
      WINEPREFIX=$prefix WINEARCH=$arch wineboot </dev/null >/dev/null 2>&1 || true
      return 0
    fi
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
  done
  echo "windows_tests: Wine cannot make a $arch prefix in $prefix" >&2
  return 1
}

windows_build() { # folder toolchain win32|win64
  local folder=$1 toolchain=$2 arch=$3
  echo "== Windows build $folder ($toolchain)"
  cmake -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKVMEDIC_TESTS=ON >/dev/null
  cmake --build "$folder" -j "$jobs"
  echo "== Wine prefix of $folder ($arch; the first start takes a while)"
  prepare_prefix "$PWD/$folder/wine-prefix-$arch" "$arch"
  echo "== tests of $folder, under Wine"
  WINEPREFIX=$PWD/$folder/wine-prefix-$arch WINEARCH=$arch \
    ctest --test-dir "$folder" --output-on-failure -j "$jobs"
}

windows_build build-mingw cmake/mingw-w64-x86_64.cmake win64
windows_build build-mingw32 cmake/mingw-w64-i686.cmake win32

echo "== kvmedic.exe and kvmedic32.exe under Wine, against the Linux build"
cmake -S . -B build-wine -DKVMEDIC_TESTS=ON \
  -DKVMEDIC_WINDOWS_BINARY="$PWD/build-mingw/kvmedic.exe" \
  -DKVMEDIC_WINE_PREFIX="$PWD/build-mingw/wine-prefix-win64" \
  -DKVMEDIC_WINDOWS32_BINARY="$PWD/build-mingw32/kvmedic32.exe" \
  -DKVMEDIC_WINE32_PREFIX="$PWD/build-mingw32/wine-prefix-win32" >/dev/null
cmake --build build-wine -j "$jobs" --target kvmedic wine_tests wine32_tests \
  wine_tests_nightly wine32_tests_nightly
ctest --test-dir build-wine --output-on-failure -j "$jobs" -R '(UnderWine|CrossPlatform)\.'
