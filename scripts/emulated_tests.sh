#!/usr/bin/env bash
# Builds the tool for other processors with Debian's cross compilers, arm64
# (build-arm64) and armhf (build-armhf), the two that are released, and s390x
# (build-s390x), a big-endian build made only to show that no code depends
# on the host's byte order. Runs each build's tests under qemu-user, then
# checks each build's tool under qemu-user against the amd64 tool, built in
# build-emulated: damaged universes mended alike, at today's date, past 2038
# and on both sides of the game's wrap in 2077 (the clock set with faketime).
# Needs the cross compilers, qemu-user and faketime of scripts/packages.sh
# (the test command installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# name, toolchain file, emulator
builds=(
  "arm64 cmake/aarch64-linux-gnu.cmake qemu-aarch64"
  "armhf cmake/arm-linux-gnueabihf.cmake qemu-arm"
  "s390x cmake/s390x-linux-gnu.cmake qemu-s390x"
)

for program in aarch64-linux-gnu-g++ arm-linux-gnueabihf-g++ s390x-linux-gnu-g++ \
               qemu-aarch64 qemu-arm qemu-s390x faketime; do
  if ! command -v "$program" >/dev/null; then
    echo "emulated_tests: $program is missing (bash scripts/run_tests.sh installs it)" >&2
    exit 1
  fi
done

# The tests run the tool as the user nobody too, some from a copy of the
# script that starts it under the emulator, which must reach the build's
# binary: run as root from a checkout nobody cannot reach (a clone in root's
# home), the builds go to a folder of their own that nobody can.
base=$PWD
if [ "$(id -u)" -eq 0 ] &&
   ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$PWD" 2>/dev/null; then
  base=$(mktemp -d /tmp/kvmedic-emulated-XXXXXX)
  chmod 755 "$base"
fi

emulated_tools=()
for build in "${builds[@]}"; do
  read -r name toolchain emulator <<<"$build"
  folder=$base/build-$name
  echo "== $name build $folder ($toolchain)"
  cmake -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKVMEDIC_TESTS=ON >/dev/null
  cmake --build "$folder" -j "$jobs"
  echo "== tests of $folder, under $emulator"
  ctest --test-dir "$folder" --output-on-failure -j "$jobs"
  emulated_tools+=("$name=$folder/kvmedic-emulated")
done

echo "== ${builds[*]%% *} tools under qemu-user, against the amd64 build"
cmake -S . -B build-emulated -DKVMEDIC_TESTS=ON \
  -DKVMEDIC_EMULATED_TOOLS="$(IFS=';'; echo "${emulated_tools[*]}")" >/dev/null
targets=(kvmedic)
for tool in "${emulated_tools[@]}"; do targets+=("emulated_${tool%%=*}_tests"); done
cmake --build build-emulated -j "$jobs" --target "${targets[@]}"
ctest --test-dir build-emulated --output-on-failure -j "$jobs" -R '\.SystemDates/Emulated\.'
