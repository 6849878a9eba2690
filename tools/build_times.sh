#!/usr/bin/env bash
# Where a build's minutes go, from ninja's own log: the serial time (the sum
# over the steps, as one core would spend it) of compiling each folder's
# objects and of the links, then the ten slowest objects.
#
#   tools/build_times.sh [build tree]     (default build/test)
#
# Ninja appends a line for every step it runs; the last line of each output
# is the one that counts, so a tree built once from nothing and then again
# in part gives each step's latest time. For the figure of a fresh clone,
# read it off a tree built once from nothing. The serial time divided by the
# cores is a floor for the wall time: the links and the last objects of a
# library wait for each other.
set -euo pipefail
tree=${1:-build/test}
log=$tree/.ninja_log
if [[ ! -f $log ]]; then
  echo "No ninja log in $tree (build the tree first)." >&2
  exit 1
fi
awk -F'\t' '
  /^#/ { next }
  { took[$4] = $2 - $1 }
  END {
    for (out in took) {
      ms = took[out]
      total += ms
      if (out ~ /\.o$/) {
        n = split(out, part, "/")
        # src/<folder>/... and tests/<folder>/...; the rest by its first part.
        group = (part[1] == "src" || part[1] == "tests") && n > 2 ? part[1] "/" part[2] : part[1]
        compile[group] += ms
        objects[group]++
        slow[out] = ms
      } else if (out ~ /\.gch$/) {
        compile["precompiled headers"] += ms
        objects["precompiled headers"]++
      } else {
        links += ms
        linked++
      }
    }
    printf "%-28s %8s %8s\n", "compiling", "objects", "seconds"
    for (group in compile) printf "%-28s %8d %8.0f\n", group, objects[group], compile[group] / 1000 | "sort -k3 -rn"
    close("sort -k3 -rn")
    printf "%-28s %8d %8.0f\n", "links and other steps", linked, links / 1000
    printf "%-28s %8s %8.0f  (%.1f min on 2 cores, %.1f on 8)\n", "serial total", "", total / 1000, total / 120000, total / 480000
    print ""
    print "The ten slowest objects (seconds):"
    for (out in slow) printf "%8.1f  %s\n", slow[out] / 1000, out | "sort -rn | head -10"
    close("sort -rn | head -10")
  }' "$log"
