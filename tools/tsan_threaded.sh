#!/usr/bin/env bash
# Builds the test programs of the threaded code (tests/core, raytrace, viewport,
# render and edit) with ThreadSanitizer in their own tree (build/tsan) and
# runs them, each as many times as asked; prints per program how many runs
# passed and how many ended on a report. Exit status 1 when any run failed.
#
#   tools/tsan_threaded.sh [-j jobs] [-r runs] [-n] [folder ...]
#
# -j the build and test jobs (default 4), -r the runs of each program
# (default 1: a race that shows now and then needs several), -n runs the
# programs as they were last built. The folders default to the five above.
# tests/tsan.supp holds the suppressions, each with its reason; the logs of
# the failed runs are in build/tsan/logs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=4
runs=1
build_first=1
while getopts "j:r:n" option; do
  case $option in
    j) jobs=$OPTARG ;;
    r) runs=$OPTARG ;;
    n) build_first=0 ;;
    *) echo "usage: $0 [-j jobs] [-r runs] [-n] [folder ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
folders=("${@:-core raytrace viewport render edit}")
read -r -a folders <<<"${folders[*]}"
tree=$root/build/tsan

programs=()
for folder in "${folders[@]}"; do
  [[ -d tests/$folder ]] || { echo "no test folder tests/$folder" >&2; exit 2; }
  for source in tests/"$folder"/*_test.cpp; do
    programs+=("test_${folder}_$(basename "$source" .cpp)")
  done
done

if ((build_first)); then
  scripts/ensure-packages.sh
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "${launcher[@]}" -DHV_TSAN=ON -DHV_TESTS=ON >/dev/null
  cmake --build "$tree" -j "$jobs" --target "${programs[@]}"
fi

export QT_QPA_PLATFORM=offscreen
# Exit status 66 on a report, so that a report fails the run even where the
# program's own cases passed.
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp exitcode=66 halt_on_error=0 second_deadlock_stack=1 history_size=4"
mkdir -p "$tree/logs"
rm -f "$tree"/logs/*.log

# One run: the program with the runtime and state folders ctest gives it.
run_one() {
  local program=$1 run=$2 folder=${1#test_}
  folder=${folder%%_*}
  local runtime=$tree/test-runtime/$program.tsan$run log=$tree/logs/$program.$run.log
  rm -rf "$runtime"
  mkdir -p "$runtime/state"
  local status=0
  (cd "$tree/tests/$folder" &&
    HV_TEST_DATA=$root/tests/data XDG_RUNTIME_DIR=$runtime XDG_STATE_HOME=$runtime/state \
      timeout 1800 "./$program" --gtest_brief=1) >"$log" 2>&1 || status=$?
  rm -rf "$runtime"
  if ((status == 0)); then rm -f "$log"; fi
  echo "$program $run $status"
}
export -f run_one
export tree root

results=$(for program in "${programs[@]}"; do
  for ((run = 1; run <= runs; ++run)); do echo "$program $run"; done
done | xargs -P "$jobs" -n 2 bash -c 'run_one "$0" "$1"')

failed=0
printf '%-48s %6s %8s %8s\n' program passed reports failed
for program in "${programs[@]}"; do
  passed=$(awk -v p="$program" '$1 == p && $3 == 0' <<<"$results" | wc -l)
  reports=$(awk -v p="$program" '$1 == p && $3 == 66' <<<"$results" | wc -l)
  other=$(awk -v p="$program" '$1 == p && $3 != 0 && $3 != 66' <<<"$results" | wc -l)
  ((reports + other > 0)) && failed=1
  printf '%-48s %6s %8s %8s\n' "$program" "$passed/$runs" "$reports" "$other"
done
if ((failed)); then echo "logs of the failed runs: $tree/logs"; fi
exit $failed
