#!/usr/bin/env bash
# Installs the release's Debian package with dpkg -i into a bare Debian
# (debootstrap minbase: the base system and nothing else; made once and kept
# as a tarball in $TMPDIR) and runs the installed tool there: kvmedic -H, and
# the repair of a sample universe, which must end as a build of this checkout
# ends on a copy of it (same exit code, lines and files), and the manual's
# nightly crontab line as cron runs it, as root and as the game's user; then
# removes the package again. Needs root (chroot); makes the release files when they
# are missing. Run by the test command when it runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/bare_debian.sh
# The tool to compare with, and the sample game maker, in build-release/check.
start_root_check install_check chroot "${INSTALL_CHECK_PACKAGES[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/kvinstall-XXXX")
trap 'rm -rf "$work"' EXIT
# The bare Debian, of the release the machine runs, from the machine's mirror.
root=$work/root
unpack_bare_debian "$root" "${TMPDIR:-/tmp}/kvmedic-bare-debian.tar" "a bare Debian"
in_bare() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }

source scripts/checks.sh

echo "== dpkg -i $(basename "$deb") in a bare Debian"
cp "$deb" "$root/tmp/"
check "dpkg -i installs it, its dependencies being there" \
  in_bare dpkg -i "/tmp/$(basename "$deb")"
check "dpkg says it is installed, version $version" \
  test "$(in_bare dpkg-query -W -f='${Status} ${Version}' kvmedic)" = "install ok installed $version"
check "the tool is /usr/bin/kvmedic, on the PATH" \
  test "$(in_bare sh -c 'command -v kvmedic')" = /usr/bin/kvmedic
check "kvmedic -H shows the usage screen and ends with 0" \
  grep -q 'Usage:  KVMEDIC' <(in_bare kvmedic -H)

# The same damaged universe, mended by the installed tool and by the build's.
mkdir "$root/root/game"
"$built/make_game" "$root/root/game" --seed 11 --damage 10 >/dev/null
head -c $((2 * 126)) /dev/zero >>"$root/root/game/KVDATA.DAT"
rm "$root/root/game/XENOS.DAT"
cp -a "$root/root/game" "$work/game"
set +e
in_bare sh -c 'cd /root/game && kvmedic -A' >"$work/installed.out" 2>&1
installed_rc=$?
(cd "$work/game" && "$built/kvmedic" -A) >"$work/built.out" 2>&1
built_rc=$?
set -e
check "the installed tool mends a sample universe and ends with 0" test "$installed_rc" = 0
check "it reports what it mended" grep -q 'concatenated to it' "$work/installed.out"
check "its exit code is the build's" test "$installed_rc" = "$built_rc"
check "its lines are the build's" cmp -s "$work/built.out" "$work/installed.out"
check "it leaves the files the build's leaves" diff -r "$work/game" "$root/root/game"
check "XENOS.DAT is made anew" test -s "$root/root/game/XENOS.DAT"

# The manual's crontab line, run as cron runs it (by sh, with cron's bare
# environment) with the installed package, as root and as the game's user,
# in a game directory that the game's user owns; a night of each after the
# other, as when both crontabs hold it.
echo "== the manual's nightly crontab line, as root and as the game's user"
job=$(tr -d '\r' <docs/KVMEDIC.DOC |
      sed -n 's|^  15   4  \*   \*   \*    \(/usr/lib/kvmedic/kvmedic-nightly .*\)$|\1|p')
night=/srv/bbs/doors/korvane
add_board_game in_bare "$root" "$night"
as_cron() { # user
  chroot --userspec="$1:$1" "$root" /usr/bin/env -i PATH=/usr/bin:/bin SHELL=/bin/sh \
    HOME=/ LOGNAME="$1" /bin/sh -c "$job" >"$work/night.out" 2>&1
}
said() { grep -q "^kvmedic-nightly: $night: $1" "$work/night.out"; }
check "the manual's crontab line runs the installed job on $night" \
  test "$job" = "/usr/lib/kvmedic/kvmedic-nightly -q $night"
damaged_universe in_bare "$root" "$night" 21
check "as root, it mends a damaged universe and ends with 0" as_cron root
check "it says what it found and that the universe is now sound" \
  bash -c "grep -q '^kvmedic-nightly: $night: damage found (Mends found: [0-9]' '$work/night.out' &&
           grep -q '^kvmedic-nightly: $night: mended, now sound' '$work/night.out'"
check "everything in the game's directory is still the game user's" \
  owned_by_its_owner "$root$night"
damaged_universe in_bare "$root" "$night" 22
check "then as the game's user, it mends the next damage and ends with 0" as_cron board
check "it says that the universe is now sound" said "mended, now sound"
check "with a backup folder of each night" \
  test "$(ls "$root$night/kvmedic-backup" | wc -l)" = 2
quiet_night() { as_cron "$1" && [ ! -s "$work/night.out" ]; }
check "on a sound night, as the game's user, it says nothing and ends with 0" quiet_night board
check "nor as root" quiet_night root
check "everything in the game's directory is still the game user's" \
  owned_by_its_owner "$root$night"

check "dpkg -r removes it and every file it brought" \
  bash -c "chroot '$root' /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg -r kvmedic >/dev/null &&
           [ ! -e '$root/usr/bin/kvmedic' ] && [ ! -e '$root/usr/share/doc/kvmedic' ] &&
           [ ! -e '$root/usr/share/man/man1/kvmedic.1.gz' ] &&
           [ ! -e '$root/usr/lib/kvmedic' ] && [ ! -e '$root/usr/lib/systemd/system/kvmedic@.service' ]"

end_checks install_check
