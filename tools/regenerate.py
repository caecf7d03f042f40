#!/usr/bin/env python3
"""Runs every content generator.

    python3 tools/regenerate.py            writes into content/ (commit the result)
    python3 tools/regenerate.py --check    writes into an empty temporary folder and fails on
                                           any difference from the committed content

The check also fails on a committed file that no generator writes and that content/README.md
does not list as hand-made, and on a listed hand-made file that a generator does write.
"""
import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")

# Order matters only where one tool's output is another's input; none reads another's today.
GENERATORS = [
    "tools/game_art.py",
    "tools/cars/make_cars.py",
    "tools/drivers/make_drivers.py",
    "tools/level_kit.py",
    "tools/levels/make_levels.py",
    "tools/level/gen_level_extras.py",
    "tools/city/gen_city.py",
    "tools/traffic_content.py",
    "tools/settings/make_settings_panel.py",
    "tools/garage_scene.py",
]

# Generators that write outside content/: the tool and its repository folder. The check
# compares what they write with the committed files of the same names.
OTHER_GENERATORS = [
    ("tools/desktop/make_icon.py", "packaging"),
]

HAND_MADE_START = "<!-- hand-made files: start -->"
HAND_MADE_END = "<!-- hand-made files: end -->"


def hand_made():
    """The list in content/README.md between the two markers: one path (content-relative, in
    backticks) at the start of each item."""
    with open(os.path.join(CONTENT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    if HAND_MADE_START not in text or HAND_MADE_END not in text:
        sys.exit("content/README.md: no hand-made file list (%s ... %s)" % (HAND_MADE_START, HAND_MADE_END))
    block = text.split(HAND_MADE_START, 1)[1].split(HAND_MADE_END, 1)[0]
    paths = set()
    for line in block.splitlines():
        line = line.strip()
        if line.startswith("- `"):
            paths.add(line[3:].split("`", 1)[0])
    return paths


def files_under(folder):
    out = set()
    for dirpath, _, names in os.walk(folder):
        for n in names:
            out.add(os.path.relpath(os.path.join(dirpath, n), folder).replace(os.sep, "/"))
    return out


def run(tool, out):
    cmd = [sys.executable, os.path.join(ROOT, tool), "--out", out]
    r = subprocess.run(cmd, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit("%s failed (exit %d):\n%s" % (tool, r.returncode, r.stderr))


def run_all(out):
    for tool in GENERATORS:
        run(tool, out)


def check_others(problems):
    for tool, folder in OTHER_GENERATORS:
        with tempfile.TemporaryDirectory(prefix="qm-other-") as tmp:
            run(tool, tmp)
            for rel in sorted(files_under(tmp)):
                mine = os.path.join(ROOT, folder, rel)
                if not os.path.exists(mine):
                    problems.append("%s/%s: written by %s but not committed" % (folder, rel, tool))
                elif not filecmp.cmp(os.path.join(tmp, rel), mine, shallow=False):
                    problems.append("%s/%s: differs from what %s writes" % (folder, rel, tool))


def check():
    listed = hand_made()
    with tempfile.TemporaryDirectory(prefix="qm-content-") as tmp:
        run_all(tmp)
        generated = files_under(tmp)
        committed = files_under(CONTENT) - {"README.md"}
        problems = []
        for rel in sorted(generated):
            if rel in listed:
                problems.append("%s: listed as hand-made in content/README.md but a generator writes it" % rel)
            elif rel not in committed:
                problems.append("%s: written by a generator but not committed" % rel)
            elif not filecmp.cmp(os.path.join(tmp, rel), os.path.join(CONTENT, rel), shallow=False):
                problems.append("%s: differs from what its generator writes (rerun tools/regenerate.py)" % rel)
        for rel in sorted(committed - generated):
            if rel not in listed:
                problems.append("%s: no generator writes it and content/README.md does not list it as hand-made" % rel)
        for rel in sorted(listed - committed):
            problems.append("%s: listed as hand-made in content/README.md but missing" % rel)
    check_others(problems)
    for p in problems:
        print(p)
    print("%d generated files, %d hand-made, %d problems" % (len(generated), len(listed), len(problems)))
    return 1 if problems else 0


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--check", action="store_true")
    args = p.parse_args()
    if args.check:
        return check()
    run_all(CONTENT)
    for tool, folder in OTHER_GENERATORS:
        run(tool, os.path.join(ROOT, folder))
    return 0


if __name__ == "__main__":
    sys.exit(main())
