#!/usr/bin/env bash
# The benchmark, run on demand (not part of the tests): whole-process runs of
# kvmedic -A on a sound and on a heavily damaged universe, beside a baseline
# process that reads and writes back the same four files once.
#
# Prints for each case the median wall time of BENCH_RUNS runs (15 unless
# set), the ratio to the baseline, the system calls of one run (strace -c -f)
# and the peak memory (/usr/bin/time). Each run gets a fresh copy of its
# universe; the copy is not timed.
#
# Needs: cmake, a C++20 compiler, strace, /usr/bin/time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${BENCH_RUNS:-15}
jobs=$(nproc 2>/dev/null || echo 2)
out=build-bench
for tool in strace /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DKVMEDIC_TESTS=OFF >/dev/null
cmake --build "$out" -j "$jobs" --target kvmedic make_game >/dev/null
for helper in baseline pty_run; do
  "${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -o "$out/$helper" "bench/$helper.cpp"
done
kvmedic=$PWD/$out/kvmedic
baseline=$PWD/$out/baseline
pty_run=$PWD/$out/pty_run

universes=$PWD/$out/universes
work=$PWD/$out/work
rm -rf "$universes"
"$out/make_game" "$universes/sound" --seed 1 --damage 0
"$out/make_game" "$universes/damaged" --seed 2 --damage 100

# The command of a case, run in the game directory, its output to a pipe or
# to a terminal (a pseudo-terminal, TERM=xterm, so in colour).
command_of() {  # program output
  local program=$1 output=$2
  local run=$baseline
  [ "$program" = kvmedic ] && run="$kvmedic -A -Obench.log"
  if [ "$output" = pipe ]; then
    echo "$run | cat >/dev/null"
  else
    echo "$pty_run $run"
  fi
}

fresh_copy() {  # universe
  rm -rf "$work"
  cp -r "$universes/$1" "$work"
}

# The median wall time of a case, in microseconds.
median_time() {  # universe program output
  local command times=() i start end
  command=$(command_of "$2" "$3")
  for ((i = 0; i < runs; i++)); do
    fresh_copy "$1"
    start=${EPOCHREALTIME/./}
    (cd "$work" && eval "$command")
    end=${EPOCHREALTIME/./}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# "all reads preads writes pwrites lines" of one run of kvmedic under
# strace: every system call, the file and screen calls among them, and the
# report lines of the run.
syscalls() {  # universe output
  local trace=$PWD/$out/strace.txt run lines
  fresh_copy "$1"
  run="strace -c -f -o $trace $kvmedic -A -Obench.log"
  if [ "$2" = pipe ]; then
    (cd "$work" && eval "$run | cat >/dev/null")
  else
    (cd "$work" && eval "$pty_run $run")
  fi
  lines=$(grep -c '^LOG-> ' "$work/bench.log" || true)
  awk -v lines="$lines" '
    $NF == "total" { total = $4 }
    $NF ~ /^(read|pread64|write|pwrite64)$/ { calls[$NF] = $4 }
    END { printf "%d %d %d %d %d %d\n", total, calls["read"], calls["pread64"],
                 calls["write"], calls["pwrite64"], lines }' "$trace"
}

peak_kib() {  # universe output
  local report=$PWD/$out/time.txt
  fresh_copy "$1"
  if [ "$2" = pipe ]; then
    (cd "$work" && /usr/bin/time -f %M -o "$report" "$kvmedic" -A -Obench.log | cat >/dev/null)
  else
    (cd "$work" && "$pty_run" /usr/bin/time -f %M -o "$report" "$kvmedic" -A -Obench.log)
  fi
  tail -n 1 "$report"
}

# Record visits of one -A run: date reset 700, pointers 1000, reals 1702,
# ports 400, planets 150, sectors 1000, players 150 with their ships, aliens
# 50, Vashtari 40.
visits=$((700 + 1000 + 1702 + 400 + 150 + 1000 + 300 + 50 + 40))

# x / y with two decimals.
quotient() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }

echo "kvmedic -A -Obench.log, median of $runs runs; the baseline reads and writes back the four files once"
echo
printf '%-22s %10s %7s %6s %7s %8s %11s %9s\n' case "median ms" ratio goal calls \
  "lines" "calls/rec" "peak KiB"
base_pipe=$(median_time sound baseline pipe)
base_terminal=$(median_time sound baseline terminal)
printf '%-22s %10s\n' "baseline, pipe" "$(quotient "$base_pipe" 1000)"
printf '%-22s %10s\n' "baseline, terminal" "$(quotient "$base_terminal" 1000)"
missed=0
details=()
for row in "sound pipe 3" "damaged pipe 5" "damaged terminal 5"; do
  read -r universe output goal <<<"$row"
  median=$(median_time "$universe" kvmedic "$output")
  base=$base_pipe
  [ "$output" = terminal ] && base=$base_terminal
  ratio=$(quotient "$median" "$base")
  read -r total reads preads writes pwrites lines <<<"$(syscalls "$universe" "$output")"
  peak=$(peak_kib "$universe" "$output")
  printf '%-22s %10s %7s %6s %7d %8d %11s %9d\n' "$universe, $output" \
    "$(quotient "$median" 1000)" "$ratio" "<= $goal" "$total" "$lines" \
    "$(quotient "$total" $((visits + lines)))" "$peak"
  details+=("$universe, $output: $preads pread and $pwrites pwrite for $visits record visits and $lines log lines; $writes screen writes, $reads reads")
  if awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }'; then
    details+=("  MISSED: $ratio times the baseline, the goal is $goal")
    missed=1
  fi
  if ((peak >= 8192)); then
    details+=("  MISSED: peak memory $peak KiB, the goal is under 8 MiB")
    missed=1
  fi
done
echo
echo "calls: every system call of one run (strace -c -f); lines: its report lines;"
echo "calls/rec: calls per record visit or report line. Peak memory: maximum resident set."
printf '%s\n' "${details[@]}"
exit "$missed"
