#!/usr/bin/env bash
# The benchmark, run on demand (not part of the tests): whole-process runs of
# kvmedic -A and -K -A on a sound universe and on a heavily damaged one, with
# and without a log (-O), to a pipe (and once to a terminal), beside the
# floor: a process that reads each of the four files, writes it back once and
# flushes it.
#
# Prints for each case the median wall time of BENCH_RUNS runs (15 unless
# set), each beside a run of the floor, the ratio to the floor and its goal (a sound universe at most 1.2
# times the floor, a damaged one at most 1.5 times), the system calls and the
# flushes of one run (strace -f), which of them wrote the screen, the log and
# the game files, the renames and links, and the peak memory (/usr/bin/time;
# the goal is under 4 MiB). Each run gets a fresh copy of its universe; the
# copy is not timed. Exits 1 when a goal is missed.
#
# The flushes weigh most where they reach a real disk: BENCH_WORK=/dev/shm/x
# runs the copies on tmpfs instead, where they cost nothing.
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
# BENCH_WORK names another folder for the runs' copies, for example one on
# tmpfs, where a flush costs nothing and the figures show the tool's own work.
work=${BENCH_WORK:-$PWD/$out/work}
rm -rf "$universes"
"$out/make_game" "$universes/sound" --seed 1 --damage 0
"$out/make_game" "$universes/damaged" --seed 2 --damage 100

# The command of a case, run in the game directory, its output to a pipe or
# to a terminal (a pseudo-terminal, TERM=xterm, so in colour).
command_of() {  # program output [switches]
  local program=$1 output=$2 switches=${3:-}
  local run=$baseline
  [ "$program" = kvmedic ] && run="$kvmedic $switches"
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

# The wall time of one run of a case, in microseconds, on a fresh copy of
# its universe.
run_time() {  # universe program output [switches]
  local command start end
  command=$(command_of "$2" "$3" "${4:-}")
  fresh_copy "$1"
  start=${EPOCHREALTIME/./}
  (cd "$work" && eval "$command")
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

# "case floor": the median wall times of a case and of the floor on the same
# universe and output, in microseconds. The runs of the two alternate, so that
# the load of a shared machine weighs on both alike.
paired_medians() {  # universe output switches
  local cases=() floors=() i
  for ((i = 0; i < runs; i++)); do
    floors+=("$(run_time "$1" baseline "$2")")
    cases+=("$(run_time "$1" kvmedic "$2" "$3")")
  done
  echo "$(median "${cases[@]}") $(median "${floors[@]}")"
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

# "all reads preads screen_writes data_pwrites log_pwrites syncs renames
# lines changed" of one run of kvmedic under strace: every system call; the
# reads, the file reads, the writes to the screen, the writes of game files
# and of the log, the flushes to disk (of files and folders), the renames and
# links; the report lines of the run and the records it changed.
syscalls() {  # universe output switches
  local trace=$PWD/$out/strace.txt calls=$PWD/$out/calls.txt screen=$PWD/$out/screen.txt
  local lines changed total switches=$3
  local traced=read,pread64,write,pwrite64,fdatasync,fsync,rename,renameat,renameat2,link,linkat
  fresh_copy "$1"
  if [ "$2" = pipe ]; then
    (cd "$work" && eval "strace -c -f -o $trace $kvmedic $switches | cat >$screen")
    (fresh_copy "$1"; cd "$work" &&
      strace -f -qq -y -e trace=$traced -o "$calls" "$kvmedic" $switches | cat >/dev/null)
  else
    (cd "$work" && "$pty_run" strace -c -f -o "$trace" "$kvmedic" $switches)
    (fresh_copy "$1"; cd "$work" &&
      "$pty_run" strace -f -qq -y -e trace=$traced -o "$calls" "$kvmedic" $switches)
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
    /^[0-9]+ +(rename|renameat|renameat2|link|linkat)\(/ { renames++ }
    END { printf "%d %d %d %d %d %d %d %d %d %d\n", total, reads, preads, screen, data, logs,
                 syncs, renames, lines, changed }' "$calls"
}

peak_kib() {  # universe output switches
  local report=$PWD/$out/time.txt switches=$3
  fresh_copy "$1"
  if [ "$2" = pipe ]; then
    (cd "$work" && /usr/bin/time -f %M -o "$report" "$kvmedic" $switches | cat >/dev/null)
  else
    (cd "$work" && "$pty_run" /usr/bin/time -f %M -o "$report" "$kvmedic" $switches)
  fi
  tail -n 1 "$report"
}

# x / y with two decimals.
quotient() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", x / y }'; }

echo "kvmedic, median of $runs runs, each beside a run of the floor on the same universe and"
echo "output; the floor reads, writes back and flushes the four files once"
echo
printf '%-36s %10s %9s %7s %7s %7s %7s %7s %9s\n' case "median ms" "floor ms" ratio goal calls \
  flushes lines "peak KiB"
missed=0
details=()
# universe output goal switches; a goal of - is only reported.
for row in "sound pipe 1.2 -A" "sound pipe 1.2 -A -Obench.log" \
  "damaged pipe 1.5 -A" "damaged pipe 1.5 -A -Obench.log" \
  "damaged terminal - -A -Obench.log" \
  "sound pipe 1.2 -K -A" "sound pipe 1.2 -K -A -Obench.log" \
  "damaged pipe 1.5 -K -A" "damaged pipe 1.5 -K -A -Obench.log"; do
  read -r universe output goal switches <<<"$row"
  read -r median base <<<"$(paired_medians "$universe" "$output" "$switches")"
  ratio=$(quotient "$median" "$base")
  read -r total reads preads screen data log syncs renames lines changed \
    <<<"$(syscalls "$universe" "$output" "$switches")"
  peak=$(peak_kib "$universe" "$output" "$switches")
  name="$universe, $output, $switches"
  goal_text=$goal
  [ "$goal" != - ] && goal_text="<= $goal"
  printf '%-36s %10s %9s %7s %7s %7d %7d %7d %9d\n' "$name" "$(quotient "$median" 1000)" \
    "$(quotient "$base" 1000)" "$ratio" "$goal_text" "$total" "$syncs" "$lines" "$peak"
  details+=("$name: $preads pread, $data pwrite of game files for $changed changed records, $syncs flushes to disk, $renames renames and links; $log log pwrite and $screen screen write for $lines report lines; $reads read")
  if [ "$goal" != - ] && awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r > g) }'; then
    details+=("  MISSED: $ratio times the floor, the goal is $goal")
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
echo "calls: every system call of one run (strace -c -f); flushes: its fsync and fdatasync"
echo "calls, of files and folders; lines: its report lines. Peak memory: maximum resident set."
printf '%s\n' "${details[@]}"
exit "$missed"
