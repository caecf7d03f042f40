#!/bin/sh
# Runs a garage script headless on the real content with a garage of LEVELS level buttons
# (tools/garage_scene.py --levels), after presetting store keys with the save editor. The
# content folder is the real one by symbolic links, with only scenes/Garage.json generated
# anew, so the garage can be tried at a level count the career does not have yet.
#   run_garage_levels.sh GAME WORK LEVELS SCRIPT [KEY:TYPE:VALUE ...] [-- GAME-OPTIONS ...]
set -e
game=$1; work=$2; levels=$3; script=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/generated" "$work/content/scenes"
python3 "$repo/tools/garage_scene.py" --levels "$levels" --out "$work/generated"
for entry in "$repo/content"/*; do
  [ "$(basename "$entry")" = scenes ] || ln -s "$entry" "$work/content/"
done
for scene in "$repo/content/scenes"/*; do
  [ "$(basename "$scene")" = Garage.json ] || ln -s "$scene" "$work/content/scenes/"
done
cp "$work/generated/scenes/Garage.json" "$work/content/scenes/Garage.json"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  key=${1%%:*}; rest=${1#*:}; type=${rest%%:*}; value=${rest#*:}
  "$game" --data-dir "$work/data" store set "$key" "$type" "$value" >/dev/null
  shift
done
[ "${1:-}" = "--" ] && shift
rc=0
"$game" --headless --log-level warning --content "$work/content" --data-dir "$work/data" --script "$script" "$@" || rc=$?
rm -rf "$work"
exit $rc
