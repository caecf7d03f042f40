#!/bin/sh
# Runs a garage script headless on a copy of the content that has all six car templates
# (templates that have not landed yet are copies of the first), after presetting store keys
# with the save editor.
#   run_garage.sh GAME CONTENT WORK SCRIPT [KEY:TYPE:VALUE ...] [-- GAME-OPTIONS ...]
set -e
game=$1; content=$2; work=$3; script=$4
shift 4
rm -rf "$work"
mkdir -p "$work"
cp -r "$content" "$work/content"
cars="$work/content/Prefabs/Cars"
for n in Pickup Roadster Saloon Suv Van; do
  [ -f "$cars/$n.json" ] || cp "$cars/Hatchback.json" "$cars/$n.json"
done
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  key=${1%%:*}; rest=${1#*:}; type=${rest%%:*}; value=${rest#*:}
  "$game" --data-dir "$work/data" store set "$key" "$type" "$value"
  shift
done
[ "${1:-}" = "--" ] && shift
exec "$game" --headless --log-level warning --content "$work/content" --data-dir "$work/data" --script "$script" "$@"
