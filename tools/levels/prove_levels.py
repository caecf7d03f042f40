#!/usr/bin/env python3
"""The prove step of the generated career levels: runs the game's planner on every design.

    python3 tools/levels/prove_levels.py [--binary build/quillmoor-parking] [--jobs 6]
    python3 tools/levels/make_levels.py          (then, or python3 tools/regenerate.py)

For each design of tools/levels/generate_levels.py it writes the designs into a scratch copy of
content/ as levels 13 on (make_levels.py --candidates), runs

    quillmoor-parking --content SCRATCH --solve N --car K --solve-route

for every car K side by side, and keeps a design only when every car wins with three stars and
no touch, car 0 drives its first plan to the end (its way becomes the level's AutopilotRoute, so
the autopilot, the demo and the browser build, which has no planner, play it), and one countdown
can leave every car between 25 % and 60 % of the time. A design that fails is drawn again at its
next attempt. The verdicts (the attempt kept, each car's time, car 0's way, and why earlier
attempts were turned down) go to tools/levels/proven_levels.json, which make_levels.py reads;
commit it with the content. Then the real content is written and every generated level is run
again exactly as the ctest checker does (check_levels.py: the planner for every car, and the
autopilot on the stored route), and once more with each level's six runs sharing one processor
(the searches end on budgets of poses, so a busy machine plans the same ways; this proves the
clock's safety net is never what stopped them);
a level that fails there is drawn again too.

A designer who changes generate_levels.py runs this step, then make_levels.py; the regeneration
check (tools/regenerate.py --check) never runs the game: it only rewrites from the verdicts.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import generate_levels as gen  # noqa: E402
from check_levels import autopilot, car_count, parse_result, solve, verdict  # noqa: E402

PROVEN = os.path.join(HERE, "proven_levels.json")


def load(path):
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        return {e["index"]: e for e in json.load(f)["designs"]}


def save(path, entries):
    """One design a block; car 0's way one segment a line (the file is read by people too)."""
    out = ['{', ' "about": "Verdicts of tools/levels/prove_levels.py on the designs of generate_levels.py: the attempt '
           'kept, the seconds each car (0..5) used, and car 0\'s driven way in the level\'s frame. '
           'Written by the prove step; read by make_levels.py.",', ' "designs": [']
    blocks = []
    for i in sorted(entries):
        e = dict(entries[i])
        route = e.pop("route", None)
        head = json.dumps(e, separators=(", ", ": "))
        if route is None:
            blocks.append("  " + head)
            continue
        segs = ",\n".join("    " + json.dumps(s, separators=(",", ":")) for s in route)
        blocks.append("  " + head[:-1] + ', "route": [\n' + segs + "\n  ]}")
    out.append(",\n".join(blocks))
    out.append(" ]")
    out.append("}")
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.replace(path + ".tmp", path)


def write_candidates(scratch, attempts):
    path = os.path.join(scratch, "candidates.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump({str(i): a for i, a in attempts.items()}, f)
    subprocess.run([sys.executable, os.path.join(HERE, "make_levels.py"), "--out", os.path.join(scratch, "content"),
                    "--candidates", path], check=True, stdout=subprocess.DEVNULL)


def judge(runs):
    """`runs`: per car, the parsed result (or None) and its route line. Returns (why not, used
    seconds per car, car 0's way)."""
    used = []
    for car, (res, route, out) in enumerate(runs):
        if res is None:
            return "car %d: no result line (%s)" % (car, out.strip().splitlines()[-1] if out.strip() else "no output"), None, None
        if not (res["won"] == 1 and res["stars"] == 3 and res["touches"] == 0):
            return "car %d: won=%d stars=%d touches=%d" % (car, res["won"], res["stars"], res["touches"]), None, None
        used.append(round(res["countdown"] - res["time_left"], 2))
    res0, route0, _ = runs[0]
    if route0 is None or route0[0] != 0:
        return "car 0 re-planned on the way: its way does not drive from the start", None, None
    if max(used) / min(used) > (gen.RATIO_HIGH - 0.02) / (gen.RATIO_LOW + 0.02) - 0.05:
        return "the cars' times (%.1f to %.1f s) fit no countdown" % (min(used), max(used)), None, None
    return None, used, route0[1]


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--binary", default=os.path.join(ROOT, "build", "quillmoor-parking"))
    p.add_argument("--jobs", type=int, default=6, help="solve runs side by side (default 6)")
    p.add_argument("--max-attempts", type=int, default=12)
    p.add_argument("--fresh", action="store_true", help="forget the recorded verdicts and prove every design from attempt 0")
    p.add_argument("--retry", action="store_true", help="designs with no proof start again from attempt 0")
    args = p.parse_args(argv)
    entries = {} if args.fresh else load(PROVEN)
    if args.retry:
        for e in entries.values():
            if not e.get("proven"):
                e["attempt"] = 0
    cars = car_count()
    scratch = tempfile.mkdtemp(prefix="prove-levels-")
    try:
        shutil.copytree(os.path.join(ROOT, "content"), os.path.join(scratch, "content"))
        for outer in range(3):
            pending = [i for i in range(gen.POOL_SIZE)
                       if not (entries.get(i, {}).get("proven") and entries[i]["digest"] == gen.digest(gen.design(i, entries[i]["attempt"])))]
            while pending:
                attempts = {i: entries.get(i, {}).get("attempt", 0) for i in range(gen.POOL_SIZE)}
                write_candidates(scratch, attempts)
                jobs = [(i, k) for i in pending for k in range(cars)]
                with ThreadPoolExecutor(args.jobs) as pool:
                    outs = list(pool.map(lambda j: solve(args.binary, gen.FIRST_LEVEL + j[0], j[1],
                                                         os.path.join(scratch, "content"), route=True), jobs))
                runs = {}
                for (i, k), out in zip(jobs, outs):
                    runs.setdefault(i, [None] * cars)[k] = parse_result(out) + (out,)
                still = []
                for i in pending:
                    d = gen.design(i, attempts[i])
                    why, used, route = judge(runs[i])
                    e = entries.setdefault(i, {"index": i})
                    e.update(theme=d["theme"], attempt=attempts[i], digest=gen.digest(d))
                    rejected = e.setdefault("rejected", [])
                    if why is None:
                        e.update(proven=True, used=used, route=route)
                        print("design %2d (%s) attempt %d: proven, %s s" % (i, d["theme"], attempts[i], used))
                    else:
                        e.pop("route", None)
                        e.pop("used", None)
                        e["proven"] = False
                        if not any(r["attempt"] == attempts[i] for r in rejected):
                            rejected.append({"attempt": attempts[i], "why": why})
                        print("design %2d (%s) attempt %d: turned down: %s" % (i, d["theme"], attempts[i], why))
                        if attempts[i] + 1 < args.max_attempts:
                            e["attempt"] = attempts[i] + 1
                            still.append(i)
                save(PROVEN, entries)
                pending = still
            unproven = [i for i in range(gen.POOL_SIZE) if not entries[i].get("proven")]
            if unproven:
                sys.exit("prove_levels: no attempt of designs %s was won by every car" % unproven)
            # The real content, then every level as the checker runs it.
            subprocess.run([sys.executable, os.path.join(HERE, "make_levels.py")], check=True)
            order = levels_in_order()
            jobs = [(n, k) for n in range(gen.FIRST_LEVEL, gen.FIRST_LEVEL + gen.POOL_SIZE) for k in range(cars)]
            with ThreadPoolExecutor(args.jobs) as pool:
                outs = list(pool.map(lambda j: solve(args.binary, j[0], j[1]), jobs))
            failed = set()
            for (n, k), out in zip(jobs, outs):
                why = verdict(out)
                if why:
                    i = order[n]
                    print("level %d (design %d), car %d: %s" % (n, i, k, why))
                    failed.add(i)
            levels = list(range(gen.FIRST_LEVEL, gen.FIRST_LEVEL + gen.POOL_SIZE))
            # Slowed down: a level's cars all on one processor, several times slower, as in the
            # sanitizer build or on a busy machine. The searches end on budgets of poses, not on
            # the clock: a level that fails only here is one whose searches reach the safety net.
            cpus = sorted(os.sched_getaffinity(0))

            def slowed(job):
                slot, n = job
                with ThreadPoolExecutor(cars) as same_cpu:
                    return list(same_cpu.map(lambda k: solve(args.binary, n, k, cpu=cpus[slot % len(cpus)]), range(cars)))
            with ThreadPoolExecutor(args.jobs) as pool:
                slow = list(pool.map(slowed, enumerate(levels)))
            for n, outs in zip(levels, slow):
                for k, out in enumerate(outs):
                    why = verdict(out)
                    if why:
                        print("level %d (design %d), car %d, slowed down: %s" % (n, order[n], k, why))
                        failed.add(order[n])
            with ThreadPoolExecutor(args.jobs) as pool:
                drives = list(pool.map(lambda n: autopilot(args.binary, n, scratch), levels))
            for n, why in zip(levels, drives):
                if why:
                    print("level %d (design %d): %s" % (n, order[n], why))
                    failed.add(order[n])
            if not failed:
                print("prove_levels: every generated level won with three stars by every car")
                return
            for i in failed:
                entries[i]["proven"] = False
                entries[i].setdefault("rejected", []).append({"attempt": entries[i]["attempt"], "why": "failed in the career's order"})
                entries[i]["attempt"] += 1
            save(PROVEN, entries)
        sys.exit("prove_levels: levels still fail in the career's order")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def levels_in_order():
    """Career level number -> design index, from the written level files' comments."""
    out = {}
    for n in range(gen.FIRST_LEVEL, gen.FIRST_LEVEL + gen.POOL_SIZE):
        with open(os.path.join(ROOT, "content", "Prefabs", "Levels", "Level%02d.json" % n), encoding="utf-8") as f:
            comment = json.load(f)["objects"][0]["comment"]
        out[n] = int(comment.split("design ", 1)[1].split(",", 1)[0])
    return out


if __name__ == "__main__":
    main()
