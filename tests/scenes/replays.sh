#!/bin/sh
# Recorded attempts end to end with the real binary: the demo's wins (or, with a level list,
# those levels driven by --autopilot) are recorded into the data folder, each runs again with
# --replay to the same end, leaving the stored progress as it was, and files it cannot run are
# refused with exit code 2 and a plain reason.
#   replays.sh GAME WORK [LEVEL ...]     (0-based levels; none: the whole demo)
set -u
game=$1; work=$2
shift 2
data=$work/data
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; rm -rf "$work"; exit 1; }

if [ $# -eq 0 ]; then
  "$game" --headless --log-level error --data-dir "$data" --demo >"$work/demo.txt" || fail "the demo did not win every level: $(cat "$work/demo.txt")"
  levels="1 2 3 4 5 6 7 8 9 10 11 12"
else
  levels=""
  for l in "$@"; do
    "$game" --data-dir "$data" store set CurrentScene string Levels >/dev/null
    "$game" --data-dir "$data" store set LevelID int "$l" >/dev/null
    "$game" --headless --log-level error --data-dir "$data" --scene City --autopilot --seconds 180 >/dev/null || fail "level $((l + 1)) was not won"
    levels="$levels $((l + 1))"
  done
fi

"$game" --data-dir "$data" store dump >"$work/before.txt"
for n in $levels; do
  [ -f "$data/replays/level-$n-1.qmr" ] || fail "no recording of level $n"
  cmp -s "$data/replays/level-$n-1.qmr" "$data/replays/level-$n-best.qmr" || fail "the only win of level $n is not its best"
  out=$("$game" --headless --log-level error --replay "$data/replays/level-$n-best.qmr" 2>&1)
  rc=$?
  [ $rc -eq 0 ] || fail "level $n: exit $rc: $out"
  echo "level $n: $out"
done
"$game" --data-dir "$data" store dump >"$work/after.txt"
cmp -s "$work/before.txt" "$work/after.txt" || fail "a replay changed the stored progress"

# Files that cannot be run: each refused with exit code 2 and its reason.
first=$(echo $levels | cut -d' ' -f1)
good=$data/replays/level-$first-best.qmr
head -c 100 "$good" >"$work/cut.qmr"
cp "$good" "$work/format.qmr"; printf '\011' | dd of="$work/format.qmr" bs=1 seek=8 conv=notrunc 2>/dev/null
cp "$good" "$work/physics.qmr"; printf '\011' | dd of="$work/physics.qmr" bs=1 seek=10 conv=notrunc 2>/dev/null
refused() {  # FILE TEXT
  out=$("$game" --headless --log-level error --replay "$1" 2>&1)
  rc=$?
  [ $rc -eq 2 ] || fail "$1: exit $rc, not 2: $out"
  echo "$out" | grep -q "$2" || fail "$1: the refusal does not say '$2': $out"
  echo "refused: $out"
}
refused "$work/cut.qmr" "truncated"
refused "$work/format.qmr" "format version 9"
refused "$work/physics.qmr" "physics version 9"
refused "$data/prefs.sqlite3" "not a replay"
refused "$work/missing.qmr" "no file"
rm -rf "$work"
echo "replays: all runs matched"
