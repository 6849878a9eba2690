#!/usr/bin/env bash
# Lists the include edges between the folders of src/ and fails on every one
# that the layer order of src/layers.txt does not allow: a folder may include
# itself and the folders below it. The sub-folders of a folder (platform/qt,
# app/tables) count as the folder.
#
#   tools/check_layers.sh [--list] [root]
#
# root is the checkout (default: the one holding this script). Without
# --list, prints each forbidden include as
#   file:line: folder -> other (not allowed: other is above folder)
# and exits 1 if there is any. With --list, prints how many includes each
# pair of folders has (forbidden ones marked) and exits 0. Exits 2 when the
# order is missing or a folder of src/ is not in it.
set -euo pipefail

check=check_layers
# shellcheck source=check_args.sh
source "$(dirname "$0")/check_args.sh"

order_file=src/layers.txt
if [[ ! -f $order_file ]]; then
  echo "check_layers: no $order_file under $root" >&2
  exit 2
fi
order=$(awk '!/^[[:space:]]*(#|$)/ { print $1 }' "$order_file")
if [[ -z $order ]]; then
  echo "check_layers: $order_file names no folder" >&2
  exit 2
fi

# A folder that holds code but has no place in the order would otherwise be
# skipped silently, and its includes never checked.
unlisted=0
for dir in src/*/; do
  folder=$(basename "$dir")
  grep -qxF "$folder" <<<"$order" && continue
  if [[ -n $(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print -quit) ]]; then
    echo "check_layers: src/$folder is not in $order_file" >&2
    unlisted=1
  fi
done
[[ $unlisted -eq 0 ]] || exit 2

# Every quoted include whose path starts with a folder name. grep prints
# file:line:text; files are sorted so that the report is stable.
find src -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort |
  { xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' || true; } |
  awk -v order="$order" -v list="$list" '
    BEGIN {
      count = split(order, names, "\n")
      for (i = 1; i <= count; i++) rank[names[i]] = i
    }
    {
      first = index($0, ":"); file = substr($0, 1, first - 1)
      rest = substr($0, first + 1); second = index(rest, ":")
      line = substr(rest, 1, second - 1); text = substr(rest, second + 1)
      split(file, parts, "/"); from = parts[2]
      match(text, /"[^"\/]+\//); to = substr(text, RSTART + 1, RLENGTH - 2)
      # Includes of outside libraries and of the folder itself are no edges.
      if (!(to in rank) || to == from) next
      edges[rank[from], rank[to]]++
      if (rank[to] > rank[from]) {
        forbidden++
        if (!list) printf "%s:%s: %s -> %s (not allowed: %s is above %s)\n", file, line, from, to, to, from
      }
    }
    END {
      if (list) {
        for (i = 1; i <= count; i++)
          for (j = 1; j <= count; j++)
            if ((i, j) in edges)
              printf "%-12s -> %-12s %5d%s\n", names[i], names[j], edges[i, j], (j > i ? "  forbidden" : "")
        exit 0
      }
      if (forbidden) {
        printf "check_layers: %d forbidden include(s)\n", forbidden > "/dev/stderr"
        exit 1
      }
    }'
