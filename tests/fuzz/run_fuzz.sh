#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) when needed, runs every fuzz target for the
# given time, a few at once, and prints per target the inputs run, the
# inputs per second, the coverage (cov and ft of libFuzzer's last line) and
# the findings (crash, leak, timeout and out-of-memory files).
#
#   tests/fuzz/run_fuzz.sh [-t seconds per target] [-j jobs] [-f forks] [-T timeout] [-n] [target ...]
#
# -f runs each target in libFuzzer's fork mode with that many worker
# processes sharing its corpus, so that one slow reader can have several
# cores (a run takes about jobs x forks cores).
#
# -n runs the targets as they were last built (while another run of the
# script, or a build, is busy with the tree).
#
# Defaults: 360 seconds, 3 jobs, a 10-second timeout per input (raise it on
# a loaded machine, where a starved input can take that long), every target. Each target keeps its growing
# corpus in build/fuzz/corpus/<target> (seeded from the tests' fixtures and
# the seed writers) and this run's findings in build/fuzz/findings/<target>;
# logs are in build/fuzz/logs. Exit status 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
seconds=360
jobs=3
timeout=10
forks=1
build_first=1
while getopts "t:j:f:T:n" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    f) forks=$OPTARG ;;
    T) timeout=$OPTARG ;;
    n) build_first=0 ;;
    *) echo "usage: $0 [-t seconds] [-j jobs] [-f forks] [-T timeout] [-n] [target ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
all=(project settings log language colourmap undo preset landscape template material formula bmp pcx tga png jpg tif obj mtl 3ds dxf raw)
targets=("${@:-${all[@]}}")
tree=$root/build/fuzz

if ((build_first)) && [[ ! -f $tree/build.ninja ]]; then
  # The compiler cache, where there is one, serves rebuilds and other trees.
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DHV_FUZZ=ON -DHV_SANITIZE=ON -DHV_TESTS=ON >/dev/null
fi
build=(make_project_seeds make_settings_seeds make_log_seeds make_undo_seeds)
for target in "${targets[@]}"; do build+=("fuzz_${target}_reader"); done
if ((build_first)); then cmake --build "$tree" -j "$jobs" --target "${build[@]}"; fi

# Seeds: the fixtures of the tests for the image formats (tests/data keeps
# the regression fixtures too), the language file itself, and written files
# for the project, settings, activity log and undo file readers.
seed() {
  local target=$1 folder=$tree/seeds/$1
  rm -rf "$folder"
  mkdir -p "$folder"
  case $target in
    project) "$tree/tests/fuzz/make_project_seeds" "$folder" ;;
    settings) "$tree/tests/fuzz/make_settings_seeds" "$folder" ;;
    log) "$tree/tests/fuzz/make_log_seeds" "$folder" ;;
    undo) "$tree/tests/fuzz/make_undo_seeds" "$folder" ;;
    language) cp resources/lang/*.txt "$folder/" ;;
    colourmap) find tests/data -iname "*.qzc" -exec cp {} "$folder/" \; ;;
    preset)
      # Presets written from the project seeds' scene, and any kept ones.
      local projects
      projects=$(mktemp -d)
      "$tree/tests/fuzz/make_project_seeds" "$projects" "$folder"
      rm -rf "$projects"
      find tests/data -iname "*.qzs" -exec cp {} "$folder/" \;
      ;;
    obj | mtl | 3ds | dxf | raw)
      # The fixtures and assimp's models; a leading byte picks open or merge.
      # Models under 64 KB only: the parsers' paths are all met in small
      # files, and the fuzzer's longest input follows its longest seed, so a
      # few large models made every input cost that of a large file.
      local file
      while IFS= read -r -d '' file; do
        { printf '\0'; cat "$file"; } >"$folder/$(basename "$file")"
      done < <(find tests/data /usr/share/assimp/models -iname "*.$target" -size -64k -print0 2>/dev/null)
      ;;
    *) find tests/data -iname "*.$target" -exec cp {} "$folder/" \; ;;
  esac
  find tests/data -path "*/fuzz/$target/*" -type f -exec cp {} "$folder/" \;
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$tree/logs"
# Findings are of this run only: those of an earlier run are cleared (keep
# what matters as a fixture in tests/data, where it becomes a seed).
for target in "${targets[@]}"; do
  seed "$target"
  rm -rf "$tree/findings/$target"
  mkdir -p "$tree/corpus/$target" "$tree/findings/$target"
done

run() {
  local target=$1 fork=()
  if ((forks > 1)); then fork=(-fork="$forks"); fi
  cd "$tree/findings/$target"
  "$tree/tests/fuzz/fuzz_${target}_reader" "$tree/corpus/$target" "$tree/seeds/$target" "${fork[@]}" \
    -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$tree/findings/$target/" >"$tree/logs/$target.log" 2>&1 || true
}
export -f run
export tree seconds timeout forks
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run {}'

found=0
printf '%-10s %12s %9s %8s %8s %s\n' target executions exec/s cov ft findings
for target in "${targets[@]}"; do
  log=$tree/logs/$target.log
  runs= rate=
  # In fork mode only a parent stopped by a signal prints final stats, and
  # they count none of its workers' inputs: the status line counts them.
  if ((forks == 1)); then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  fi
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  # In fork mode the last status line
  # ("#N: cov: .. exec/s R oom/timeout/crash: a/b/c time: Ts") counts the
  # inputs of every worker since the start (its exec/s is the last job's
  # alone), and a run that ended on its own says so; one that stopped on a
  # finding still counts the inputs it ran.
  ended=1
  if [[ -z $runs && $last =~ ^#([0-9]+):.*\ time:\ ([0-9]+)s ]]; then
    runs=${BASH_REMATCH[1]}
    rate=$((runs / (BASH_REMATCH[2] > 0 ? BASH_REMATCH[2] : 1)))
    grep -q '^INFO: exiting: 0' "$log" || ended=0
  fi
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  findings=$(find "$tree/findings/$target" -maxdepth 1 -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  # Fork mode goes on past a timeout or out-of-memory input (and counts
  # them in its status line) by default: those count here too.
  if [[ $last =~ oom/timeout/crash:\ ([0-9]+)/([0-9]+)/([0-9]+) ]]; then
    counted=$((BASH_REMATCH[1] + BASH_REMATCH[2] + BASH_REMATCH[3]))
    ((counted > findings)) && findings=$counted
  fi
  # A run that died before its final stats (a crash or sanitizer report)
  # counts as a finding even when libFuzzer wrote no file.
  if [[ -z $runs ]] || ((!ended)); then findings=$((findings > 0 ? findings : 1)); fi
  ((findings > 0)) && found=1
  printf '%-10s %12s %9s %8s %8s %s\n' "$target" "${runs:--}" "${rate:--}" "${cov:--}" "${ft:--}" "$findings"
done
exit $found
