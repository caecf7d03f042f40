#!/usr/bin/env python3
"""Kills the game with SIGKILL at random moments of a scripted run through the scene flow and
checks what it leaves in the store; then damages the store file and checks the recovery.

    tools/store_kill_harness.py [--game build/quillmoor-parking] [--runs 100] [--rounds 12] [--seed 1]

Each round of the script goes Garage -> City -> Garage. In City it writes one unit of three keys
in one frame (RoundA, RoundB: the round number; RoundPayload: 3000 bytes made from it), so they
reach the disk in one flush; leaving counts the return under IsFirstLaunch. After every kill:
  - the store opens (`store dump` exits 0; nothing was moved aside as corrupt);
  - the unit is all there or all absent: RoundA == RoundB == the payload's round;
  - writes keep their order: IsFirstLaunch is RoundA or RoundA - 1;
  - the next start takes the data folder (the killed game's lock is gone) and runs.
Then, once: a finished run's store file is replaced by random bytes, and the next start must
say it started from the last good copy and hold the progress of that copy.
Exit status 0 when every check held; the figures go to stdout.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def payload(r):
    return ("r%d-" % r) * (3000 // (len("r%d-" % r)))


def script_text(rounds):
    # As a player who has rated the game: the rate prompt would cover Play from the second return.
    lines = ["store-set countlounch int 1", "wait-scene Garage 8", "wait 1"]
    for r in range(1, rounds + 1):
        lines += [
            "wait-active PlayButton 20",  # the menu's opening shows it after a moment
            "click PlayButton",
            "wait-active FreeDriveButton 2",
            "click FreeDriveButton",
            "wait-scene City 5",
            # One frame: these three commands do not wait, so one flush commits them together.
            "store-set RoundA int %d" % r,
            "store-set RoundB int %d" % r,
            "store-set RoundPayload string %s" % payload(r),
            "wait 1",
            "click PauseButton",
            "wait-active LeaveConfirmButton 1",
            "click LeaveConfirmButton",
            "wait-scene Garage 5",
            "expect-store IsFirstLaunch %d" % r,
            "wait 1",
        ]
    lines.append("quit")
    return "\n".join(lines) + "\n"


def dump(game, data):
    p = subprocess.run([game, "--data-dir", data, "store", "dump"], capture_output=True, text=True)
    values = {}
    for line in p.stdout.splitlines():
        key, _, value = line.split("\t", 2)
        values[key] = value
    return p.returncode, values, p.stderr


def check(game, data):
    """The failures (list of text) for the store a killed run left in `data`."""
    failures = []
    code, v, err = dump(game, data)
    if code != 0:
        return ["store dump exited %d: %s" % (code, err.strip())]
    if any(name.startswith("prefs.sqlite3.corrupt-") for name in os.listdir(data)):
        failures.append("a store file was moved aside as corrupt")
    a, b, p = v.get("RoundA"), v.get("RoundB"), v.get("RoundPayload")
    present = [x is not None for x in (a, b, p)]
    if any(present) and not all(present):
        failures.append("half a unit: RoundA=%s RoundB=%s payload %s" % (a, b, "present" if p else "absent"))
    elif all(present):
        if a != b or p != payload(int(a)):
            failures.append("unit mixed from two rounds: RoundA=%s RoundB=%s" % (a, b))
        launches = int(v.get("IsFirstLaunch", "0"))
        if launches not in (int(a), int(a) - 1):
            failures.append("IsFirstLaunch=%d with RoundA=%s" % (launches, a))
    elif v.get("IsFirstLaunch") is not None:
        failures.append("IsFirstLaunch=%s without the round's unit before it" % v["IsFirstLaunch"])
    return failures


def run_game(game, data, script, extra=()):
    return subprocess.Popen([game, "--headless", "--log-level", "warning", "--ads", "fill=0", "--data-dir", data,
                             "--script", script, *extra], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default="build/quillmoor-parking")
    ap.add_argument("--runs", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=12)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="qm-kill-%d-" % os.getpid())
    script = os.path.join(work, "flow.script")
    with open(script, "w") as f:
        f.write(script_text(args.rounds))

    # How long a whole run takes (the quicker of two), so that kills spread over all of it.
    durations = []
    for attempt in range(2):
        data = os.path.join(work, "full")
        shutil.rmtree(data, ignore_errors=True)
        t0 = time.monotonic()
        p = run_game(args.game, data, script)
        out = p.communicate()[0].decode(errors="replace")
        durations.append(time.monotonic() - t0)
        if p.returncode != 0:
            print("the unkilled run failed (exit %d):\n%s" % (p.returncode, out))
            return 1
    full = min(durations)
    print("unkilled run: %d rounds in %.2f s (the quicker of two)" % (args.rounds, full))

    failures = 0
    states = {"empty": 0, "mid-run": 0, "finished": 0}
    rounds_seen = []
    for i in range(args.runs):
        data = os.path.join(work, "run%03d" % i)
        delay = rng.uniform(0.0, full * 0.95)
        p = run_game(args.game, data, script)
        time.sleep(delay)
        finished = p.poll() is not None
        if not finished:
            p.send_signal(signal.SIGKILL)
        p.communicate()
        problems = check(args.game, data) if os.path.isdir(data) else []
        # The killed game's lock went with it: the next start runs on the same folder.
        again = subprocess.run([args.game, "--headless", "--log-level", "error", "--seconds", "0.5", "--data-dir", data],
                               capture_output=True, text=True)
        if again.returncode != 0:
            problems.append("restart exited %d: %s" % (again.returncode, again.stderr.strip()))
        _, v, _ = dump(args.game, data) if os.path.isdir(data) else (0, {}, "")
        r = int(v.get("RoundA", "0"))
        rounds_seen.append(r)
        states["finished" if finished else ("empty" if r == 0 else "mid-run")] += 1
        if problems:
            failures += 1
            print("run %d (kill at %.3f s): %s" % (i, delay, "; ".join(problems)))
        shutil.rmtree(data, ignore_errors=True)
    print("kills: %d runs, %d with a failed check; killed before the first unit %d, mid-run %d, finished before "
          "the kill %d; rounds reached: min %d, max %d" % (args.runs, failures, states["empty"], states["mid-run"],
                                                           states["finished"], min(rounds_seen), max(rounds_seen)))

    # A damaged store file: the next start recovers the last good copy (taken at scene switches).
    data = os.path.join(work, "full")
    _, before, _ = dump(args.game, data)
    with open(os.path.join(data, "prefs.sqlite3"), "wb") as f:
        f.write(bytes(rng.getrandbits(8) for _ in range(32768)))
    for side in ("prefs.sqlite3-wal", "prefs.sqlite3-shm"):
        if os.path.exists(os.path.join(data, side)):
            os.remove(os.path.join(data, side))
    again = subprocess.run([args.game, "--headless", "--seconds", "0.5", "--data-dir", data],
                           capture_output=True, text=True)
    _, after, _ = dump(args.game, data)
    said = "started from its last good copy" in again.stderr
    same = all(after.get(k) == before.get(k) for k in ("RoundA", "RoundB", "RoundPayload", "IsFirstLaunch"))
    print("random bytes over the store: restart exit %d, says it started from the last good copy: %s, progress "
          "kept (RoundA=%s IsFirstLaunch=%s): %s" % (again.returncode, said, after.get("RoundA"),
                                                      after.get("IsFirstLaunch"), same))
    if not (said and same and again.returncode == 0):
        failures += 1
    shutil.rmtree(work, ignore_errors=True)
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
