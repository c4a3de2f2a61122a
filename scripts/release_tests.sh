#!/usr/bin/env bash
# Makes the release files (scripts/release.sh) and checks them: each Debian
# package's control fields and file list, and its tool mending a sample
# universe as the amd64 package's does (the ARM ones under qemu-user); the
# Windows zip's files and line ends, and both programs of the zip under Wine
# against the Linux build of build-release-checks (the checks of
# scripts/windows_tests.sh). Part of the test command; installing the package
# on a bare Debian is scripts/install_check.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/release.sh
out=build-release
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/linux/CMakeCache.txt")
zip=$out/kvmedic-$version-windows.zip

source scripts/checks.sh
same() { # expected actual: prints both when they differ
  [ "$1" = "$2" ] && return 0
  diff <(printf '%s\n' "$1") <(printf '%s\n' "$2") >&2 || true
  return 1
}

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT

# The packages: Debian architecture, GNU triple, the machine readelf names and
# the emulator that runs the tool here ("-" for none).
packages=(
  "amd64 x86_64-linux-gnu Advanced.Micro.Devices.X86-64 -"
  "arm64 aarch64-linux-gnu AArch64 qemu-aarch64"
  "armhf arm-linux-gnueabihf ARM qemu-arm"
)
emulator_of() { # architecture
  local package name triple machine emulator
  for package in "${packages[@]}"; do
    read -r name triple machine emulator <<<"$package"
    [ "$name" = "$1" ] || continue
    # The emulator keeps faketime's preloaded library to itself.
    [ "$emulator" = - ] || echo "$emulator -L /usr/$triple -U LD_PRELOAD"
    return 0
  done
}
run_packaged() { # architecture tool arguments...
  local architecture=$1 tool=$2
  shift 2
  local emulator
  read -r -a emulator <<<"$(emulator_of "$architecture")"
  "${emulator[@]}" "$tool" "$@"
}

# A sample universe, 10 percent of its records damaged, made by the release's
# own sample maker; each package's tool mends a copy of it with every job and
# a log, on a clock set past 2038 (faketime), and must end, say and leave the
# same as the amd64 package's tool.
cmake --build "$out/linux" -j "$jobs" --target make_game >/dev/null
sample=$contents/sample
"$out/linux/make_game" "$sample" --seed 25 --damage 10 >/dev/null
mended() { # architecture tool: a folder with the game it mended, its output and exit code
  local result=$contents/result-$1 emulator status=0
  rm -rf "$result"
  mkdir -p "$result"
  cp -a "$sample" "$result/game"
  read -r -a emulator <<<"$(emulator_of "$1")"
  (cd "$result/game" &&
   TZ=UTC faketime "2041-05-17 12:00:00" "${emulator[@]}" "$2" -A -Orepair.log) \
    >"$result/stdout" 2>"$result/stderr" || status=$?
  echo "$status" >"$result/exit"
  # The log's header holds the time of day, the one thing that may differ.
  sed -i 's/ at [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [AP]M\r$/ at hh:mm:ss XM\r/' \
    "$result/game/repair.log"
  echo "$result"
}
amd64_mended=
mends_as_amd64() { # architecture tool
  local folder
  folder=$(mended "$1" "$2")
  if [ "$1" = amd64 ]; then
    amd64_mended=$folder
    # It mends: report lines, exit code 0, and the log dated by the
    # clock it was given (05/17/53, twelve years ahead).
    grep -q '^LOG-> ' "$folder/stdout" && [ "$(cat "$folder/exit")" = 0 ] &&
      grep -q '^       05/17/53 at ' "$folder/game/repair.log"
  else
    [ -n "$amd64_mended" ] && diff -r "$amd64_mended" "$folder" >&2
  fi
}

check_deb() { # architecture machine
  local architecture=$1 machine=$2
  local deb=$out/kvmedic_${version}_$architecture.deb
  echo "== $deb"
  field() { dpkg-deb --field "$deb" "$1"; }
  check "Package is kvmedic" same kvmedic "$(field Package)"
  check "Version is the project's, $version" same "$version" "$(field Version)"
  check "Architecture is $architecture" same "$architecture" "$(field Architecture)"
  # The tool links the C and C++ runtimes and nothing else.
  check "Depends names the C and C++ runtimes only" same \
    "libc6 libgcc-s1 libstdc++6" \
    "$(field Depends | tr ',' '\n' | sed 's/ *(.*//; s/^ *//' | sort | tr '\n' ' ' | sed 's/ $//')"
  check "Depends gives the versions the tool needs" \
    grep -Eq '^libc6 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\)$' \
    <(field Depends)
  check "Maintainer, Section, Priority, Installed-Size and Description are set" \
    test -n "$(field Maintainer)" -a -n "$(field Section)" -a -n "$(field Priority)" \
    -a -n "$(field Installed-Size)" -a -n "$(field Description)"
  check "dpkg-deb --info reads it" dpkg-deb --info "$deb" >/dev/null
  check "its one conffile is /etc/default/kvmedic" same /etc/default/kvmedic \
    "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)"

  local listing
  listing=$(dpkg-deb --contents "$deb")
  check "every file and folder belongs to root" same "" \
    "$(awk '$2 != "root/root"' <<<"$listing")"
  check "the files are these, with these modes" same \
"-rw-r--r-- ./etc/default/kvmedic
-rwxr-xr-x ./usr/bin/kvmedic
-rwxr-xr-x ./usr/lib/kvmedic/kvmedic-nightly
-rw-r--r-- ./usr/lib/systemd/system/kvmedic@.service
-rw-r--r-- ./usr/lib/systemd/system/kvmedic@.timer
-rw-r--r-- ./usr/share/doc/kvmedic/FORMAT.md
-rw-r--r-- ./usr/share/doc/kvmedic/KVMEDIC.DOC
-rw-r--r-- ./usr/share/doc/kvmedic/changelog.gz
-rw-r--r-- ./usr/share/doc/kvmedic/copyright
-rw-r--r-- ./usr/share/man/man1/kvmedic.1.gz" \
    "$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | sort -k2)"

  dpkg-deb --extract "$deb" "$contents/$architecture"
  local tool=$contents/$architecture/usr/bin/kvmedic
  local doc=$contents/$architecture/usr/share/doc/kvmedic
  check "the tool in it is the release build, stripped" \
    bash -c "! readelf -S '$tool' | grep -q '\.debug_\|\.symtab'"
  check "KVMEDIC.DOC is the project's manual" \
    cmp -s docs/KVMEDIC.DOC "$doc/KVMEDIC.DOC"
  check "the man page is the project's, compressed" \
    cmp -s docs/kvmedic.1 <(gzip -dc "$contents/$architecture/usr/share/man/man1/kvmedic.1.gz")
  check "FORMAT.md is the project's" cmp -s docs/FORMAT.md "$doc/FORMAT.md"
  check "/etc/default/kvmedic is the project's" \
    cmp -s packaging/kvmedic.default "$contents/$architecture/etc/default/kvmedic"
  check "the nightly job calls the tool of the package" \
    grep -qx "installed_tool='/usr/bin/kvmedic'" \
    "$contents/$architecture/usr/lib/kvmedic/kvmedic-nightly"
  check "the service runs the nightly job of the package in the instance's directory" \
    grep -qx 'ExecStart=/usr/lib/kvmedic/kvmedic-nightly %f' \
    "$contents/$architecture/usr/lib/systemd/system/kvmedic@.service"
  check "the changelog is Debian's format, of this version" \
    grep -Eq "^kvmedic \\($version\\) [a-z]+; urgency=[a-z]+$" \
    <(gzip -dc "$doc/changelog.gz" | head -n 1)
  check "the changelog's last line gives a maintainer and a date" \
    grep -Eq '^ -- .+ <.+>  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} ' \
    <(gzip -dc "$doc/changelog.gz" | tail -n 1)
  check "the copyright file is in the machine-readable format" \
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright"
  check "the tool is a program for $machine" \
    grep -Eq "^ *Machine: +$machine\$" <(readelf -h "$tool")
  check "the package's tool runs: -H shows the usage screen" \
    grep -q 'Usage:  KVMEDIC' <(run_packaged "$architecture" "$tool" -H)
  check "lintian found no error" bash -c "! grep -q '^E: ' '$out/lintian-$architecture.txt'"
  check "the package's tool mends a damaged sample universe as the amd64 package's does" \
    mends_as_amd64 "$architecture" "$tool"
}
for package in "${packages[@]}"; do
  read -r architecture triple machine emulator <<<"$package"
  check_deb "$architecture" "${machine//./ }"
done

echo "== $zip"
check "the zip holds exactly its five files" same \
  "KVMEDIC.DOC KVNIGHT.CMD README.TXT kvmedic.exe kvmedic32.exe" \
  "$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
# Unpacked where the Wine checks below can find it again later.
unzipped=$out/unzipped
unzip -q -d "$unzipped" "$zip"
crlf_only() { # every line of the file ends in CR LF, the last one too
  [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ] &&
    [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ]
}
check "KVMEDIC.DOC has CR LF line ends" crlf_only "$unzipped/KVMEDIC.DOC"
check "README.TXT has CR LF line ends" crlf_only "$unzipped/README.TXT"
check "KVNIGHT.CMD has CR LF line ends" crlf_only "$unzipped/KVNIGHT.CMD"
check "KVNIGHT.CMD is the project's" cmp -s packaging/KVNIGHT.CMD <(tr -d '\r' <"$unzipped/KVNIGHT.CMD")
check "README.TXT gives the schtasks line of the nightly job" \
  grep -q 'schtasks /Create .*KVNIGHT.CMD' "$unzipped/README.TXT"
check "KVMEDIC.DOC is the project's manual" cmp -s docs/KVMEDIC.DOC "$unzipped/KVMEDIC.DOC"
check "README.TXT names both programs and their Windows" \
  grep -q "kvmedic.exe    for 64-bit Windows" "$unzipped/README.TXT"
check "README.TXT says how to run it from the game's folder" \
  grep -q "game's folder" "$unzipped/README.TXT"
pe_machine() { # the machine field of a Windows program's PE header
  local offset
  offset=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -tx2 -j $((offset + 4)) -N 2 "$1" | tr -d ' '
}
check "kvmedic.exe is a program for 64-bit Windows" same 8664 "$(pe_machine "$unzipped/kvmedic.exe")"
check "kvmedic32.exe is a program for 32-bit Windows" same 014c "$(pe_machine "$unzipped/kvmedic32.exe")"

echo "== SHA256SUMS"
check "the sums hold for every file" bash -c "cd '$out' && sha256sum --quiet -c SHA256SUMS"
check "the sums name the three packages and the zip" same \
  "kvmedic-$version-windows.zip kvmedic_${version}_amd64.deb kvmedic_${version}_arm64.deb kvmedic_${version}_armhf.deb" \
  "$(awk '{ print $2 }' "$out/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"

echo "== the zip's programs under Wine, against the Linux build"
source scripts/lib/wine.sh
configure_wine_checks build-release-checks "$PWD/$unzipped/kvmedic.exe" \
  "$PWD/$unzipped/kvmedic32.exe"
cmake --build build-release-checks -j "$jobs" --target kvmedic wine_tests wine32_tests >/dev/null
check "kvmedic.exe and kvmedic32.exe of the zip mend damaged universes as the Linux tool does" \
  ctest --test-dir build-release-checks --output-on-failure -j "$jobs" -R 'CrossPlatform\.'
stop_wine_servers "$wine_prefix_win64" "$wine_prefix_win32"

end_checks release_tests
