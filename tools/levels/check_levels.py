#!/usr/bin/env python3
"""The checker of the generated career levels (a ctest per few levels):

    python3 tools/levels/check_levels.py BINARY FIRST LAST [--cars K,K,...|--sample]

runs `BINARY --solve N --car K` for every level N from FIRST to LAST and every car (default:
all car templates) and fails unless each run wins with three stars and no touch, and the
countdown leaves the planner between 25 % and 60 % of the time (the time used over the
countdown). Then the built-in driver (--autopilot, as in the demo and the browser build, which
have no planner) drives each level's stored route with the free car and must win it with three
stars too. --sample (the sanitizer build, many times slower): one car a level, a different one
each level, and the stored route of the first level only. Prints one line per run.
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RATIO_LOW, RATIO_HIGH = 0.25, 0.60
RESULT = re.compile(r"^result: level=(\d+) car=(\d+) won=(\d) stars=(\d) touches=(\d+) time_left=(-?[0-9.]+) "
                    r"countdown=(-?[0-9.]+) frames=(\d+)$", re.M)
ROUTE = re.compile(r"^route: replans=(\d+) segments=(.*)$", re.M)


def car_count(content=None):
    cars = os.path.join(content or os.path.join(ROOT, "content"), "Prefabs", "Cars")
    return sum(1 for n in os.listdir(cars) if n.endswith(".json"))


def solve(binary, level, car, content=None, route=False, cpu=None):
    """The output of one --solve run; `cpu`: pinned to that processor (runs sharing one go
    slower, as on a loaded machine or in the sanitizer build)."""
    cmd = [binary, "--solve", str(level), "--car", str(car), "--log-level", "error"]
    if cpu is not None:
        cmd = ["taskset", "-c", str(cpu)] + cmd
    if content:
        cmd += ["--content", content]
    if route:
        cmd.append("--solve-route")
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    return r.stdout


def parse_result(out):
    """(result fields or None, (replans, segments) or None) of a solve run's output."""
    import json
    m = RESULT.search(out)
    res = None
    if m:
        res = dict(level=int(m[1]), car=int(m[2]), won=int(m[3]), stars=int(m[4]), touches=int(m[5]),
                   time_left=float(m[6]), countdown=float(m[7]), frames=int(m[8]))
    rm = ROUTE.search(out)
    route = (int(rm[1]), json.loads(rm[2])) if rm else None
    return res, route


def verdict(out):
    """None when the run is a three-star win with no touch inside the countdown's bounds, else why not."""
    res, _ = parse_result(out)
    if res is None:
        return "no result line: " + (out.strip().splitlines()[-1] if out.strip() else "no output")
    if not (res["won"] == 1 and res["stars"] == 3 and res["touches"] == 0):
        return "won=%d stars=%d touches=%d" % (res["won"], res["stars"], res["touches"])
    if res["countdown"] <= 0:
        return "the level has no countdown"
    share = (res["countdown"] - res["time_left"]) / res["countdown"]
    if not RATIO_LOW <= share <= RATIO_HIGH:
        return "used %.0f %% of the countdown, outside %.0f-%.0f %%" % (100 * share, 100 * RATIO_LOW, 100 * RATIO_HIGH)
    return None


def countdown_of(level):
    """Seconds of the countdown of career level `level` (1-based), from its level file."""
    import json
    with open(os.path.join(ROOT, "content", "Prefabs", "Levels", "Level%02d.json" % level), encoding="utf-8") as f:
        text = f.read()
    doc = json.loads(text)

    def find(o):
        if isinstance(o, dict):
            if o.get("type") == "ParkingManager" or "minutes" in o.get("fields", {}):
                return o["fields"]
            for v in o.values():
                r = find(v)
                if r:
                    return r
        elif isinstance(o, list):
            for v in o:
                r = find(v)
                if r:
                    return r
        return None
    f = find(doc) or {}
    return int(f.get("minutes", 5)) * 60 + int(f.get("seconds", 0))


def autopilot(binary, level, scratch):
    """The stored route driven by --autopilot in level `level` (1-based) on a fresh store:
    None when it is won with three stars, else why not."""
    import shutil
    data = os.path.join(scratch, "level%d" % level)
    shutil.rmtree(data, ignore_errors=True)
    base = [binary, "--data-dir", data, "--log-level", "error"]
    for key, kind, value in (("CurrentScene", "string", "Levels"), ("LevelID", "int", str(level - 1))):
        subprocess.run(base + ["store", "set", key, kind, value], check=True, stdout=subprocess.DEVNULL)
    run = subprocess.run(base + ["--headless", "--scene", "City", "--ads", "fill=0", "--autopilot",
                                 "--seconds", str(countdown_of(level) + 10)],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=600)
    star = subprocess.run(base + ["store", "get", "Star%d" % (level - 1)], stdout=subprocess.PIPE, text=True).stdout.strip()
    shutil.rmtree(data, ignore_errors=True)
    line = next((l for l in run.stdout.splitlines() if l.startswith("level %d: " % level)), None)
    if star != "3" or not line or ": won, 3 stars" not in line:
        return "the autopilot's stored route: %s (stars stored: %s)" % (line or "no result", star or "none")
    return None


def main(argv):
    import argparse
    p = argparse.ArgumentParser(description="Runs the planner on generated levels for every car.")
    p.add_argument("binary")
    p.add_argument("first", type=int)
    p.add_argument("last", type=int)
    p.add_argument("--cars", help="comma-separated car indexes (default: every car)")
    p.add_argument("--sample", action="store_true", help="one car a level (the sanitizer build, many times slower)")
    p.add_argument("--scratch", default=None, help="folder for the autopilot runs' stores (default: a temporary one)")
    args = p.parse_args(argv)
    import tempfile
    scratch = args.scratch or tempfile.mkdtemp(prefix="check-levels-")
    count = car_count()
    bad = 0
    for n in range(args.first, args.last + 1):
        cars = [int(c) for c in args.cars.split(",")] if args.cars else list(range(count))
        if args.sample:
            cars = [n % count]
        for k in cars:
            out = solve(args.binary, n, k)
            why = verdict(out)
            res, _ = parse_result(out)
            if why:
                bad += 1
                print("level %d car %d: FAILED: %s" % (n, k, why))
            else:
                print("level %d car %d: won, 3 stars, %.0f %% of the countdown" % (
                    n, k, 100 * (res["countdown"] - res["time_left"]) / res["countdown"]))
        if args.sample and n != args.first:
            continue  # the sanitizer build drives one stored route a group
        why = autopilot(args.binary, n, scratch)
        if why:
            bad += 1
            print("level %d: FAILED: %s" % (n, why))
        else:
            print("level %d: the autopilot's stored route won, 3 stars" % n)
    print("levels %d-%d: %s" % (args.first, args.last, "all won with three stars" if not bad else "%d runs failed" % bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
