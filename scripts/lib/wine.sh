# shellcheck shell=bash
# Wine as the checks of the two Windows programs run it, in the prefixes of
# the Windows builds, and the Linux build whose checks run them against the
# Linux tool. Shared by scripts/windows_tests.sh, which makes the prefixes, and
# scripts/release_tests.sh, which runs the zip's programs in them.
#   source scripts/lib/wine.sh
#   configure_wine_checks FOLDER KVMEDIC_EXE KVMEDIC32_EXE
#   stop_wine_servers PREFIX...

# Wine says nothing of its own, does not offer to install .NET or a browser
# engine, and writes the console's text in UTF-8 whatever the runner's locale.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8

# Each Windows build's prefix, of its own kind, in the build's folder.
wine_prefix_win64=$PWD/build-mingw/wine-prefix-win64
wine_prefix_win32=$PWD/build-mingw32/wine-prefix-win32

# Configures FOLDER as a Linux build with the checks that run the two
# programs given (paths) under Wine, each in its build's prefix, and compare
# them with the build's own tool.
configure_wine_checks() { # folder kvmedic.exe kvmedic32.exe
  cmake -S . -B "$1" -DKVMEDIC_TESTS=ON \
    -DKVMEDIC_WINDOWS_BINARY="$2" -DKVMEDIC_WINE_PREFIX="$wine_prefix_win64" \
    -DKVMEDIC_WINDOWS32_BINARY="$3" -DKVMEDIC_WINE32_PREFIX="$wine_prefix_win32" >/dev/null
}

# Stops the Wine server of each prefix given, where one runs.
stop_wine_servers() { # prefix...
  local prefix
  for prefix in "$@"; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  done
}
