#!/usr/bin/env python3
"""Rules of the level generator that need no game run (a ctest): the countdown it picks keeps
every car inside 25-60 % of it, the prove step turns down what cannot be a proof, and the
writer refuses a verdict of another layout."""

import json
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generate_levels as gen  # noqa: E402
import make_levels  # noqa: E402
import prove_levels  # noqa: E402


class Countdown(unittest.TestCase):
    def test_every_car_stays_inside_the_bounds(self):
        # (difficulty, seconds each car used): alike cars, a slow van, the widest spread the
        # prove step lets through, and times too short for a whole-second countdown to be loose.
        for difficulty, used in [(0.0, [13.4, 13.5, 13.2]), (1.0, [13.4, 13.5, 13.2]), (0.5, [9.8, 17.4, 12.4]),
                                 (1.0, [10.0, 20.9]), (0.0, [10.0, 20.9]), (0.3, [4.1, 4.3])]:
            with self.subTest(difficulty=difficulty, used=used):
                seconds, worst, best = gen.countdown_for(difficulty, used)
                self.assertEqual(worst, max(used) / seconds)
                self.assertGreaterEqual(best, gen.RATIO_LOW)
                self.assertLessEqual(worst, gen.RATIO_HIGH)

    def test_harder_levels_leave_less_spare_time(self):
        used = [20.0, 20.5]
        easy, hard = gen.countdown_for(0.0, used)[0], gen.countdown_for(1.0, used)[0]
        self.assertGreater(easy, hard)


def run(won=1, stars=3, touches=0, countdown=299.0, left=280.0, replans=0):
    res = dict(won=won, stars=stars, touches=touches, countdown=countdown, time_left=left)
    return res, (replans, [{"reverse": False, "speed": 2.6, "points": [[0, 0, 0], [0, 0, 5]]}]), ""


class Judge(unittest.TestCase):
    def test_only_clean_wins_with_a_first_plan_and_alike_times_are_proofs(self):
        cases = [
            ("proof", [run(), run(left=279.0)], None),
            ("a touch", [run(), run(stars=2, touches=1)], "car 1: won=1 stars=2 touches=1"),
            ("a loss", [run(), run(won=0, stars=0)], "car 1: won=0"),
            ("no result", [run(), (None, None, "solve: the car was not spawned\n")], "car 1: no result line"),
            ("car 0 strayed", [run(replans=1), run()], "car 0 re-planned"),
            ("times too far apart", [run(left=289.0), run(left=269.0)], "fit no countdown"),
        ]
        for name, runs, why in cases:
            with self.subTest(name):
                got, used, route = prove_levels.judge(runs)
                if why is None:
                    self.assertIsNone(got)
                    self.assertEqual(used, [19.0, 20.0])
                    self.assertEqual(route, runs[0][1][1])
                else:
                    self.assertIn(why, got)
                    self.assertIsNone(used)



class Designs(unittest.TestCase):
    def test_every_attempt_of_every_design_stays_on_its_plot(self):
        # design() refuses a layout that leaves its plot; every theme is drawn at every attempt.
        themes = set()
        for i in range(gen.POOL_SIZE):
            for attempt in range(12):
                themes.add(gen.design(i, attempt)["theme"])
        self.assertEqual(themes, set(gen.THEMES) | set(gen.OWN_THEME.values()))

    def test_a_moved_gate_or_ramp_is_another_layout(self):
        # A proof holds for one layout: the pieces beyond the props are part of its fingerprint.
        for theme, key in [("checkpoints", "chain"), ("ramp to a deck", "ramp")]:
            with self.subTest(theme):
                i = min(k for k, v in gen.OWN_THEME.items() if v == theme)
                d = gen.design(i, 0)
                self.assertEqual(d["theme"], theme)
                moved = dict(d)
                if key == "chain":
                    moved["chain"] = dict(d["chain"], gates=[(g[0] + 1.0,) + tuple(g[1:]) for g in d["chain"]["gates"]])
                else:
                    moved["ramp"] = dict(d["ramp"], top=d["ramp"]["top"] + 0.1)
                self.assertNotEqual(gen.digest(d), gen.digest(moved))


class Writer(unittest.TestCase):
    def test_a_verdict_of_another_layout_is_refused(self):
        d = gen.design(0, 0)
        entry = {"index": 0, "attempt": 0, "digest": gen.digest(d), "proven": True, "used": [10.0] * 6,
                 "route": d["route"]}
        doc = {"designs": [dict(entry, index=i, digest=gen.digest(gen.design(i, 0))) for i in range(gen.POOL_SIZE)]}
        doc["designs"][0]["digest"] = "0" * 16  # proven on a layout the generator no longer draws
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "proven.json")
            with open(path, "w") as f:
                json.dump(doc, f)
            with self.assertRaises(SystemExit) as stop:
                make_levels.proven_levels(make_levels.read_proven(path))
            self.assertIn("design 0 (attempt 0) is not the layout that was proven", str(stop.exception))
            doc["designs"][5]["proven"] = False
            with open(path, "w") as f:
                json.dump(doc, f)
            with self.assertRaises(SystemExit) as stop:
                make_levels.read_proven(path)
            self.assertIn("designs 5 have no proof", str(stop.exception))

    def test_the_same_design_is_drawn_every_time(self):
        self.assertEqual(gen.design(17, 2), gen.design(17, 2))
        self.assertNotEqual(gen.digest(gen.design(17, 2)), gen.digest(gen.design(17, 3)))


if __name__ == "__main__":
    unittest.main()
