#!/bin/sh
# Runs a garage script headless on the real content, after presetting store keys with the
# save editor.
#   run_garage.sh GAME WORK SCRIPT [KEY:TYPE:VALUE ...] [-- GAME-OPTIONS ...]
set -e
game=$1; work=$2; script=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  key=${1%%:*}; rest=${1#*:}; type=${rest%%:*}; value=${rest#*:}
  "$game" --data-dir "$work/data" store set "$key" "$type" "$value"
  shift
done
[ "${1:-}" = "--" ] && shift
exec "$game" --headless --log-level warning --data-dir "$work/data" --script "$script" "$@"
