#!/usr/bin/env bash
# Builds the fuzz target (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and fuzzes the tool for a bounded
# time, about a minute unless a number of seconds is given:
#   bash scripts/fuzz.sh [SECONDS]
# New inputs go to build-fuzz/corpus, so that a later run goes on from there;
# the seed corpus in fuzz/corpus is only read. An input that breaks a rule is
# kept as build-fuzz/crash-* and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
clang=$(command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "fuzz.sh: clang++ is needed for the fuzz target" >&2
  exit 1
fi

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER="$clang" >/dev/null
cmake --build build-fuzz -j "$jobs" >/dev/null
mkdir -p build-fuzz/corpus

echo "== fuzzing for $seconds seconds"
log=build-fuzz/fuzz.log
if ! ./build-fuzz/kvmedic_fuzz -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus >"$log" 2>&1; then
  grep -v -E '^#[0-9]+' "$log" | tail -60 >&2
  echo "fuzz.sh: an input broke a rule; it is kept in build-fuzz/ (see $log)" >&2
  exit 1
fi
grep -E '^Done |^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log"
echo "corpus: $(ls build-fuzz/corpus | wc -l) inputs in build-fuzz/corpus"
