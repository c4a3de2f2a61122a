# The checks of scripts/release_tests.sh, scripts/install_check.sh and
# scripts/systemd_check.sh: each is one line, "ok" or "FAIL" and what it
# checks; a failed check does not stop the others, and end_checks tells how
# they went.
#   source scripts/checks.sh
#   check "what it checks" command...
#   end_checks NAME
failures=0

check() { # description command...
  local description=$1
  shift
  if "$@"; then
    echo "ok   $description"
  else
    echo "FAIL $description" >&2
    failures=$((failures + 1))
  fi
}

# Exits 1 when a check failed.
end_checks() { # name
  if [ "$failures" -gt 0 ]; then
    echo "$1: $failures checks failed" >&2
    exit 1
  fi
  echo "$1: every check passed"
}
