#!/bin/sh
# The viewer opened from the win panel, end to end with the real binary: level 1 is won twice on
# fresh data folders, once left at its result and once watched again (speed, camera, the time
# bar forwards and back, pause, one step, Back to the result); the player's store and recordings
# end the same. While it plays only the level's own display stands: the driving buttons go.
# Then the levels window's entry: back in the garage, the won level's best recording is watched
# and Back returns to the garage with the progress as it was.
#   replay_viewer.sh GAME WORK
set -u
game=$1; work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*"; rm -rf "$work"; exit 1; }

cat >"$work/win.script" <<'END'
autopilot on
wait-scene Garage 8
wait 1
click PlayButton
wait-active CareerButton 1
click CareerButton
wait-active Level1 1
wait 0.1
click Level1
wait-scene City 5
wait-active FinishPanel 120
wait 1.5
expect-active WatchReplayButton
END
cp "$work/win.script" "$work/watch.script"
cat >>"$work/watch.script" <<'END'
expect-active CameraButton
click WatchReplayButton
wait-active ReplayViewer 5
expect-inactive FinishPanel
expect-inactive PauseButton
expect-inactive CameraButton
expect-inactive FlipButton
expect-inactive HelpButton
expect-active CollisionCount
wait 1
click ViewerFasterButton
click ViewerFasterButton
click ViewerFasterButton
click ViewerCameraButton
wait 0.5
expect-text ViewerSpeed 4x
click ViewerSlowerButton
wait 0.5
expect-text ViewerSpeed 2x
click TimeBar
wait 3
click TimeBar
wait 0.2
expect-text ViewerTitle REPLAY LEVEL 1 - skipping
wait 5
expect-text ViewerTitle REPLAY LEVEL 1 - playing
click ViewerPlayButton
click ViewerStepButton
click ViewerBackButton
wait-active FinishPanel 30
wait 1
expect-inactive ReplayViewer
expect-active WatchReplayButton
expect-active CameraButton
expect-active HelpButton
END

cp "$work/win.script" "$work/garage.script"
cat >>"$work/garage.script" <<'END'
click ExitButton
wait-scene Garage 10
wait 1
autopilot off
click PlayButton
wait-active CareerButton 1
click CareerButton
wait-active Level1 1
wait 0.5
wait-active WatchBestButton 2
click WatchBestButton
wait-scene City 5
wait-active ReplayViewer 5
wait 2
click ViewerBackButton
wait-scene Garage 10
wait 1
expect-store Coins 100
expect-store Star0 3
expect-store LevelNum 2
END

for run in win watch garage; do
  out=$("$game" --headless --log-level error --data-dir "$work/$run" --script "$work/$run.script" 2>&1) ||
    fail "$run: $out"
  "$game" --data-dir "$work/$run" store dump | grep -v '^LastSavedTime' >"$work/$run.store"
  (cd "$work/$run/replays" && ls) >"$work/$run.replays"
done
cmp -s "$work/win.store" "$work/watch.store" || fail "watching changed the store: $(diff "$work/win.store" "$work/watch.store")"
cmp -s "$work/win.replays" "$work/watch.replays" || fail "watching changed the recordings: $(cat "$work/watch.replays")"
cmp -s "$work/win.replays" "$work/garage.replays" || fail "watching from the garage changed the recordings: $(cat "$work/garage.replays")"
rm -rf "$work"
echo "replay viewer: watched and back, store untouched"
