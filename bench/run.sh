#!/usr/bin/env bash
# The benchmark, run on demand (not part of the tests): whole-process runs of
# kvmedic -A on a sound universe to a pipe, and on a heavily damaged one to a
# pipe, to a pipe with a log (-O) and to a terminal with a log, beside a
# baseline process that reads and writes back the same four files once.
#
# Prints for each case the median wall time of BENCH_RUNS runs (15 unless
# set), the ratio to the baseline, the system calls of one run (strace -c -f),
# which of them wrote the screen, the log and the game files, and the peak
# memory (/usr/bin/time). Each run gets a fresh copy of its universe; the copy
# is not timed. Exits 1 when a goal is missed.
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
command_of() {  # program output [options]
  local program=$1 output=$2 options=${3:-}
  local run=$baseline
  [ "$program" = kvmedic ] && run="$kvmedic -A $options"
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
median_time() {  # universe program output [options]
  local command times=() i start end
  command=$(command_of "$2" "$3" "${4:-}")
  for ((i = 0; i < runs; i++)); do
    fresh_copy "$1"
    start=${EPOCHREALTIME/./}
    (cd "$work" && eval "$command")
    end=${EPOCHREALTIME/./}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# The records of the four files that differ between two game directories.
changed_records() {  # before after
  local total=0 file size n
  for file in KVDATA.DAT:126 VESSELS.DAT:115 VASHTARI.DAT:70 XENOS.DAT:76; do
    size=${file#*:}
    file=${file%%:*}
    [ -f "$1/$file" ] && [ -f "$2/$file" ] || continue
    n=$( (cmp -l "$1/$file" "$2/$file" 2>/dev/null || true) |
      awk -v size="$size" '$1 ~ /^[0-9]+$/ { seen[int(($1 - 1) / size)] = 1 }
                           END { print length(seen) }')
    total=$((total + n))
  done
  echo "$total"
}

# "all reads preads screen_writes data_pwrites log_pwrites syncs lines
# changed" of one run of kvmedic under strace: every system call; the reads,
# the file reads, the writes to the screen, the writes of game files and of
# the log, the flushes to disk; the report lines of the run and the records
# it changed.
syscalls() {  # universe output [options]
  local trace=$PWD/$out/strace.txt calls=$PWD/$out/calls.txt screen=$PWD/$out/screen.txt
  local lines changed total options=${3:-}
  fresh_copy "$1"
  if [ "$2" = pipe ]; then
    (cd "$work" && eval "strace -c -f -o $trace $kvmedic -A $options | cat >$screen")
    (fresh_copy "$1"; cd "$work" &&
      strace -f -qq -y -e trace=read,pread64,write,pwrite64,fdatasync,fsync -o "$calls" \
        "$kvmedic" -A $options | cat >/dev/null)
  else
    (cd "$work" && "$pty_run" strace -c -f -o "$trace" "$kvmedic" -A $options)
    (fresh_copy "$1"; cd "$work" &&
      "$pty_run" strace -f -qq -y -e trace=read,pread64,write,pwrite64,fdatasync,fsync \
        -o "$calls" "$kvmedic" -A $options)
    cp "$work/bench.log" "$screen" 2>/dev/null || : >"$screen"
  fi
  lines=$(grep -c '^LOG-> ' "$screen" || true)
  changed=$(changed_records "$universes/$1" "$work")
  read -r total <<<"$(awk '$NF == "total" { print $4 }' "$trace")"
  awk -v total="$total" -v lines="$lines" -v changed="$changed" '
    /^[0-9]+ +read\(/ { reads++ }
    /^[0-9]+ +pread64\(/ { preads++ }
    /^[0-9]+ +write\(/ { screen++ }
    /^[0-9]+ +pwrite64\(/ { if ($0 ~ /bench\.log>/) logs++; else data++ }
    /^[0-9]+ +(fdatasync|fsync)\(/ { syncs++ }
    END { printf "%d %d %d %d %d %d %d %d %d\n", total, reads, preads, screen, data, logs,
                 syncs, lines, changed }' "$calls"
}

peak_kib() {  # universe output [options]
  local report=$PWD/$out/time.txt options=${3:-}
  fresh_copy "$1"
  if [ "$2" = pipe ]; then
    (cd "$work" && /usr/bin/time -f %M -o "$report" "$kvmedic" -A $options | cat >/dev/null)
  else
    (cd "$work" && "$pty_run" /usr/bin/time -f %M -o "$report" "$kvmedic" -A $options)
  fi
  tail -n 1 "$report"
}

# x / y with two decimals.
quotient() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }

echo "kvmedic -A, median of $runs runs; the baseline reads and writes back the four files once"
echo
printf '%-30s %10s %7s %7s %7s %7s %9s\n' case "median ms" ratio goal calls lines "peak KiB"
base_pipe=$(median_time sound baseline pipe)
base_terminal=$(median_time sound baseline terminal)
printf '%-30s %10s\n' "baseline, pipe" "$(quotient "$base_pipe" 1000)"
printf '%-30s %10s\n' "baseline, terminal" "$(quotient "$base_terminal" 1000)"
missed=0
details=()
# universe output goal [options]; a goal of - is only reported.
for row in "sound pipe 2" "damaged pipe 2.5" "damaged pipe 2.5 -Obench.log" \
  "damaged terminal - -Obench.log"; do
  read -r universe output goal options <<<"$row"
  median=$(median_time "$universe" kvmedic "$output" "$options")
  base=$base_pipe
  [ "$output" = terminal ] && base=$base_terminal
  ratio=$(quotient "$median" "$base")
  read -r total reads preads screen data log syncs lines changed \
    <<<"$(syscalls "$universe" "$output" "$options")"
  peak=$(peak_kib "$universe" "$output" "$options")
  name="$universe, $output${options:+, $options}"
  goal_text=$goal
  [ "$goal" != - ] && goal_text="<= $goal"
  printf '%-30s %10s %7s %7s %7d %7d %9d\n' "$name" "$(quotient "$median" 1000)" "$ratio" \
    "$goal_text" "$total" "$lines" "$peak"
  details+=("$name: $preads pread, $data pwrite of game files for $changed changed records, $syncs flushes to disk; $log log pwrite and $screen screen write for $lines report lines; $reads read")
  if [ "$goal" != - ] && awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }'; then
    details+=("  MISSED: $ratio times the baseline, the goal is $goal")
    missed=1
  fi
  if ((data > changed)); then
    details+=("  MISSED: more data writes than changed records")
    missed=1
  fi
  if ((peak >= 4096)); then
    details+=("  MISSED: peak memory $peak KiB, the goal is under 4 MiB")
    missed=1
  fi
done
echo
echo "calls: every system call of one run (strace -c -f); lines: its report lines."
echo "Peak memory: maximum resident set."
printf '%s\n' "${details[@]}"
exit "$missed"
