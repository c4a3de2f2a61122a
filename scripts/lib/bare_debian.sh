# shellcheck shell=bash
# What the checks that run as root share (scripts/install_check.sh and
# scripts/systemd_check.sh): the release's amd64 package and a build of the
# tool and the sample game maker to go with it, a bare Debian to try the
# package in, and a board user's game directory in that Debian.
#   source scripts/lib/bare_debian.sh
#   start_root_check NAME WHY PACKAGES...
#   unpack_bare_debian ROOT TARBALL WHAT [INCLUDE]
#   add_board_game RUN ROOT GAME
#   damaged_universe RUN ROOT GAME SEED
#   owned_by_its_owner FOLDER
# RUN is the command that runs a command inside the Debian at ROOT (chroot,
# or nsenter into a booted one); GAME is a path inside it.
source scripts/packages.sh

# Stops with 1 unless run as root; installs the packages the check needs and
# is missing; makes the release files when the amd64 package is missing; and
# builds the tool, to compare with, and the sample game maker in a folder of
# their own. Sets check_name, version, deb (the amd64 package) and built (the
# folder of that build).
start_root_check() { # name why packages...
  check_name=$1
  if [ "$(id -u)" -ne 0 ]; then
    echo "$check_name: needs root, for $2" >&2
    exit 1
  fi
  shift 2
  install_packages "${DEMO_PACKAGES[@]}" "$@"
  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)

  version=$(sed -n 's/^project(kvmedic VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  deb=build-release/kvmedic_${version}_amd64.deb
  [ -f "$deb" ] || bash scripts/release.sh
  built=$PWD/build-release/check
  cmake -S . -B "$built" -DKVMEDIC_TESTS=OFF >/dev/null
  cmake --build "$built" -j "$jobs" --target kvmedic make_game >/dev/null
}

# Unpacks a bare Debian into ROOT, a new folder: debootstrap's minbase of the
# release the machine runs, from the machine's mirror, with the packages
# INCLUDE names (comma-separated) on top. Made once and kept as TARBALL; WHAT
# names it in the line that says it is being made.
unpack_bare_debian() { # root tarball what [include]
  local root=$1 cache=$2 what=$3 include=${4:-}
  if [ ! -f "$cache" ]; then
    echo "== making $what (debootstrap, once; kept in $cache)"
    # The mirror of either form of apt's sources, the deb822 one first.
    local mirror suite made
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
             head -n 1 || true)
    [ -n "$mirror" ] ||
      mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    made=$(mktemp -d "${TMPDIR:-/tmp}/kvbare-XXXX")
    if ! debootstrap --variant=minbase ${include:+"--include=$include"} "$suite" "$made" \
        "${mirror:-http://deb.debian.org/debian}" >"$made.log" 2>&1; then
      echo "$check_name: debootstrap failed (see $made.log)" >&2
      exit 1
    fi
    tar -C "$made" -cf "$cache" . && rm -rf "$made" "$made.log"
  fi
  mkdir "$root"
  tar -C "$root" -xf "$cache"
  chmod 0755 "$root"  # a system's root folder, not mktemp's private one
}

# Adds the board's user, board (a system user whose home is /srv/bbs), and
# its game directory GAME: everything in /srv/bbs is the user's, and the
# directory is group-writable and set-group-ID.
add_board_game() { # run root game
  local run=$1 root=$2 game=$3
  "$run" useradd --system --user-group --home-dir /srv/bbs board
  mkdir -p "$root$game"
  "$run" sh -c "chown -R board:board /srv/bbs && chmod 2775 $game"
}

# Puts a new sample universe made from SEED, with 5 percent of its records
# damaged, in the board's game directory GAME; its files are the board user's
# and group-writable.
damaged_universe() { # run root game seed
  local run=$1 root=$2 game=$3 seed=$4
  rm -f "$root$game"/*.DAT
  "$built/make_game" "$root$game" --seed "$seed" --damage 5 >/dev/null
  "$run" sh -c "chown board:board $game/*.DAT && chmod 0664 $game/*.DAT"
}

# Whether everything in FOLDER belongs to the folder's own owner.
owned_by_its_owner() { # folder
  [ -z "$(find "$1" ! -user "$(stat -c %u "$1")")" ]
}
