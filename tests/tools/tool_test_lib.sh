# What the tests of the tools under tools/ share; sourced, not run. The
# test sets `check` (the tool's path) first.
#
#   scratch        a folder of the test, removed at exit
#   fail <text>    counts a failed check and prints it
#   expect <name> <tree> <exit code> <output line or ""> [options]
#                  runs the tool on the tree and checks its exit code and
#                  that the line (when given) is one of its output lines
#   finish         prints the outcome; exits 1 after any failure
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect() {
  local name=$1 tree=$2 code=$3 wanted=$4
  shift 4
  local out rc
  out=$("$check" "$@" "$tree" 2>&1)
  rc=$?
  [[ $rc -eq $code ]] || fail "$name: exit $rc, wanted $code; output: $out"
  if [[ -n $wanted ]] && ! grep -qxF -- "$wanted" <<<"$out"; then
    fail "$name: no line '$wanted' in: $out"
  fi
}

finish() {
  if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
