#!/bin/sh
# Walking on foot in a recording, end to end with the real binary: a free drive in which the
# driver gets out, walks (running a stretch), turns round with the mouse, walks back, gets in
# and drives on is recorded with --record and re-run with --replay to the same end; the same
# recording with one walking input changed diverges.
#   replay_walking.sh GAME EDIT WORK
set -u
game=$1; edit=$2; work=$3
data=$work/data
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; rm -rf "$work"; exit 1; }

cat >"$work/walk.script" <<'END'
wait-active ExitCarButton 20
wait 1
click ExitCarButton
wait-active Walker 10
key W down
wait 1.5
key LeftShift down
wait 0.5
key LeftShift up
key W up
wait 0.3
mouse-move 1800 0
wait 0.2
key W down
wait 2
key W up
wait 0.3
expect-active EnterCarButton
key F down
wait 0.1
key F up
wait 1
expect-inactive Walker
expect-active ExitCarButton
axis Vertical 1
wait 2
axis Vertical -
wait 1
quit
END
"$game" --data-dir "$data" store set CurrentScene string City >/dev/null
"$game" --headless --log-level error --data-dir "$data" --scene City --ads fill=0 --record "$work/walk.qmr" \
  --script "$work/walk.script" || fail "the walk was not played through"
[ -f "$work/walk.qmr" ] || fail "no recording was written"

out=$("$game" --headless --log-level error --replay "$work/walk.qmr" 2>&1)
rc=$?
[ $rc -eq 0 ] || fail "the walk re-ran with exit $rc: $out"
echo "walk: $out"

# Half a second into the walk the figure stops pushing ahead for a frame: it ends elsewhere.
"$edit" "$work/walk.qmr" "$work/changed.qmr" walk 25 0 || fail "the walking input could not be changed"
out=$("$game" --headless --log-level error --replay "$work/changed.qmr" 2>&1)
rc=$?
[ $rc -eq 1 ] || fail "a changed walking input re-ran with exit $rc, not 1: $out"
echo "$out" | grep -q "replay diverges" || fail "a changed walking input is not said to diverge: $out"
echo "changed: $out"
rm -rf "$work"
echo "replay walking: walked again exactly, a changed step noticed"
