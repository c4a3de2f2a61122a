#!/usr/bin/env bash
# Installs what the tests need and is missing (scripts/packages.sh), then
# builds the tool and runs every test twice: in a normal build (g++), and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer (clang++ when it
# is there, so that both compilers build the tool); then a minute of fuzzing
# (scripts/fuzz.sh). Then both Windows builds: their tests under Wine, and
# kvmedic.exe and kvmedic32.exe against the normal build
# (scripts/windows_tests.sh); and the arm64, armhf and s390x builds: their
# tests under qemu-user, and their tools against the normal build
# (scripts/emulated_tests.sh). Last, the release files: made and checked
# (scripts/release_tests.sh), and, when run as root, the Debian package
# installed into a bare Debian (scripts/install_check.sh) and its systemd
# units run in a bare Debian booted with systemd (scripts/systemd_check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${DEMO_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DKVMEDIC_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== normal build"
# The checks of kvmedic.exe and of the emulated builds have builds of their own
# (build-wine and build-emulated, made by scripts/windows_tests.sh and
# scripts/emulated_tests.sh); a binary named in an older cache is let go.
run_suite build -DCMAKE_CXX_COMPILER="$(command -v g++)" \
  -DKVMEDIC_WINDOWS_BINARY= -DKVMEDIC_WINDOWS32_BINARY= -DKVMEDIC_EMULATED_TOOLS=
sanitize_cxx=$(command -v clang++ || command -v g++)
echo "== sanitizer build (address, undefined) with $sanitize_cxx"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DKVMEDIC_SANITIZE=ON -DCMAKE_CXX_COMPILER="$sanitize_cxx"

# A minute of fuzzing the whole tool (the long run is scripts/fuzz_long.sh).
bash scripts/fuzz.sh 60

bash scripts/windows_tests.sh
bash scripts/emulated_tests.sh

bash scripts/release_tests.sh
if [ "$(id -u)" -eq 0 ]; then
  bash scripts/install_check.sh
  bash scripts/systemd_check.sh
else
  echo "== install check skipped: installing into a bare Debian needs root (chroot)"
  echo "== systemd check skipped: booting a container needs root"
fi
