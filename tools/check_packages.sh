#!/usr/bin/env bash
# Checks that every module a CMake tree requires is provided by a package of
# scripts/packages.txt, so that a fresh machine with those packages alone
# configures every tree (program, tests, benchmarks, fuzzers).
#
#   tools/check_packages.sh [--list] [root]
#
# root is the checkout (default: the one holding this script). Every
# CMakeLists.txt and *.cmake below it (build trees and .git left out) is
# read; each pkg_check_modules(... REQUIRED ...) names its modules, each
# find_package(Name ... REQUIRED ...) its package name. tools/package_map.txt
# says which Debian package provides a module. Prints, for each fault,
#   file: module <m>: no package known (add it to tools/package_map.txt)
#   file: module <m>: needs <package>, not in scripts/packages.txt
# and exits 1 if there is any. --list prints "module package" for every
# required module and exits 0 when all are provided. Exits 2 when the
# package list or the map is missing.
set -euo pipefail

check=check_packages
# shellcheck source=check_args.sh
source "$(dirname "$0")/check_args.sh"

packages_file=scripts/packages.txt
map_file=tools/package_map.txt
for file in "$packages_file" "$map_file"; do
  if [[ ! -f $file ]]; then
    echo "check_packages: no $file under $root" >&2
    exit 2
  fi
done

# The listed packages, one a line, comments and blanks dropped.
listed=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$packages_file" | grep -v '^$' || true)
declare -A provider=()
while read -r module package _; do
  [[ -z $module || $module == \#* ]] && continue
  provider[$module]=$package
done < "$map_file"

# Prints "file<TAB>module" for every module that a required call names. A
# call may span lines, so each file is read whole with its comments removed
# and split at the closing parentheses.
required_modules() {
  local file
  while IFS= read -r -d '' file; do
    sed -e 's/#.*//' "$file" | tr '\n' ' ' | tr ')' '\n' | awk -v file="${file#./}" '
      {
        line = $0
        if (!match(line, /(^|[^A-Za-z0-9_])(pkg_check_modules|pkg_search_module|find_package)[[:space:]]*\(/))
          next
        call = substr(line, RSTART, RLENGTH)
        sub(/^[^A-Za-z0-9_]/, "", call)
        sub(/[[:space:]]*\($/, "", call)
        args = substr(line, RSTART + RLENGTH)
        n = split(args, word, /[[:space:]]+/)
        required = 0
        for (i = 1; i <= n; i++) if (word[i] == "REQUIRED") required = 1
        if (!required) next
        first = 1
        for (i = 1; i <= n; i++) {
          w = word[i]
          if (w == "") continue
          if (call == "find_package") { print file "\t" w; break }
          # pkg_check_modules: the prefix, then keywords and modules.
          if (first) { first = 0; continue }
          if (w ~ /^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)$/) continue
          sub(/[<>=].*$/, "", w)
          if (w != "") print file "\t" w
        }
      }'
  done < <(find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o \
                \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print0 | sort -z)
}

faults=0
declare -A seen=()
while IFS=$'\t' read -r file module; do
  package=${provider[$module]:-}
  if [[ -z $package ]]; then
    echo "$file: module $module: no package known (add it to $map_file)"
    faults=$((faults + 1))
    continue
  fi
  if ! grep -qxF -- "$package" <<<"$listed"; then
    echo "$file: module $module: needs $package, not in $packages_file"
    faults=$((faults + 1))
    continue
  fi
  if [[ $list -eq 1 && -z ${seen[$module]:-} ]]; then
    seen[$module]=1
    echo "$module $package"
  fi
done < <(required_modules)

[[ $faults -eq 0 ]] || exit 1
exit 0
