#!/usr/bin/env bash
# The cost of a full restore, run on demand (not part of the tests): a
# heavily damaged universe without XENOS.DAT is mended with -K -A, which
# backs up three files and makes XENOS.DAT; then "kvmedic -U" puts all four
# back (three copies restored, one file removed), each run on a fresh copy
# of the mended directory. Prints the median wall time of BENCH_RUNS runs (15
# unless set) of -U and of -R -U beside -K -A, the system calls of one run
# (strace -c -f), its flushes, renames and links, the bytes it read and
# wrote, and its peak memory (/usr/bin/time).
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
kvmedic=$PWD/$out/kvmedic
damaged=$PWD/$out/restore-damaged
mended=$PWD/$out/restore-mended
work=$PWD/$out/restore-work
rm -rf "$damaged" "$mended"
"$out/make_game" "$damaged" --seed 2 --damage 100 >/dev/null
rm "$damaged/XENOS.DAT"
cp -r "$damaged" "$mended"
(cd "$mended" && "$kvmedic" -K -A >/dev/null)

fresh_copy() {  # directory
  rm -rf "$work"
  cp -r "$1" "$work"
}

median_time() {  # directory switches...
  local from=$1 times=() i start end
  shift
  for ((i = 0; i < runs; i++)); do
    fresh_copy "$from"
    start=${EPOCHREALTIME/./}
    (cd "$work" && "$kvmedic" "$@" >/dev/null) || true
    end=${EPOCHREALTIME/./}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

# "calls flushes renames read_bytes written_bytes" of one run under strace.
syscalls() {  # directory switches...
  local from=$1 trace=$PWD/$out/restore-strace.txt calls=$PWD/$out/restore-calls.txt total
  shift
  fresh_copy "$from"
  (cd "$work" && strace -c -f -o "$trace" "$kvmedic" "$@" >/dev/null) || true
  fresh_copy "$from"
  (cd "$work" && strace -f -qq -e trace=read,pread64,write,pwrite64,fdatasync,fsync,rename,renameat,renameat2,link,linkat,unlink,unlinkat \
     -o "$calls" "$kvmedic" "$@" >/dev/null) || true
  read -r total <<<"$(awk '$NF == "total" { print $4 }' "$trace")"
  awk -v total="$total" '
    /(fdatasync|fsync)\(/ { syncs++ }
    /(rename|renameat|renameat2|link|linkat)\(/ { renames++ }
    /(unlink|unlinkat)\(/ { unlinks++ }
    /(^| )(read|pread64)\(/ { n = $NF; if (n ~ /^[0-9]+$/) read_bytes += n }
    /(^| )(write|pwrite64)\(/ { n = $NF; if (n ~ /^[0-9]+$/) written += n }
    END { printf "%d %d %d %d %d %d\n", total, syncs, renames, unlinks, read_bytes, written }' "$calls"
}

peak_kib() {  # directory switches...
  local from=$1 report=$PWD/$out/restore-time.txt
  shift
  fresh_copy "$from"
  (cd "$work" && /usr/bin/time -f %M -o "$report" "$kvmedic" "$@" >/dev/null) || true
  tail -n 1 "$report"
}

echo "kvmedic -U of a -K -A run (3 copies put back, 1 file removed), median of $runs runs"
echo
printf '%-10s %10s %7s %8s %8s %8s %11s %11s %9s\n' case "median ms" calls flushes renames \
  removes "read bytes" "written" "peak KiB"
row() {  # label directory switches...
  local label=$1 from=$2 us calls syncs renames unlinks read written peak
  shift 2
  us=$(median_time "$from" "$@")
  read -r calls syncs renames unlinks read written <<<"$(syscalls "$from" "$@")"
  peak=$(peak_kib "$from" "$@")
  printf '%-10s %10s %7s %8s %8s %8s %11s %11s %9s\n' "$label" \
    "$(awk -v us="$us" 'BEGIN { printf "%.1f", us / 1000 }')" "$calls" "$syncs" "$renames" \
    "$unlinks" "$read" "$written" "$peak"
}
row "-K -A" "$damaged" -K -A
row "-U" "$mended" -U
row "-R -U" "$mended" -R -U
