# The Debian packages the project's commands need, in one place, and the
# function that installs the missing ones. Sourced by the scripts that install
# what they need (demo.sh, run_tests.sh, release.sh, and lib/bare_debian.sh
# for install_check.sh and systemd_check.sh):
#   source scripts/packages.sh
#   install_packages "${DEMO_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

# Building the tool and the sample game maker: the demo needs no more.
DEMO_PACKAGES=(cmake make g++)

# Making the release files (scripts/release.sh), on top of the demo's: both
# mingw-w64 cross compilers (posix thread model), the arm64 and armhf cross
# compilers, the Debian package's tools and zip.
RELEASE_PACKAGES=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
                  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf dpkg-dev lintian zip)

# Installing the package into a bare Debian (scripts/install_check.sh).
INSTALL_CHECK_PACKAGES=(debootstrap)

# Booting a bare Debian with systemd in a container, for the package's units
# (scripts/systemd_check.sh): systemd-nspawn, and systemd's own
# systemd-analyze.
SYSTEMD_CHECK_PACKAGES=(systemd-container systemd debootstrap)

# The tests, on top of the demo's: GoogleTest (its sources too, for the
# Windows builds), clang with its sanitizer and fuzzer runtimes, groff for the
# man page check, tmux for the terminal test, strace to stop a run with a
# signal at a chosen system call, Wine for both Windows builds (the 32-bit
# one runs on Debian's i386 Wine), unzip, the big-endian s390x cross
# compiler, qemu-user for the builds for other processors, faketime for the
# checks at dates past 2038, and all the release and its checks need.
TEST_PACKAGES=(clang libclang-rt-dev libgtest-dev libgmock-dev googletest groff tmux strace
               wine wine64 wine32:i386 unzip g++-s390x-linux-gnu qemu-user faketime
               "${RELEASE_PACKAGES[@]}" "${INSTALL_CHECK_PACKAGES[@]}"
               "${SYSTEMD_CHECK_PACKAGES[@]}")

# Whether a package is installed; "name:arch" names one of another
# architecture.
package_installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

# Installs the packages of the list that are missing: as root with apt-get,
# else through sudo when it runs without asking for a password. Where neither
# can, names the missing packages and the command that installs them, and
# returns 1.
install_packages() {
  local missing=() package
  for package in "$@"; do
    package_installed "$package" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  # Architectures that packages of the list are of and dpkg does not have yet.
  local foreign=() architecture
  for package in "${missing[@]}"; do
    case $package in
      *:*) architecture=${package##*:} ;;
      *) continue ;;
    esac
    dpkg --print-foreign-architectures | grep -qx "$architecture" ||
      [[ " ${foreign[*]} " == *" $architecture "* ]] || foreign+=("$architecture")
  done
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      as_root=(sudo -n)
    else
      local command="apt-get update && apt-get install ${missing[*]}"
      for architecture in "${foreign[@]}"; do
        command="dpkg --add-architecture $architecture && $command"
      done
      {
        echo "Missing packages: ${missing[*]}"
        echo "Install them as root, then run this command again:"
        echo "  $command"
      } >&2
      return 1
    fi
  fi

  echo "== installing ${missing[*]}"
  for architecture in "${foreign[@]}"; do
    "${as_root[@]}" dpkg --add-architecture "$architecture"
  done
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null || {
    echo "Installing ${missing[*]} failed." >&2
    return 1
  }
}
