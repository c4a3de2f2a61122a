#!/usr/bin/env bash
# The long fuzz run, not part of the test command: at least ten million
# executions of the fuzz target in parallel jobs, on the corpus that the
# bounded runs of scripts/fuzz.sh have grown. An input that breaks a rule is
# kept and the run goes on, so that the whole count is reached and every
# finding is kept:
#   bash scripts/fuzz_long.sh [EXECUTIONS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-10000000}
workers=${2:-4}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
clang=$(command -v clang++)
# Built without the bounds checks and comparison tracing of the bounded run,
# for twice the executions per second.
cmake -S fuzz -B build-fuzz-fast -DCMAKE_CXX_COMPILER="$clang" -DKVMEDIC_FUZZ_FAST=ON >/dev/null
cmake --build build-fuzz-fast -j "$jobs" >/dev/null
out=build-fuzz-fast/long
rm -rf "$out"
mkdir -p "$out" build-fuzz/corpus

echo "== fuzzing $total executions in $workers jobs"
start=$(date +%s)
./build-fuzz-fast/kvmedic_fuzz -fork="$workers" -ignore_crashes=1 -runs="$total" -timeout=20 \
  -artifact_prefix="$out"/ build-fuzz/corpus fuzz/corpus >"$out"/fuzz.log 2>&1
end=$(date +%s)
# The last progress line: "#N: cov: ... oom/timeout/crash: a/b/c ...".
grep -oE '#[0-9]+: cov: .*' "$out"/fuzz.log | tail -1
executed=$(grep -oE '#[0-9]+: cov' "$out"/fuzz.log | tail -1 | tr -dc 0-9)
echo "$executed executions in $((end - start)) seconds, $workers jobs"
findings=$(find "$out" -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' | wc -l)
echo "inputs that broke a rule: $findings"
if [ "$findings" -ne 0 ]; then
  grep -h -E 'kvmedic fuzz:|SUMMARY' "$out"/fuzz.log | sort | uniq -c >&2 || true
  exit 1
fi
