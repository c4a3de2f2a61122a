#!/usr/bin/env bash
# Installs the release's Debian package with dpkg -i into a bare Debian
# (debootstrap minbase: the base system and nothing else; made once and kept
# as a tarball in $TMPDIR) and runs the installed tool there: kvmedic -H, and
# the repair of a sample universe, which must end as a build of this checkout
# ends on a copy of it (same exit code, lines and files); then removes
# the package again. Needs root (chroot); makes the release files when they
# are missing. Run by the test command when it runs as root.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "install_check: needs root, for chroot" >&2
  exit 1
fi
source scripts/packages.sh
install_packages "${DEMO_PACKAGES[@]}" "${INSTALL_CHECK_PACKAGES[@]}"
jobs=$(nproc 2>/dev/null || echo 2)

version=$(sed -n 's/^project(kvmedic VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=build-release/kvmedic_${version}_amd64.deb
[ -f "$deb" ] || bash scripts/release.sh
# The tool to compare with, and the sample game maker, in a build of their own.
built=$PWD/build-release/check
cmake -S . -B "$built" -DKVMEDIC_TESTS=OFF >/dev/null
cmake --build "$built" -j "$jobs" --target kvmedic make_game >/dev/null

# The bare Debian, of the release the machine runs, from the machine's mirror.
cache=${TMPDIR:-/tmp}/kvmedic-bare-debian.tar
if [ ! -f "$cache" ]; then
  echo "== making a bare Debian (debootstrap, once; kept in $cache)"
  # The mirror of either form of apt's sources, the deb822 one first.
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
           head -n 1 || true)
  [ -n "$mirror" ] ||
    mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  made=$(mktemp -d "${TMPDIR:-/tmp}/kvbare-XXXX")
  if ! debootstrap --variant=minbase "$suite" "$made" "${mirror:-http://deb.debian.org/debian}" \
      >"$made.log" 2>&1; then
    echo "install_check: debootstrap failed (see $made.log)" >&2
    exit 1
  fi
  tar -C "$made" -cf "$cache" . && rm -rf "$made" "$made.log"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kvinstall-XXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir "$root"
tar -C "$root" -xf "$cache"
chmod 0755 "$root"  # a system's root folder, not mktemp's private one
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

check "dpkg -r removes it and every file it brought" \
  bash -c "chroot '$root' /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg -r kvmedic >/dev/null &&
           [ ! -e '$root/usr/bin/kvmedic' ] && [ ! -e '$root/usr/share/doc/kvmedic' ] &&
           [ ! -e '$root/usr/share/man/man1/kvmedic.1.gz' ]"

end_checks install_check
