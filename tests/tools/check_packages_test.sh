#!/usr/bin/env bash
# Runs tools/check_packages.sh on small made-up trees: a package list, a
# module map and CMake files that require modules in the ways the real
# trees do (one line, several lines, optional, commented out).
set -uo pipefail
check=${1:?usage: check_packages_test.sh <path of check_packages.sh>}
source "$(dirname "$0")/tool_test_lib.sh"

# A tree whose every requirement is provided by the list.
make_tree() {
  local tree=$scratch/$1
  mkdir -p "$tree/scripts" "$tree/tools" "$tree/src" "$tree/bench" "$tree/cmake" "$tree/build/x"
  printf '# base\ncmake\npkg-config\nqt6-base-dev\n# peers\nlibpng-dev\n' > "$tree/scripts/packages.txt"
  printf '# module package\nPkgConfig pkg-config\nQt6 qt6-base-dev\nlibpng libpng-dev\nassimp libassimp-dev\n' \
    > "$tree/tools/package_map.txt"
  printf 'find_package(PkgConfig REQUIRED)\nadd_subdirectory(src)\n' > "$tree/CMakeLists.txt"
  printf 'find_package(Qt6 REQUIRED COMPONENTS Core\n  Widgets)\npkg_check_modules(PNG\n  REQUIRED IMPORTED_TARGET libpng>=1.6)\n' \
    > "$tree/src/CMakeLists.txt"
  # Optional and commented-out requirements need no package.
  printf 'pkg_check_modules(ASSIMP IMPORTED_TARGET assimp)\n# find_package(Nowhere REQUIRED)\n' \
    > "$tree/bench/CMakeLists.txt"
  # Build trees are not read.
  printf 'find_package(Generated REQUIRED)\n' > "$tree/build/x/CMakeLists.txt"
  echo "$tree"
}

tree=$(make_tree provided)
expect "every required module is provided" "$tree" 0 ""
[[ -z $("$check" "$tree" 2>&1) ]] || fail "a clean tree prints nothing"
expect "the list names each module with its package" "$tree" 0 "libpng libpng-dev" --list
expect "a call over several lines is read whole" "$tree" 0 "Qt6 qt6-base-dev" --list

tree=$(make_tree unlisted)
printf 'pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)\n' > "$tree/bench/CMakeLists.txt"
expect "a required module whose package is not listed fails" "$tree" 1 \
  "bench/CMakeLists.txt: module assimp: needs libassimp-dev, not in scripts/packages.txt"

tree=$(make_tree unknown)
printf 'find_package(benchmark REQUIRED)\n' > "$tree/cmake/Speed.cmake"
expect "a module the map does not know fails with its name" "$tree" 1 \
  "cmake/Speed.cmake: module benchmark: no package known (add it to tools/package_map.txt)"

tree=$(make_tree several)
printf 'pkg_check_modules(AV REQUIRED libavformat libpng)\n' > "$tree/bench/CMakeLists.txt"
expect "each module of a call is checked" "$tree" 1 \
  "bench/CMakeLists.txt: module libavformat: no package known (add it to tools/package_map.txt)"

tree=$(make_tree nolist)
rm "$tree/scripts/packages.txt"
expect "a missing package list is an error" "$tree" 2 ""

finish
