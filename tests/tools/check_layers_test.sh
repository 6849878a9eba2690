#!/usr/bin/env bash
# Runs tools/check_layers.sh on small made-up trees: three folders, low to
# high, and the includes between them.
set -uo pipefail
check=${1:?usage: check_layers_test.sh <path of check_layers.sh>}
source "$(dirname "$0")/tool_test_lib.sh"

# A fresh tree: low, mid/sub (a sub-folder counts as mid), high.
make_tree() {
  local tree=$scratch/$1
  mkdir -p "$tree/src/low" "$tree/src/mid/sub" "$tree/src/high"
  printf '# bottom to top\nlow    the base\n\nmid    reads low\nhigh   reads both\n' > "$tree/src/layers.txt"
  printf '#pragma once\n' > "$tree/src/low/low.h"
  printf '#include "low/low.h"\n#include <vector>\n#include "gtest/gtest.h"\n' > "$tree/src/mid/mid.h"
  printf '#include "mid/mid.h"\n  #  include "low/low.h"\n#include "high/high.h"\n' > "$tree/src/high/high.cpp"
  printf '#include "mid/mid.h"\n' > "$tree/src/mid/sub/inner.cpp"
  echo "$tree"
}

tree=$(make_tree allowed)
expect "downward and own-folder includes pass" "$tree" 0 ""
[[ -z $("$check" "$tree" 2>&1) ]] || fail "a clean tree prints nothing"

tree=$(make_tree upward)
printf '#pragma once\n\n#include "high/high.h"\n' > "$tree/src/low/low.h"
expect "an upward include fails and names its file and line" "$tree" 1 \
  "src/low/low.h:3: low -> high (not allowed: high is above low)"
printf 'int x;\n#include "mid/mid.h"\n' > "$tree/src/low/other.cpp"
out=$("$check" "$tree" 2>/dev/null)
[[ $(wc -l <<<"$out") -eq 2 ]] || fail "every forbidden include is reported: $out"

tree=$(make_tree subfolder)
printf '#include "high/high.h"\n' >> "$tree/src/mid/sub/inner.cpp"
expect "a sub-folder is held to its folder's place" "$tree" 1 \
  "src/mid/sub/inner.cpp:2: mid -> high (not allowed: high is above mid)"

tree=$(make_tree unlisted)
mkdir -p "$tree/src/extra" && printf '#include "high/high.h"\n' > "$tree/src/extra/extra.cpp"
expect "a folder missing from the order is an error" "$tree" 2 \
  "check_layers: src/extra is not in src/layers.txt"

tree=$(make_tree noorder)
rm "$tree/src/layers.txt"
expect "a tree without an order is an error" "$tree" 2 ""

tree=$(make_tree listed)
printf '#include "high/high.h"\n' >> "$tree/src/low/low.h"
list=$("$check" --list "$tree")
[[ $? -eq 0 ]] || fail "--list exits 0 even with forbidden edges"
wanted=$(printf '%-12s -> %-12s %5d%s\n' low high 1 "  forbidden"; printf '%-12s -> %-12s %5d\n' mid low 1;
         printf '%-12s -> %-12s %5d\n' high low 1; printf '%-12s -> %-12s %5d\n' high mid 1)
[[ $list == "$wanted" ]] || fail "--list counts the edges between folders: got
$list
wanted
$wanted"

finish
