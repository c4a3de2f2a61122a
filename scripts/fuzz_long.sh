#!/usr/bin/env bash
# The long fuzz run, not part of the test command: at least ten million
# executions of the fuzz target (built as scripts/fuzz.sh builds it) in
# parallel jobs. An input that breaks a rule is kept and the run goes on, so
# that the whole count is reached and every finding is kept:
#   bash scripts/fuzz_long.sh [EXECUTIONS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-10000000}
workers=${2:-4}
bash scripts/fuzz.sh 1 >/dev/null || true  # builds the target
out=build-fuzz/long
rm -rf "$out"
mkdir -p "$out" build-fuzz/corpus

echo "== fuzzing $total executions in $workers jobs"
start=$(date +%s)
./build-fuzz/kvmedic_fuzz -fork="$workers" -ignore_crashes=1 -runs="$total" -timeout=20 \
  -artifact_prefix="$out"/ build-fuzz/corpus fuzz/corpus >"$out"/fuzz.log 2>&1
end=$(date +%s)
# The last progress line: "#N: cov: ... oom/timeout/crash: a/b/c ...".
grep -oE '#[0-9]+: cov: .*' "$out"/fuzz.log | tail -1
echo "$(grep -oE '#[0-9]+: cov' "$out"/fuzz.log | tail -1 | tr -dc 0-9) executions in $((end - start)) seconds, $workers jobs"
findings=$(find "$out" -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' | wc -l)
echo "inputs that broke a rule: $findings"
if [ "$findings" -ne 0 ]; then
  grep -h -E 'kvmedic fuzz:|SUMMARY' "$out"/fuzz.log | sort | uniq -c >&2 || true
  exit 1
fi
