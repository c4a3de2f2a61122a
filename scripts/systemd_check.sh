#!/usr/bin/env bash
# Proves the release's systemd units where they run: first
# `systemd-analyze verify` of kvmedic@.service and kvmedic@.timer as the
# package ships them; then a bare Debian with systemd as its init, booted in
# a container (systemd-nspawn -b; made once by debootstrap and kept as a
# tarball in $TMPDIR), gets the package, a game directory owned by a board
# user with a damaged sample universe, and the timer enabled for it: the
# service must mend the universe with owners and modes kept and backups made,
# report in the journal, find it sound on a second start, and fail with the
# tool's code for a run that does not finish and for a directory without the
# game. Where the machine cannot
# boot such a container, it says so and skips that part. Needs root; makes
# the release files when they are missing. Run by the test command when it
# runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/bare_debian.sh
# The sample game maker, in build-release/check.
start_root_check systemd_check "the container" "${SYSTEMD_CHECK_PACKAGES[@]}"

source scripts/checks.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/kvsystemd-XXXX")
nspawn=
cleanup() {
  if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
    # SIGTERM asks the container's systemd to power off.
    kill "$nspawn" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$nspawn" 2>/dev/null || break; sleep 1; done
    kill -9 "$nspawn" 2>/dev/null || true
    wait "$nspawn" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

game=/srv/bbs/doors/korvane
instance=srv-bbs-doors-korvane  # systemd-escape --path $game
# Verifies the units of the instance, found in the unit folder or path given;
# clean is an exit code of 0 and not a word of output.
verify_clean() { # verify command...
  local said
  said=$("$@" verify --man=no "kvmedic@$instance.service" "kvmedic@$instance.timer" 2>&1) &&
    [ -z "$said" ] || { printf '%s\n' "$said" >&2; return 1; }
}

echo "== systemd-analyze verify of the package's units"
dpkg-deb -x "$deb" "$work/deb"
# The units as shipped, with the job's path moved to where it was unpacked,
# so that verify finds the program ExecStart= names.
mkdir "$work/units"
for unit in kvmedic@.service kvmedic@.timer; do
  sed "s|/usr/lib/kvmedic/|$work/deb/usr/lib/kvmedic/|g" \
    "$work/deb/usr/lib/systemd/system/$unit" >"$work/units/$unit"
done
verify_shipped() { (cd "$work/units" && verify_clean systemd-analyze); }
check "systemd-analyze verify finds nothing to say of either unit" verify_shipped

# The bare Debian with systemd, of the release the machine runs.
root=$work/root
unpack_bare_debian "$root" "${TMPDIR:-/tmp}/kvmedic-systemd-debian.tar" \
  "a bare Debian with systemd" systemd,systemd-sysv,dbus

echo "== booting it in a container (systemd-nspawn -b)"
systemd-nspawn -q -b --register=no --keep-unit -D "$root" --machine=kvmedic-check \
  </dev/null >"$work/boot.log" 2>&1 &
nspawn=$!
# The container's init is the child of systemd-nspawn.
leader() {
  local children
  children=$(cat "/proc/$nspawn/task/$nspawn/children" 2>/dev/null) || return 1
  set -- $children
  [ $# -ge 1 ] && echo "$1"
}
in_container() { nsenter -t "$init" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
init=
state=
for _ in $(seq 90); do
  kill -0 "$nspawn" 2>/dev/null || break
  init=$(leader || true)
  if [ -n "$init" ]; then
    state=$(in_container systemctl is-system-running 2>/dev/null || true)
    case $state in running | degraded) break ;; esac
  fi
  sleep 1
done
case $state in
  running | degraded) ;;
  *)
    echo "== systemd_check: this machine cannot boot a container with systemd" \
         "(state \"${state:-none}\"; the last lines of its console follow); skipped"
    tail -n 5 "$work/boot.log" | sed 's/^/    /'
    end_checks systemd_check
    exit 0 ;;
esac

cp "$deb" "$root/srv/"
installed() { in_container dpkg -i "/srv/$(basename "$deb")" >/dev/null; }
check "dpkg -i installs the package" installed
check "nothing is enabled on install" \
  bash -c "[ \"\$(nsenter -t $init -a systemctl is-enabled kvmedic@$instance.timer 2>&1)\" = disabled ] &&
           ! ls '$root/etc/systemd/system/'*.wants 2>/dev/null | grep -q kvmedic"
check "systemd-analyze verify in the booted system finds nothing to say" \
  verify_clean in_container systemd-analyze

# The game: a board user's directory with a damaged sample universe.
add_board_game in_container "$root" "$game"
damaged_universe in_container "$root" "$game" 11
modes() { # the owner, group and mode of each file given
  in_container stat -c '%U:%G %a %n' "$@" | sed "s|$game/||"
}
data_files=("$game/KVDATA.DAT" "$game/VESSELS.DAT" "$game/VASHTARI.DAT" "$game/XENOS.DAT")
before=$(modes "${data_files[@]}")
cp -r "$root$game" "$work/before"

check "the timer is enabled and started for the game" \
  in_container systemctl enable --now "kvmedic@$instance.timer" 2>/dev/null
check "the timer waits for its next night" \
  test "$(in_container systemctl is-active "kvmedic@$instance.timer")" = active
check "the service, started, succeeds" \
  in_container systemctl start "kvmedic@$instance.service"
# What the service itself wrote to the journal.
journal() { in_container journalctl -q -o cat "_SYSTEMD_UNIT=kvmedic@$instance.service" 2>/dev/null; }
check "the journal holds the report: the damage found" \
  grep -q "^kvmedic-nightly: $game: damage found (Mends found: [0-9]" <(journal)
check "the journal holds the repair's report lines, plain" \
  bash -c "grep -q '^LOG-> Vashtari repairs complete' && ! grep -q $'\\e'" <<<"$(journal)"
check "the journal says it is now sound" \
  grep -q "^kvmedic-nightly: $game: mended, now sound" <(journal)
check "the files are mended: -R finds nothing" \
  in_container sh -c "cd $game && kvmedic -R -B -D -E -T -N -S -P -L -F >/dev/null"
check "the files keep their owner, group and mode" \
  test "$(modes "${data_files[@]}")" = "$before"
backed_up() { # one backup folder, with a copy of each data file; all the board user's
  local folders=("$root$game"/kvmedic-backup/*/) file
  [ ${#folders[@]} -eq 1 ] || return 1
  for file in "${data_files[@]}"; do
    cmp -s "${folders[0]}$(basename "$file")" "$work/before/$(basename "$file")" || return 1
  done
  owned_by_its_owner "$root$game"
}
check "a backup folder holds a copy of each file as it was, the board user's" backed_up
check "a second start succeeds" in_container systemctl start "kvmedic@$instance.service"
check "and reports a sound universe" \
  grep -q "^kvmedic-nightly: $game: sound, nothing to mend" <(journal | tail -n 1)

# The switches: /etc/default/kvmedic for every game, then the game's own
# file, which takes its place.
last_report() { # the jobs it names
  in_container systemctl start "kvmedic@$instance.service" &&
    grep -qx "kvmedic-nightly: $game: sound, nothing to mend (kvmedic $1)" <(journal | tail -n 1)
}
cp -p "$root/etc/default/kvmedic" "$work/default"
echo 'KVMEDIC_JOBS="-B -D"' >>"$root/etc/default/kvmedic"
mkdir -p "$root/etc/kvmedic"
echo 'KVMEDIC_JOBS="-B -E"' >"$root/etc/kvmedic/$instance.conf"
check "the game's own settings take the place of /etc/default/kvmedic's" last_report "-B -E"
rm "$root/etc/kvmedic/$instance.conf"
check "and /etc/default/kvmedic's hold without them" last_report "-B -D"
cp -p "$work/default" "$root/etc/default/kvmedic"

# Another run working in the directory all the while is no failure: the
# game's lock (flock of the directory) held here, through the retry.
printf 'KVMEDIC_RETRIES=1\nKVMEDIC_RETRY_WAIT=1\n' >"$root/etc/kvmedic/$instance.conf"
exec {held}<"$root$game"
flock -n "$held"
locked_is_no_failure() {
  in_container systemctl start "kvmedic@$instance.service" &&
    [ "$(in_container systemctl show -P ExecMainStatus "kvmedic@$instance.service")" = 33 ] &&
    [ "$(in_container systemctl show -P Result "kvmedic@$instance.service")" = success ] &&
    grep -q "trying again in 1 seconds" <(journal | tail -n 8) &&
    grep -q "try later (33)" <(journal | tail -n 8)
}
check "a run that finds the game held (33) tries again and does not fail the unit" \
  locked_is_no_failure
exec {held}<&-
rm "$root/etc/kvmedic/$instance.conf"

# A run that does not finish fails the unit, with the tool's code: a game
# whose trader file is cut short (error 100).
short=srv-bbs-short
mkdir -p "$root/srv/bbs/short"
"$built/make_game" "$root/srv/bbs/short" --seed 12 --damage 5 >/dev/null
head -c 1000 "$root/srv/bbs/short/XENOS.DAT" >"$work/XENOS.DAT"
cp "$work/XENOS.DAT" "$root/srv/bbs/short/XENOS.DAT"
in_container chown -R board:board /srv/bbs/short
failing_unit() { # instance directory: the unit fails with the tool's own code
  local code
  code=$(in_container sh -c "cd $2 && kvmedic -R -B -D -E -T -N -S -P -L -F >/dev/null 2>&1; echo \$?")
  ! in_container systemctl start "kvmedic@$1.service" 2>/dev/null &&
    [ "$code" -ne 0 ] &&
    [ "$(in_container systemctl show -P ExecMainStatus "kvmedic@$1.service")" = "$code" ] &&
    [ "$(in_container systemctl show -P Result "kvmedic@$1.service")" = exit-code ] &&
    grep -q "kvmedic@$1.service" <(in_container systemctl --failed --no-legend)
}
check "a run that did not finish fails the unit with the tool's code, listed by --failed" \
  failing_unit "$short" /srv/bbs/short
# And a directory without the game: the tool's stop, with its own code.
mkdir -p "$root/srv/bbs/empty"
in_container chown board:board /srv/bbs/empty
check "a unit for a directory without the game fails with the stop's code" \
  failing_unit srv-bbs-empty /srv/bbs/empty

check "disable --now turns the timer off" \
  bash -c "nsenter -t $init -a systemctl disable --now kvmedic@$instance.timer 2>/dev/null &&
           [ \"\$(nsenter -t $init -a systemctl is-active kvmedic@$instance.timer)\" = inactive ]"

end_checks systemd_check
