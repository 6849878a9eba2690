# The command line shared by the tree checks, sourced by them after they
# set `check` to their name: [--list] [root]. Sets `list` (0 or 1) and
# changes to the root (the tree the script lies in when none is given).
# -h prints the calling script's header comment.

usage() { sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"; }

list=0
root=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --list) list=1 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "$check: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) [[ -z $root ]] || { echo "$check: one root only" >&2; exit 2; }
       root=$1 ;;
  esac
  shift
done
[[ -n $root ]] || root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
