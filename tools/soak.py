#!/usr/bin/env python3
"""Soak runs of the headless game: an hour of game time, looking for growth and errors.

    tools/soak.py [--game build/quillmoor-parking] [--minutes 60] [--seed 1]

Two runs side by side, each with a "stats:" line every minute (--stats-every):
  sandbox  the Sandbox scene: circles at full throttle with hand-brake bursts (skid marks) and
           the camera switch, the whole time;
  flow     the scene flow: Garage -> City, a minute of driving with hand-brake bursts, leave
           to the Garage, again and again, with the ad network failing at random (no fill,
           failed shows, latency; adverts that are shown close by themselves).
Each must end with exit 0, print no error line, keep its resident memory after the first ten
minutes within 5 % of that level, and keep its mean frame time flat (the last ten minutes
within 25 % of the ten after warm-up; frame times on a shared machine are noisy). The figures
go to stdout; exit status 0 when every check held.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

STATS = re.compile(r"stats: t=(\d+) s frames=(\d+) frame_ms_mean=([\d.]+) frame_ms_max=([\d.]+) rss_kb=(\d+)")


def drive_block(seconds, rng_steer):
    """Full throttle in circles, a hand-brake burst every five seconds."""
    lines = ["axis Vertical 1", "axis Horizontal %s" % rng_steer]
    t = 0
    while t + 5 <= seconds:
        lines += ["wait 4", "key Space down", "wait 1", "key Space up"]
        t += 5
    if seconds - t > 0:
        lines.append("wait %g" % (seconds - t))
    lines += ["axis Vertical -", "axis Horizontal -"]
    return lines


def sandbox_script(minutes):
    lines = []
    for m in range(minutes + 1):  # a minute a round
        lines += drive_block(55, "1" if m % 2 == 0 else "-0.6")
        lines += ["key C down", "wait 0.1", "key C up", "wait 4.9"]
    lines.append("quit")
    return "\n".join(lines) + "\n"


def flow_script(minutes):
    # As a player who has rated the game: the rate prompt would cover Play from the second return.
    lines = ["store-set countlounch int 1", "wait-scene Garage 10"]
    for m in range(minutes * 60 // 52 + 2):  # a round takes about 53 s with its adverts
        lines += ["wait 6", "wait-active PlayButton 20", "click PlayButton", "wait-active FreeDriveButton 2", "click FreeDriveButton",
                  "wait-scene City 15", "wait 2"]
        lines += drive_block(40, "1" if m % 2 == 0 else "-1")
        lines += ["click PauseButton", "wait-active LeaveConfirmButton 2", "click LeaveConfirmButton",
                  "wait-scene Garage 15"]
    lines.append("quit")
    return "\n".join(lines) + "\n"


def report(name, code, out, minutes):
    samples = [tuple(float(x) for x in m.groups()) for m in STATS.finditer(out)]
    errors = [l for l in out.splitlines() if l.startswith("[error]") or l.startswith("script ")]
    ok = code == 0 and not errors and len(samples) >= minutes - 1
    print("%s: exit %d, %d stats lines, %d error lines" % (name, code, len(samples), len(errors)))
    for l in errors[:5]:
        print("  " + l)
    slow = [l for l in out.splitlines() if "stats: slow frame" in l]
    print("  frames over 250 ms: %d%s" % (len(slow), "".join("\n    " + l for l in slow[:5])))
    if len(samples) < 20:
        print("  too few samples to judge growth")
        return False
    rss = [s[4] for s in samples]
    base = rss[9]  # after ten minutes: content loaded, pools and caches filled
    worst = max(abs(r - base) / base for r in rss[9:])
    mean = [s[2] for s in samples]
    early = sum(mean[10:20]) / 10
    late = sum(mean[-10:]) / 10
    print("  resident memory: %.1f MB at 1 min, %.1f MB at 10 min, %.1f MB at the end; largest change after "
          "10 min %.2f %%" % (rss[0] / 1024, base / 1024, rss[-1] / 1024, worst * 100))
    print("  mean frame time: %.3f ms (minutes 11-20), %.3f ms (last 10 minutes); largest frame %.2f ms"
          % (early, late, max(s[3] for s in samples)))
    print("  frames: %d; game ran %d s of the run's clock" % (sum(s[1] for s in samples), samples[-1][0]))
    return ok and worst <= 0.05 and late <= early * 1.25


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", default="build/quillmoor-parking")
    ap.add_argument("--minutes", type=int, default=60)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="qm-soak-%d-" % os.getpid())
    runs = {
        "sandbox": (sandbox_script(args.minutes), ["--scene", "Sandbox", "--ads", "fill=0"]),
        "flow": (flow_script(args.minutes),
                 ["--ads", "fill=0.7,show_fail=0.3,latency=0.8,length=2,seed=%d" % args.seed]),
    }
    procs = {}
    for name, (text, extra) in runs.items():
        script = os.path.join(work, name + ".script")
        with open(script, "w") as f:
            f.write(text)
        procs[name] = subprocess.Popen(
            [args.game, "--headless", "--stats-every", "60", "--seed", str(args.seed), "--data-dir",
             os.path.join(work, name + "-data"), "--script", script, *extra],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    ok = True
    for name, p in procs.items():
        out = p.communicate()[0].decode(errors="replace")
        ok = report(name, p.returncode, out, args.minutes) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
