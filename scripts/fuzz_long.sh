#!/usr/bin/env bash
# The long fuzz run, not part of the test command: at least ten million
# executions of the fuzz target (built as scripts/fuzz.sh builds it), spread
# over parallel jobs, and their total:
#   bash scripts/fuzz_long.sh [EXECUTIONS] [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-10000000}
workers=${2:-4}
bash scripts/fuzz.sh 1 >/dev/null  # builds the target
per_job=$(( (total + workers - 1) / workers ))
logs=build-fuzz/long
rm -rf "$logs"
mkdir -p "$logs" build-fuzz/corpus

echo "== fuzzing $total executions in $workers jobs"
start=$(date +%s)
status=0
(cd "$logs" && ../kvmedic_fuzz -jobs="$workers" -workers="$workers" -runs="$per_job" \
    -timeout=20 -print_final_stats=1 -artifact_prefix=../ ../corpus ../../fuzz/corpus \
    >jobs.log 2>&1) || status=$?
end=$(date +%s)
executed=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
           awk '{ sum += $1 } END { print sum + 0 }')
echo "executions: $executed in $((end - start)) seconds, $workers jobs"
if [ "$status" -ne 0 ] || grep -l -E 'ERROR|kvmedic fuzz:' "$logs"/fuzz-*.log >/dev/null 2>&1; then
  grep -h -E 'ERROR|kvmedic fuzz:|SUMMARY' "$logs"/fuzz-*.log >&2 || true
  echo "fuzz_long.sh: an input broke a rule; it is kept in build-fuzz/" >&2
  exit 1
fi
