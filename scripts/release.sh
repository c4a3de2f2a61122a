#!/usr/bin/env bash
# Makes the release files in build-release/, from build folders made anew,
# in release mode:
#   kvmedic_VERSION_amd64.deb      the Debian package for PCs
#   kvmedic_VERSION_arm64.deb      for 64-bit ARM boards (Raspberry Pi OS 64-bit, Debian arm64)
#   kvmedic_VERSION_armhf.deb      for 32-bit ARM boards (Raspberry Pi OS 32-bit, Debian armhf)
#   kvmedic-VERSION-windows.zip    kvmedic.exe, kvmedic32.exe, KVMEDIC.DOC, README.TXT,
#                                  KVNIGHT.CMD
#   SHA256SUMS                     the SHA-256 sums of all four (sha256sum -c SHA256SUMS)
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

# The Linux builds: Debian architecture, build folder, toolchain file ("-"
# for this machine's compiler) and GNU triple. Each is made with all of
# Debian's hardening flags for its architecture.
linux_builds=(
  "amd64 linux - x86_64-linux-gnu"
  "arm64 linux-arm64 cmake/aarch64-linux-gnu.cmake aarch64-linux-gnu"
  "armhf linux-armhf cmake/arm-linux-gnueabihf.cmake arm-linux-gnueabihf"
)
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
for build in "${linux_builds[@]}"; do
  read -r architecture folder toolchain triple <<<"$build"
  echo "== Linux build: $architecture"
  toolchain_option=()
  [ "$toolchain" = - ] || toolchain_option=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  flags() { CC=$triple-gcc dpkg-architecture -a"$architecture" -c dpkg-buildflags --get "$1"; }
  cmake -S . -B "$out/$folder" "${toolchain_option[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DKVMEDIC_TESTS=OFF -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
  cmake --build "$out/$folder" -j "$jobs" --target kvmedic >/dev/null
done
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

# The Debian package of one Linux build: the tool in /usr/bin, its man page
# compressed, the manual, the file format, a changelog and the copyright in
# its doc folder; the nightly job in /usr/lib/kvmedic, its systemd units
# (enabled by nobody) and its settings, /etc/default/kvmedic, a conffile.
# Checked by lintian, which must find no error.
#   make_deb ARCHITECTURE FOLDER TRIPLE
debs=()
make_deb() {
  local architecture=$1 folder=$2 triple=$3
  local deb=kvmedic_${version}_$architecture.deb
  echo "== $deb"
  local root=$out/deb-$architecture
  DESTDIR=$PWD/$root cmake --install "$out/$folder" --prefix /usr --strip >/dev/null
  local doc=$root/usr/share/doc/kvmedic
  "$(strip_program "$triple")" --strip-unneeded --remove-section=.comment \
    --remove-section=.note "$root/usr/bin/kvmedic"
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

  local depends
  depends=$(runtime_depends "$architecture" "$triple" "$root/usr/bin/kvmedic")
  [ "$architecture" != amd64 ] || amd64_depends=$depends
  mkdir -p "$root/DEBIAN"
  sed -e "s/@VERSION@/$version/" \
      -e "s/@ARCHITECTURE@/$architecture/" \
      -e "s/@INSTALLED_SIZE@/$(du -k -s --exclude=DEBIAN "$root" | cut -f1)/" \
      -e "s/@DEPENDS@/$depends/" packaging/control.in >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  echo /etc/default/kvmedic >"$root/DEBIAN/conffiles"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums" "$root/DEBIAN/conffiles"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$deb" >/dev/null

  echo "== lintian $deb"
  lintian --fail-on error --display-info "$out/$deb" | tee "$out/lintian-$architecture.txt" ||
    fail "lintian found errors in $deb"
  debs+=("$deb")
}

# The strip of the binutils for the GNU triple; this machine's own for its
# own programs.
strip_program() {
  if [ "$1" = "$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" ]; then echo strip; else echo "$1-strip"; fi
}

# The Depends of the package: the shared libraries the tool links, as
# dpkg-shlibdeps gives them. For another architecture it reads the libraries
# of the cross compiler's tree (/usr/TRIPLE), which Debian's cross packages
# (libc6-arm64-cross and the like) describe under their own names; those are
# given the names of the packages that hold the same libraries on the board
# itself (libc6-arm64-cross and libc6:arm64 are libc6 there). The cross
# libstdc++ names no version; the C++ runtime's symbols the tool needs are
# those of the same sources and compiler release on every architecture, so
# it takes the version the amd64 build needs.
runtime_depends() { # architecture triple binary
  local architecture=$1 triple=$2 binary=$3 depends
  rm -rf "$out/shlibs"
  mkdir -p "$out/shlibs/debian"
  touch "$out/shlibs/debian/control"
  if [ "$triple" = "$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" ]; then
    depends=$(cd "$out/shlibs" && dpkg-shlibdeps -O "-e$PWD/../../$binary" 2>/dev/null |
              sed -n 's/^shlibs:Depends=//p')
  else
    depends=$(cd "$out/shlibs" &&
              DEB_HOST_ARCH=$architecture DEB_HOST_MULTIARCH=$triple DEB_HOST_GNU_TYPE=$triple \
              dpkg-shlibdeps -O "-l/usr/$triple/lib" "-e$PWD/../../$binary" 2>/dev/null |
              sed -n 's/^shlibs:Depends=//p' |
              sed -e "s/:$architecture\b//g" -e "s/-$architecture-cross\b//g")
    if [[ "$depends" =~ (^|, )libstdc\+\+6(,|$) ]]; then
      local native_libstdcxx
      native_libstdcxx=$(grep -o 'libstdc++6 ([^)]*)' <<<"$amd64_depends") ||
        fail "no libstdc++6 version in the amd64 package's Depends: $amd64_depends"
      depends=$(sed -E "s/(^|, )libstdc\+\+6(,|$)/\1$native_libstdcxx\2/" <<<"$depends")
    fi
  fi
  [ -n "$depends" ] || fail "dpkg-shlibdeps gave no dependencies for $binary"
  echo "$depends"
}

amd64_depends=
for build in "${linux_builds[@]}"; do
  read -r architecture folder toolchain triple <<<"$build"
  make_deb "$architecture" "$folder" "$triple"
done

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

(cd "$out" && sha256sum "${debs[@]}" "$zip" >SHA256SUMS)
echo "== release files in $out/"
(cd "$out" && ls -l "${debs[@]}" "$zip" SHA256SUMS)
