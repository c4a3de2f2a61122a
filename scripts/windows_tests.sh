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

source scripts/lib/wine.sh

# Each build has a Wine prefix of its own kind, made where missing (or where
# it no longer starts, as a 64-bit prefix made before the 32-bit Wine was
# installed may not). Its Wine server is started here with no part in the
# tests' output (a server started by a test would keep that test's pipes
# open until it ends), and stopped at the end.
prefixes=()
trap 'stop_wine_servers "${prefixes[@]}"' EXIT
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
    stop_wine_servers "$prefix"
    rm -rf "$prefix"
  done
  echo "windows_tests: Wine cannot make a $arch prefix in $prefix" >&2
  return 1
}

windows_build() { # folder toolchain win32|win64 prefix
  local folder=$1 toolchain=$2 arch=$3 prefix=$4
  echo "== Windows build $folder ($toolchain)"
  cmake -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKVMEDIC_TESTS=ON >/dev/null
  cmake --build "$folder" -j "$jobs"
  echo "== Wine prefix of $folder ($arch; the first start takes a while)"
  prepare_prefix "$prefix" "$arch"
  echo "== tests of $folder, under Wine"
  WINEPREFIX=$prefix WINEARCH=$arch ctest --test-dir "$folder" --output-on-failure -j "$jobs"
}

windows_build build-mingw cmake/mingw-w64-x86_64.cmake win64 "$wine_prefix_win64"
windows_build build-mingw32 cmake/mingw-w64-i686.cmake win32 "$wine_prefix_win32"

echo "== kvmedic.exe and kvmedic32.exe under Wine, against the Linux build"
configure_wine_checks build-wine "$PWD/build-mingw/kvmedic.exe" "$PWD/build-mingw32/kvmedic32.exe"
cmake --build build-wine -j "$jobs" --target kvmedic wine_tests wine32_tests \
  wine_tests_nightly wine32_tests_nightly
ctest --test-dir build-wine --output-on-failure -j "$jobs" -R '(UnderWine|CrossPlatform)\.'
