#!/usr/bin/env bash
# Builds the tool and the sample game maker, makes a damaged universe in
# build/sample-game, mends it with kvmedic -A -Orepair.log, sums up what was
# mended, then shows that a second run finds nothing. Installs what building
# the tool needs first, where it is missing (scripts/packages.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${DEMO_PACKAGES[@]}"
jobs=$(nproc 2>/dev/null || echo 2)
# Only the tool and the sample game maker: no tests, so no GoogleTest.
cmake -S . -B build -DKVMEDIC_TESTS=OFF >/dev/null
cmake --build build -j "$jobs" --target kvmedic make_game >/dev/null
kvmedic=$PWD/build/kvmedic
game=build/sample-game

# A universe played for a while, with 5 percent of its records damaged; on top
# of that the main file has grown by two records and the alien traders' file
# is gone.
rm -rf "$game"
build/make_game "$game" --seed 7 --damage 5
head -c $((2 * 126)) /dev/zero >>"$game/KVDATA.DAT"
rm "$game/XENOS.DAT"
echo "== $game: 5 percent of the records damaged, KVDATA.DAT grown to" \
  "$(wc -c <"$game/KVDATA.DAT") bytes, XENOS.DAT removed"

# Counts a run's report lines per job, from its log: a job's lines follow its
# banner, and a line that mends something ends in the number it names.
summarize() {
  tr -d '\r' <"$1" | awk '
    BEGIN {
      split("B C D E T N S P L F", order, " ")
      name["B"] = "size check"; name["C"] = "date reset"; name["D"] = "errant port pointers"
      name["E"] = "money amounts"; name["T"] = "ports"; name["N"] = "planets"
      name["S"] = "sectors"; name["P"] = "players and ships"; name["L"] = "alien traders"
      name["F"] = "Vashtari"
    }
    !/^LOG-> / { next }
    { line = substr($0, 7) }
    line ~ /concatenated to it|has been truncated/ { count["B"]++; next }
    line ~ /^Date reset in process/ { job = "C" }
    line ~ /^Discard errant pointers/ { job = "D" }
    line ~ /^Global Reals adjustment/ { job = "E" }
    line ~ /^Port rebalance in process/ { job = "T" }
    line ~ /^Planet reconstruction in process/ { job = "N" }
    line ~ /^Sector reconstruction in process/ { job = "S" }
    line ~ /^Player reconstruction in process/ { job = "P" }
    line ~ /^Xenos regeneration/ { job = "L" }
    line ~ /^Vashtari regeneration/ { job = "F" }
    job != "" && line ~ /[0-9]$/ { count[job]++ }
    END {
      for (i = 1; i <= 10; i++) {
        total += count[order[i]]
        printf "  %-21s -%-3s %5d\n", name[order[i]], order[i] (order[i] == "C" ? "1" : ""),
               count[order[i]]
      }
      printf "  %-26s %5d\n", "in all", total
      exit total > 0 ? 1 : 0
    }'
}

cd "$game"
echo "== First run: kvmedic -A -Orepair.log"
"$kvmedic" -A -Orepair.log
echo
echo "== What the first run mended (report lines per job):"
summarize repair.log || true
echo "  KVDATA.DAT is $(wc -c <KVDATA.DAT) bytes again; XENOS.DAT is back, of $(wc -c <XENOS.DAT) bytes"

echo
echo "== Second run: kvmedic -A -Osecond.log"
"$kvmedic" -A -Osecond.log >/dev/null
echo "== What the second run mended:"
if summarize second.log; then
  echo "Nothing: the universe is sound. The logs are $game/repair.log and $game/second.log."
else
  echo "The second run still mended something: see $game/second.log." >&2
  exit 1
fi
