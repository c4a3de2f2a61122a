#!/usr/bin/env bash
# Makes the release files in build-release/, from build folders made anew,
# in release mode:
#   kvmedic_VERSION_amd64.deb      the Debian package
#   kvmedic-VERSION-windows.zip    kvmedic.exe, kvmedic32.exe, KVMEDIC.DOC, README.TXT,
#                                  KVNIGHT.CMD
#   SHA256SUMS                     the SHA-256 sums of both (sha256sum -c SHA256SUMS)
# VERSION is the CMake project's version. Installs what it needs and is
# missing (scripts/packages.sh); fails when lintian finds an error in the
# package.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_packages "${DEMO_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}"
jobs=$(nproc 2>/dev/null || echo 2)

fail() {
  echo "release: $*" >&2
  exit 1
}
for document in docs/KVMEDIC.DOC docs/kvmedic.1 docs/FORMAT.md; do
  [ -f "$document" ] || fail "$document is missing: the release ships it"
done

out=build-release
rm -rf "$out"
mkdir -p "$out"
# Files get the time of the last commit, so that two releases of one commit
# are alike.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH

# The Linux tool, with all of Debian's hardening flags.
echo "== Linux build"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$out/linux" -DCMAKE_BUILD_TYPE=Release -DKVMEDIC_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$out/linux" -j "$jobs" --target kvmedic >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/linux/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $out/linux/CMakeCache.txt"

# Both Windows programs.
for build in "win64 cmake/mingw-w64-x86_64.cmake kvmedic.exe x86_64-w64-mingw32-strip" \
             "win32 cmake/mingw-w64-i686.cmake kvmedic32.exe i686-w64-mingw32-strip"; do
  read -r folder toolchain program strip <<<"$build"
  echo "== Windows build: $program"
  cmake -S . -B "$out/$folder" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DKVMEDIC_TESTS=OFF >/dev/null
  cmake --build "$out/$folder" -j "$jobs" --target kvmedic >/dev/null
  "$strip" "$out/$folder/$program"
done

# The Debian package: the tool in /usr/bin, its man page compressed, the
# manual, the file format, a changelog and the copyright in its doc folder;
# the nightly job in /usr/lib/kvmedic, its systemd units (enabled by nobody)
# and its settings, /etc/default/kvmedic, a conffile.
echo "== kvmedic_${version}_amd64.deb"
root=$out/deb
DESTDIR=$PWD/$root cmake --install "$out/linux" --prefix /usr --strip >/dev/null
doc=$root/usr/share/doc/kvmedic
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/kvmedic"
gzip -9n "$root/usr/share/man/man1/kvmedic.1"
mkdir -p "$root/etc/default"
cp packaging/kvmedic.default "$root/etc/default/kvmedic"
cp docs/FORMAT.md "$doc/"
cp packaging/copyright "$doc/copyright"
{
  echo "kvmedic ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- KVMEDIC maintainers <kvmedic@example.org>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"  # a native package: changelog.gz
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/kvmedic" "$root/usr/lib/kvmedic/kvmedic-nightly"

# The shared libraries the tool links give its dependencies.
mkdir -p "$out/shlibs/debian"
touch "$out/shlibs/debian/control"
depends=$(cd "$out/shlibs" && dpkg-shlibdeps -O "-e$PWD/../deb/usr/bin/kvmedic" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || fail "dpkg-shlibdeps gave no dependencies"
mkdir -p "$root/DEBIAN"
sed -e "s/@VERSION@/$version/" \
    -e "s/@INSTALLED_SIZE@/$(du -k -s --exclude=DEBIAN "$root" | cut -f1)/" \
    -e "s/@DEPENDS@/$depends/" packaging/control.in >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
echo /etc/default/kvmedic >"$root/DEBIAN/conffiles"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums" "$root/DEBIAN/conffiles"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=kvmedic_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$deb" >/dev/null

echo "== lintian $deb"
lintian --fail-on error --display-info "$out/$deb" | tee "$out/lintian.txt" ||
  fail "lintian found errors in $deb"

# The Windows zip: both programs, the manual (CR LF already), a short
# README.TXT and the nightly job KVNIGHT.CMD, both given CR LF here.
echo "== kvmedic-$version-windows.zip"
stage=$out/zip
mkdir -p "$stage"
cp "$out/win64/kvmedic.exe" "$out/win32/kvmedic32.exe" docs/KVMEDIC.DOC "$stage/"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/README.TXT >"$stage/README.TXT"
sed -e 's/$/\r/' packaging/KVNIGHT.CMD >"$stage/KVNIGHT.CMD"
chmod 0644 "$stage"/*
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
zip=kvmedic-$version-windows.zip
(cd "$stage" && zip -q -X "../$zip" kvmedic.exe kvmedic32.exe KVMEDIC.DOC README.TXT KVNIGHT.CMD)

(cd "$out" && sha256sum "$deb" "$zip" >SHA256SUMS)
echo "== release files in $out/"
(cd "$out" && ls -l "$deb" "$zip" SHA256SUMS)
