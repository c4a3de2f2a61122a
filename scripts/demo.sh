#!/usr/bin/env bash
# Builds the tool, makes a sample game directory and runs the tool's main job
# in it: every repair, with a log.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build >/dev/null
cmake --build build -j "$jobs" --target kvmedic make_game
game=build/sample-game
rm -rf "$game"
build/make_game "$game"
cd "$game"
../kvmedic -A -Orepair.log
echo
echo "The log of the run is $game/repair.log:"
cat repair.log
