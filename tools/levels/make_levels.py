#!/usr/bin/env python3
"""The career's sixty levels and the parking area they stand in.

Regenerate (from the repository root):

    python3 tools/levels/make_levels.py            write everything below (prints the generated
                                                   levels' difficulty table)
    python3 tools/levels/make_levels.py --report   the table alone, nothing written
    python3 tools/levels/make_levels.py --check    each authored route's clearance to its level's pieces
    python3 tools/levels/prove_levels.py           (after changing generate_levels.py, the level kit,
                                                   the cars or the planner) runs the game's planner
                                                   on every generated design and rewrites the verdicts

Writes:
  content/Prefabs/Levels/Level01.json ... Level60.json   one prefab per level
  content/Prefabs/Levels/ParkingArea.json                ground, kerbs, lamp posts, buildings
  content/Prefabs/Levels/Props/*.json                    the area's small pieces and ground arrows
  content/Prefabs/Modes/Career.json                      the career group: LevelsSetup with the
                                                         sixty levels in order, and the area

Levels 1 to 12 are authored below. Each is described as data in its own frame (metres; x right,
z forward, the car starts near -z facing +z unless said otherwise) and placed on a plot of the
area. A level holds: its start marker (first child: the car's spawn pose), the level referee and
bay from the level kit (Prefabs/Level/), obstacles and decoration from the kit, ground arrows,
and the route the autopilot follows (AutopilotRoute: forward and reverse segments of points the
car's centre passes; the last point is where the car comes to rest in the bay). Level 11 leads
through a chain of checkpoint gates (Prefabs/Checkpoints) with an arrow over the next one; level
12 has a trailer to back onto, tow through gates and park in the kit's long bay. In both the bay
is the chain's last entry, so it only appears (and can only be won) once every gate is passed.

Levels 13 to 60 are the designs of generate_levels.py (seeded, by theme and difficulty), each at
the attempt that tools/levels/proven_levels.json records as won with three stars by the planner
with every car. That file gives each design's countdown (from the cars' times) and its route
(car 0's driven way); the levels go in order of their difficulty figure. Only the current level
is active, so the generated levels share the area's ten plots, each kept inside its plot.
Writing never runs the game; a design whose layout no longer matches its proof is refused
(run the prove step).

A designer changes an authored level here (positions, countdown, route) and reruns the command;
the generated files are committed with the tool.
"""

import functools
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_writer as cw  # noqa: E402
from game_facts import LEVEL_COUNT, level_reward  # noqa: E402
import generate_levels as gen  # noqa: E402  (beside this tool)


# ---------------------------------------------------------------------------------------------
# The level kit (owned by the level rules): prefab paths and the ids inside them that levels
# override. One place, so a renamed kit piece is one edit here.
KIT = {
    "referee": "Prefabs/Level/Referee",
    "bay": "Prefabs/Level/ParkingBay",
    "cone": "Prefabs/Level/Cone",
    "barrier": "Prefabs/Level/Barrier",
    "wall": "Prefabs/Level/Wall",
    "kerb": "Prefabs/Level/Kerb",
    "parked_car": "Prefabs/Level/ParkedCar",
    "bin": "Prefabs/Level/Bin",
    "box": "Prefabs/Level/Box",
    "pond": "Prefabs/Level/DeathZone",
    "arrow": "Prefabs/Level/GroundArrow",
    "long_bay": "Prefabs/Level/LongBay",
}
GATE = "Prefabs/Checkpoints/Checkpoint"
CHAIN_ARROW = "Prefabs/Checkpoints/Arrow"
# The level gates pulse between these heights (metres): never lower than the tallest car, and
# low enough that the arrow above them stays in the chase camera's view.
GATE_TALL, GATE_SHORT = 3.2, 2.0
TRAILER = "Prefabs/Trailer/Trailer"
HITCH = "Prefabs/Trailer/Hitch"
# Levels below give every piece's yaw with its long side along the piece's own z; these kit
# pieces are long along their x, so they turn by this much more.
KIT_YAW = {"barrier": 90.0, "wall": 90.0, "kerb": 90.0}

# Plots of the area: ten level plots in two rows either side of the boulevard (z = 0, which
# leaves the area at x = +-150 towards the city).
PLOT_W, PLOT_D = 48.0, 56.0
PLOTS = [(-100.0, -36.0), (-50.0, -36.0), (0.0, -36.0), (50.0, -36.0), (100.0, -36.0),
         (100.0, 36.0), (50.0, 36.0), (0.0, 36.0), (-50.0, 36.0), (-100.0, 36.0)]
# Two larger plots behind the north row of buildings (z from 92 to 150) for levels 11 and 12:
# centre and size (width along x, depth along z).
EXTRA_PLOTS = [((-70.0, 121.0), (66.0, 48.0)), ((40.0, 121.0), (60.0, 44.0))]
AREA = 150.0


def r(v, n=3):
    return round(float(v), n)


def vec(*xs):
    return [r(x) for x in xs]


# Level geometry is written to the millimetre.
obj = functools.partial(cw.obj, digits=3)
place = functools.partial(cw.place, digits=3)


def mat(name):
    return {"asset": "Prefabs/Levels/Materials/" + name}


def box_mesh(size, material, collider=True, center=None):
    comps = []
    if collider:
        f = {"size": vec(*size)}
        if center:
            f["center"] = vec(*center)
        comps.append({"type": "BoxCollider", "fields": f})
    comps.append({"type": "MeshFilter", "fields": {"primitive": "box", "shape": {"size": vec(*size)}}})
    comps.append({"type": "MeshRenderer", "fields": {"materials": [mat(material)]}})
    return comps


def write(rel, data):
    cw.write_json(rel, data)


# ---------------------------------------------------------------------------------------------
# Route geometry helpers (level frame). Headings are yaw degrees: 0 = +z, 90 = +x.

def heading(yaw):
    a = math.radians(yaw)
    return math.sin(a), math.cos(a)


def arc(start, yaw, radius, turn, step=1.0):
    """Points of a circular arc starting at `start` with heading `yaw`, turning `turn` degrees
    (positive: to the right), for a car driving forwards along it. Returns (points, end yaw)."""
    x, z = start
    sign = 1.0 if turn > 0 else -1.0
    # Centre to the right (+) or left (-) of the heading.
    hx, hz = heading(yaw + 90.0 * sign)
    cx, cz = x + hx * radius, z + hz * radius
    n = max(2, int(abs(math.radians(turn)) * radius / step))
    pts = []
    for i in range(1, n + 1):
        y = yaw + turn * i / n
        # Point on the circle: centre minus the right-hand direction of the current heading.
        px, pz = heading(y + 90.0 * sign)
        pts.append((cx - px * radius, cz - pz * radius))
    return pts, yaw + turn


def reverse_arc(start, yaw, radius, turn, step=1.0):
    """A car backing from `start` (facing `yaw`) with the steering turned so that its heading
    changes by `turn` degrees: the path of its centre, and its final facing."""
    pts, end = arc(start, yaw + 180.0, radius, turn, step)
    return pts, end - 180.0


def seg(points, reverse=False, speed=3.0, until_coupled=False):
    s = {"reverse": reverse, "points": [vec(x, 0, z) for x, z in points], "speed": speed}
    if until_coupled:
        s["untilCoupled"] = True
    return s


# ---------------------------------------------------------------------------------------------
# The ten levels. Each returns a dict:
#   title, start (x, z, yaw), bay (x, z, yaw, y=0), countdown (minutes, seconds) or None,
#   route [segments], props [kit placements as (kind, x, z, yaw[, extra])], arrows [(x, z, yaw)],
#   extra objects (own geometry such as a ramp or a garage).

def line_of(kind, a, b, spacing, yaw=None):
    """Kit pieces along a straight line from a to b, one every `spacing` metres."""
    (ax, az), (bx, bz) = a, b
    length = math.hypot(bx - ax, bz - az)
    n = max(1, int(round(length / spacing)))
    y = math.degrees(math.atan2(bx - ax, bz - az)) if yaw is None else yaw
    return [(kind, ax + (bx - ax) * i / n, az + (bz - az) * i / n, y) for i in range(n + 1)]


def level1():
    # Straight in: the bay ahead, cones showing the way, a wall behind the start.
    props = line_of("cone", (-3.2, -16), (-3.2, 4), 4) + line_of("cone", (3.2, -16), (3.2, 4), 4)
    props += [("wall", 0, 16.5, 90, 2.5), ("wall", 0, -31, 90, 2.0), ("bin", -7, 10, 0), ("box", 7, 10, 0),
              ("bin", 7.5, -8, 0), ("pond", -16, 0, 0)]
    return dict(title="Straight in", start=(0, -22, 0), bay=(0, 12, 0), countdown=None,
                route=[seg([(0, -22), (0, 12)], speed=4)],
                props=props, arrows=[(0, -14, 0), (0, -6, 0), (0, 2, 0)])


def level2():
    # Reverse in: the bay is behind the car.
    props = line_of("cone", (-3.2, -2), (-3.2, 12), 3.5) + line_of("cone", (3.2, -2), (3.2, 12), 3.5)
    props += [("wall", 0, -14.5, 90), ("bin", -7, -11, 0), ("box", 7, -11, 0), ("pond", -16, 2, 0)]
    return dict(title="Reverse in", start=(0, 12, 0), bay=(0, -8, 0), countdown=None,
                route=[seg([(0, 12), (0, -8)], reverse=True, speed=2.2)],
                props=props, arrows=[(0, 6, 180), (0, 0, 180)])


def level3():
    # A turn into a bay between parked cars.
    pts = [(-14, -20), (-14, 0)]
    a, y = arc((-14, 0), 0, 8, 90)
    pts += a + [(10, 8)]
    props = [("parked_car", 10, 8 + 3.6, 90), ("parked_car", 10, 8 - 3.6, 90), ("parked_car", 10, 8 - 7.2, 90)]
    props += line_of("kerb", (14, -2), (14, 18), 2, 0)
    props += line_of("cone", (-18.5, -20), (-18.5, 4), 4)
    return dict(title="Turn into a bay", start=(-14, -20, 0), bay=(10, 8, 90), countdown=None,
                route=[seg(pts, speed=3.5)],
                props=props, arrows=[(-14, -12, 0), (-14, -4, 0), (-6, 8, 90), (2, 8, 90)])


def level4():
    # Parallel parking between two cars at the kerb: pass the gap, then back into it.
    fwd = [(0, -20), (0, 7.9)]
    # Reverse S from (0, 7.9): the back swings right into the gap, then straightens.
    s1, yy = reverse_arc((0, 7.9), 0, 7, -47.9)
    s2, yy = reverse_arc(s1[-1], yy, 7, 47.9)
    rev = [(0, 7.9)] + s1 + s2 + [(s2[-1][0], s2[-1][1] - 1.6)]
    end = rev[-1]
    props = [("parked_car", 4.6, 8.5, 0), ("parked_car", 4.6, -13.5, 0), ("parked_car", 4.6, 16, 0)]
    props += line_of("kerb", (7.2, -22), (7.2, 22), 2, 0)
    props += [("bin", 9.2, -4, 0), ("box", 9.2, 2, 0), ("bin", 9.2, -10, 0)]
    return dict(title="Parallel parking", start=(0, -20, 0), bay=(r(end[0]), r(end[1]), 0), countdown=None,
                route=[seg(fwd, speed=3.5), seg(rev, reverse=True, speed=1.6)],
                props=props, arrows=[(0, -12, 0), (0, -2, 0), (2.3, 1.5, 150)])


def level5():
    # A narrow lane with a dog-leg, lined with barriers.
    centre = [(0, -22), (0, -4), (2.5, 10), (2.5, 22)]
    props = []
    half = 2.45
    # Lane walls: offset polylines of the centre line, barriers every 2.2 m.
    lane = [(0, -14), (0, -4), (2.5, 10), (2.5, 16)]
    for side in (-half, half):
        o = gen.offset_line(lane, side)
        for a, b in zip(o, o[1:]):
            props += line_of("barrier", a, b, 2.2)[:-1]
        props.append(("barrier", o[-1][0], o[-1][1], 0))
    props += [("wall", 2.5, 25.5, 90)]
    return dict(title="Narrow lane", start=(0, -22, 0), bay=(2.5, 20, 0), countdown=(0, 50),
                route=[seg(centre[:-1] + [(2.5, 20)], speed=2.5)],
                props=props, arrows=[(0, -18, 0), (2.5, 12, 0)])


def level6():
    # Against the clock: a long run and a turn into the bay.
    pts = [(-18, -22), (-18, 8)]
    a, y = arc((-18, 8), 0, 8, 90)
    pts += a + [(14, 16)]
    props = line_of("cone", (-22, -22), (-22, 14), 4) + line_of("cone", (-14, -18), (-14, 2), 4)
    props += [("parked_car", 14, 19.6, 90), ("parked_car", 14, 12.4, 90), ("barrier", 19.5, 16, 0)]
    return dict(title="Against the clock", start=(-18, -22, 0), bay=(14, 16, 90), countdown=(0, 30),
                route=[seg(pts, speed=5.5)],
                props=props, arrows=[(-18, -14, 0), (-18, -4, 0), (-4, 16, 90)])


def level7():
    # An S-bend between walls.
    pts = [(-10, -22), (-10, -8)]
    a, y = arc((-10, -8), 0, 10, 90)
    b, y = arc(a[-1], y, 10, -90)
    pts += a + b + [(10, 20)]
    props = []
    for side in (-2.9, 2.9):
        poly = [(-10 + side, -14), (-10 + side, -8)]
        for t in range(0, 91, 10):
            rr = 10 - side
            ang = math.radians(t)
            poly.append((0 - rr * math.cos(ang), -8 + rr * math.sin(ang)))
        for t in range(0, 91, 10):
            rr = 10 + side
            ang = math.radians(t)
            poly.append((0 + rr * math.sin(ang), 12 - rr * math.cos(ang)))
        poly.append((10 + side, 24))
        for p, q in zip(poly, poly[1:]):
            props += line_of("barrier", p, q, 2.2)[:-1]
    return dict(title="S-bend", start=(-10, -22, 0), bay=(10, 20, 0), countdown=(0, 50),
                route=[seg(pts, speed=3.2)],
                props=props, arrows=[(-10, -16, 0), (10, 14, 0)])


def level8():
    # Into a garage through its door.
    pts = [(-6, -22), (-6, -12)]
    a, y = arc((-6, -12), 0, 8, 51.3)
    b, y = arc(a[-1], y, 8, -51.3)
    pts += a + b + [(0, 12.6)]
    props = [("bin", -4.5, 6.5, 0), ("box", 4.5, 6.5, 0), ("cone", -2.6, 4, 0), ("cone", 2.6, 4, 0), ("pond", 14, -8, 0)]
    return dict(title="Garage entry", start=(-6, -22, 0), bay=(0, 12.6, 0), countdown=None,
                route=[seg(pts, speed=3.0)],
                props=props, arrows=[(-6, -17, 0), (0, 2, 0)], garage=(0, 8.5))


def level9():
    # Up a ramp onto a deck, then a turn into the bay up there.
    pts = [(0, -22), (0, 11)]
    a, y = arc((0, 11), 0, 7, 90)
    pts += a + [(11, 18)]
    return dict(title="Up the ramp", start=(0, -22, 0), bay=(11, 18, 90), countdown=(0, 45),
                route=[seg(pts, speed=3.0)],
                props=[("cone", -3, -10, 0), ("cone", 3, -10, 0)],
                arrows=[(0, -16, 0), (0, -9, 0), (3.5, 16, 60, 1.2)], ramp=dict(z0=-6, z1=6, top=1.2, deck=(-4.5, 16, 6, 24.5)))


def level10():
    # The final tight bay: back in between two parked cars.
    fwd = [(-18, 0), (11, 0)]
    a, y = reverse_arc((11, 0), 90, 7, 90)
    rev = [(11, 0)] + a + [(4, 12.6)]
    props = [("parked_car", 1.0, 12.6, 0), ("parked_car", 7.0, 12.6, 0), ("parked_car", -5.0, 12.6, 0),
             ("parked_car", 13.0, 12.6, 180), ("wall", 4, 17.5, 90), ("wall", 0, 17.5, 90), ("wall", 8, 17.5, 90)]
    props += line_of("cone", (-18, -5), (16, -5), 4, 0)
    return dict(title="The tight bay", start=(-18, 0, 90), bay=(4, 12.6, 180), countdown=(0, 50),
                route=[seg(fwd, speed=3.5), seg(rev, reverse=True, speed=1.6)],
                props=props, arrows=[(-10, 0, 90), (-2, 0, 90), (7.2, 3.2, 315)])


def shifted(spec, dx, dz):
    """The level moved by (dx, dz) in its own frame (so it sits centred on its plot)."""
    mv = lambda x, z: (x + dx, z + dz)
    out = dict(spec)
    sx, sz, syaw = spec["start"]
    out["start"] = mv(sx, sz) + (syaw,)
    bx, bz, byaw = spec["bay"]
    out["bay"] = mv(bx, bz) + (byaw,)
    out["route"] = [dict(sg, points=[vec(p[0] + dx, 0, p[2] + dz) for p in sg["points"]]) for sg in spec["route"]]
    out["props"] = [(p[0],) + mv(p[1], p[2]) + tuple(p[3:]) for p in spec["props"]]
    out["arrows"] = [mv(a[0], a[1]) + tuple(a[2:]) for a in spec["arrows"]]
    ch = dict(spec["chain"])
    ch["gates"] = [mv(x, z) + (y,) for x, z, y in ch["gates"]]
    if ch.get("marker"):
        ch["marker"] = mv(*ch["marker"])
    out["chain"] = ch
    if "trailer" in spec:
        tx, tz, tyaw = spec["trailer"]
        out["trailer"] = mv(tx, tz) + (tyaw,)
    return out


def level11():
    # Through five gates in order (only the next one shows, the arrow hovers over it), then
    # into the bay between two parked cars.
    pts = [(-22, -20), (-22, 4)]
    a, y = arc((-22, 4), 0, 8, 90)
    pts += a + [(0, 12)]
    a, y = arc((0, 12), y, 8, 90)
    pts += a + [(8, -8)]
    a, y = arc((8, -8), y, 8, -90)
    pts += a + [(24, -16)]
    a, y = arc((24, -16), y, 8, -90)
    pts += a + [(32, 14)]
    gates = [(-22, -8, 0), (-7, 12, 90), (8, -2, 0), (20, -16, 90), (32, 2, 0)]
    props = []
    for gx, gz, gy in gates:
        hx, hz = heading(gy + 90)
        props += [("cone", gx + hx * 3.6, gz + hz * 3.6, gy), ("cone", gx - hx * 3.6, gz - hz * 3.6, gy)]
    props += [("parked_car", 28.6, 14, 0), ("parked_car", 35.4, 14, 180), ("wall", 32, 18.5, 90, 2.0),
              ("bin", -14, -2, 0), ("box", 0, 0, 0), ("bin", 16, 4, 0), ("box", 14, -24, 0)]
    spec = dict(title="Checkpoints", start=(-22, -20, 0), bay=(32, 14, 0), countdown=(1, 30),
                route=[seg(pts, speed=5.0)], props=props, arrows=[(-22, -14, 0)],
                chain=dict(gates=gates))
    return shifted(spec, -5, 3)


def level12():
    # Back onto the trailer, tow it through three gates and park car and trailer in the long
    # bay. The trailer stands with its tongue towards +z; a camera zone round it shows the
    # car from above while backing and brings up the gates; coupling is the chain's first step.
    fwd = [(-14, -12), (-14, -1)]
    a, y = arc((-14, -1), 0, 7, 90)
    fwd += a + [(7, 6)]
    b, y = reverse_arc((7, 6), 90, 7, -90)
    # The straight back ends just past where the shortest car couples: every car couples on it.
    rev = [(7, 6)] + b + [(0, -9.7)]
    tow = [(0, -9.3), (0, 4)]
    c, y = arc((0, 4), 0, 10, 90)
    tow += c + [(22, 14)]
    c, y = arc((22, 14), y, 10, 90)
    tow += c + [(32, -14)]
    gates = [(0, -1, 0), (16, 14, 90), (32, 0, 0)]
    props = [("wall", 32, -19.5, 90, 2.0), ("cone", 28, -4, 0), ("cone", 36, -4, 0), ("cone", 28, -10, 0),
             ("cone", 36, -10, 0), ("parked_car", -14, 12, 90), ("bin", -20, -14, 0), ("box", 12, -12, 0)]
    spec = dict(title="Trailer", start=(-14, -12, 0), bay=(32, -14, 180), countdown=(2, 30),
                route=[seg(fwd, speed=3.0), seg(rev, reverse=True, speed=1.2, until_coupled=True),
                       seg(tow, speed=3.0)],
                props=props, arrows=[(-14, -6, 0)], long_bay=True,
                trailer=(0, -14, 0), chain=dict(gates=gates, marker=(0, -11.75)))
    return shifted(spec, -9, 0.5)


HINTS = ["Follow the arrows and park in the bay", "The bay is behind you: reverse into it",
         "Turn right into the free bay", "Pass the gap, then reverse into it along the kerb",
         "Keep to the middle of the narrow lane", "Beat the clock: park before the time runs out",
         "Steer through the S-bend", "Drive into the garage", "Up the ramp and park on the deck",
         "Back into the tight bay between the cars", "Drive through the gates in order, then park",
         "Back onto the trailer, tow it through the gates and park in the long bay"]

LEVELS = [level1, level2, level3, level4, level5, level6, level7, level8, level9, level10, level11, level12]


# ---------------------------------------------------------------------------------------------
# Materials and props of the area (ours; the level kit has its own).

MATERIALS = {
    "Asphalt": ("standard", (0.2, 0.21, 0.22), 0.15),
    "PlotAsphalt": ("standard", (0.27, 0.28, 0.29), 0.2),
    "Pavement": ("standard", (0.58, 0.57, 0.54), 0.1),
    "Grass": ("standard", (0.3, 0.5, 0.25), 0.05),
    "Line": ("unlit", (0.93, 0.93, 0.9), None),
    "ArrowPaint": ("unlit", (0.98, 0.82, 0.15), None),
    "Kerb": ("standard", (0.75, 0.74, 0.7), 0.1),
    "Pole": ("standard", (0.22, 0.24, 0.27), 0.5),
    "LampGlow": ("glow", (1.0, 0.93, 0.7), None),
    "Concrete": ("standard", (0.62, 0.61, 0.58), 0.1),
    "GarageWall": ("standard", (0.72, 0.6, 0.45), 0.1),
    "GarageRoof": ("standard", (0.35, 0.3, 0.28), 0.2),
    "Rail": ("standard", (0.85, 0.7, 0.1), 0.4),
    "Trunk": ("standard", (0.36, 0.25, 0.16), 0.05),
    "Leaves": ("standard", (0.2, 0.45, 0.2), 0.05),
    "Window": ("standard", (0.45, 0.6, 0.75), 0.8),
    "BuildingA": ("standard", (0.76, 0.56, 0.44), 0.1),
    "BuildingB": ("standard", (0.58, 0.64, 0.7), 0.1),
    "BuildingC": ("standard", (0.82, 0.78, 0.66), 0.1),
    "BuildingD": ("standard", (0.5, 0.45, 0.52), 0.1),
    "Roof": ("standard", (0.3, 0.3, 0.32), 0.1),
}


def write_materials():
    for name, (shader, rgb, gloss) in MATERIALS.items():
        m = {"shader": shader, "colors": {"_Color": [rgb[0], rgb[1], rgb[2], 1]}}
        if shader == "glow":
            m["colors"]["_EmissionColor"] = [rgb[0], rgb[1], rgb[2], 1]
        if gloss is not None:
            m["floats"] = {"_Glossiness": gloss}
        write("Prefabs/Levels/Materials/%s.json" % name, m)


def prop(name, root):
    write("Prefabs/Levels/Props/%s.json" % name, {"prefab": name, "objects": [root]})


def write_props():
    # Street lamp: pole and a glowing head (no light source: the sun lights the area).
    prop("LampPost", obj("lamp", name="LampPost", children=[
        obj("pole", name="Pole", pos=(0, 2.5, 0), comps=[
            {"type": "BoxCollider", "fields": {"size": [0.25, 5, 0.25]}},
            {"type": "MeshFilter", "fields": {"primitive": "cylinder", "shape": {"radius": 0.1, "height": 5, "segments": 10}}},
            {"type": "MeshRenderer", "fields": {"materials": [mat("Pole")]}}]),
        obj("arm", name="Arm", pos=(0, 4.95, 0.6), comps=box_mesh((0.12, 0.1, 1.2), "Pole", collider=False)),
        obj("head", name="Head", pos=(0, 4.85, 1.15), comps=box_mesh((0.45, 0.12, 0.3), "LampGlow", collider=False)),
    ]))
    # A tree of the area's planting strips.
    prop("Tree", obj("tree", name="Tree", children=[
        obj("trunk", name="Trunk", pos=(0, 1.2, 0), comps=[
            {"type": "BoxCollider", "fields": {"size": [0.35, 2.4, 0.35]}},
            {"type": "MeshFilter", "fields": {"primitive": "cylinder", "shape": {"radius": 0.16, "height": 2.4, "segments": 8}}},
            {"type": "MeshRenderer", "fields": {"materials": [mat("Trunk")]}}]),
        # Solid, though out of a car's reach, so the cameras pull in before it instead of
        # ending inside it with the car hidden; not a counted obstacle.
        obj("crown", name="Crown", pos=(0, 3.3, 0), comps=[
            {"type": "SphereCollider", "fields": {"radius": 1.5}},
            {"type": "MeshFilter", "fields": {"primitive": "sphere", "shape": {"radius": 1.5, "segments": 10}}},
            {"type": "MeshRenderer", "fields": {"materials": [mat("Leaves")]}}]),
    ]))
    # A building block: body, roof slab and a band of windows on the front (-z) face. Levels
    # and the area size it by overriding the body's scale.
    prop("Building", obj("building", name="Building", children=[
        obj("body", name="Body", pos=(0, 5, 0), scale=(10, 10, 10), comps=box_mesh((1, 1, 1), "BuildingA")),
        obj("windows", name="Windows", pos=(0, 5, -5.02), scale=(8, 6, 1), comps=box_mesh((1, 1, 0.02), "Window", collider=False)),
    ]))


def building(oid, x, z, w, d, h, material, yaw=0):
    return place(oid, "Prefabs/Levels/Props/Building", pos=(x, 0, z), yaw=yaw, overrides={
        "body": {"transform": {"position": vec(0, h / 2, 0), "scale": vec(w, h, d)},
                 "components": {"MeshRenderer": {"fields": {"materials": [mat(material)]}}}},
        "windows": {"transform": {"position": vec(0, h * 0.55, -d / 2 - 0.02), "scale": vec(w * 0.8, h * 0.6, 1)}},
    })


def ground_quad(oid, name, cx, cz, w, d, y, material, collider):
    comps = []
    if collider:
        hw, hd = w / 2, d / 2
        comps.append({"type": "MeshCollider", "fields": {
            "vertices": [vec(-hw, 0, -hd), vec(-hw, 0, hd), vec(hw, 0, hd), vec(hw, 0, -hd)],
            "triangles": [0, 1, 2, 0, 2, 3]}})
    comps += [{"type": "MeshFilter", "fields": {"primitive": "plane", "shape": {"size": vec(w, 0, d), "segments": max(1, int(max(w, d) / 20))}}},
              {"type": "MeshRenderer", "fields": {"materials": [mat(material)]}}]
    return obj(oid, name=name, pos=(cx, y, cz), comps=comps)


def write_area():
    """The parking area: one ground, the boulevard, ten plots with kerbs and lamps, buildings
    round the edge. The boulevard (z in [-7, 7]) leaves the area at x = +-150 to the city."""
    # The ground in strips that do not overlap (one layer of ground to draw everywhere):
    # verges, pavements, the two rows of plots and the boulevard between them.
    strips = [("verge0", -AREA, -71, "Grass"), ("pavement0", -71, -66, "Pavement"), ("lotSouth", -66, -7, "Asphalt"),
              ("boulevard", -7, 7, "PlotAsphalt"), ("lotNorth", 7, 66, "Asphalt"), ("pavement1", 66, 71, "Pavement"),
              ("verge1", 71, AREA, "Grass")]
    children = [ground_quad(sid, "Ground", 0, (z0 + z1) / 2, 2 * AREA, z1 - z0, 0, m, True) for sid, z0, z1, m in strips]
    for i in range(-14, 15):
        children.append(obj("dash%d" % (i + 14), name="CentreLine", pos=(i * 10, 0.009, 0),
                            comps=box_mesh((4, 0.01, 0.15), "Line", collider=False)))
    kerbs, lamps = [], []
    for n, (px, pz) in enumerate(PLOTS):
        # Painted edge of the plot.
        for side, (lx, lz, sx, sz) in enumerate([(0, -PLOT_D / 2, PLOT_W, 0.15), (0, PLOT_D / 2, PLOT_W, 0.15),
                                                 (-PLOT_W / 2, 0, 0.15, PLOT_D), (PLOT_W / 2, 0, 0.15, PLOT_D)]):
            children.append(obj("edge%d_%d" % (n, side), name="EdgeLine", pos=(px + lx, 0.01, pz + lz),
                                comps=box_mesh((sx, 0.01, sz), "Line", collider=False)))
        # Lamps at the corners, set back from the plot.
        for k, (cx, cz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
            lamps.append(place("lamp%d_%d" % (n, k), "Prefabs/Levels/Props/LampPost",
                               pos=(px + cx * (PLOT_W / 2 + 0.6), 0, pz + cz * (PLOT_D / 2 + 0.6)),
                               yaw=90 if cx < 0 else -90))
    # The two plots behind the north buildings: asphalt laid on the grass (drawn just above
    # it; the grass below carries the wheels), painted edges and lamps like the others.
    for n, ((px, pz), (w, d)) in enumerate(EXTRA_PLOTS):
        children.append(obj("extraLot%d" % n, name="PlotGround", pos=(px, 0.002, pz),
                            comps=box_mesh((w, 0.004, d), "PlotAsphalt", collider=False)))
        for side, (lx, lz, sx, sz) in enumerate([(0, -d / 2, w, 0.15), (0, d / 2, w, 0.15),
                                                 (-w / 2, 0, 0.15, d), (w / 2, 0, 0.15, d)]):
            children.append(obj("extraEdge%d_%d" % (n, side), name="EdgeLine", pos=(px + lx, 0.01, pz + lz),
                                comps=box_mesh((sx, 0.01, sz), "Line", collider=False)))
        for k, (cx, cz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
            lamps.append(place("extraLamp%d_%d" % (n, k), "Prefabs/Levels/Props/LampPost",
                               pos=(px + cx * (w / 2 + 0.6), 0, pz + cz * (d / 2 + 0.6)), yaw=90 if cx < 0 else -90))
    # Kerbs along the boulevard, with a gap in front of each plot's entrance.
    for zs in (-7.3, 7.3):
        for i in range(-15, 15):
            x = i * 10 + 5
            if any(abs(x - px) < 10 for px, _ in PLOTS):
                continue
            kerbs.append(obj("kerb%d_%d" % (i + 15, 0 if zs < 0 else 1), name="Kerb", pos=(x, 0.075, zs),
                             comps=box_mesh((10, 0.15, 0.3), "Kerb")))
    children += kerbs + lamps
    # Trees on the pavements between the plots and the buildings.
    for zs in (-68.5, 68.5):
        for i in range(-12, 13):
            children.append(place("tree%d_%d" % (i + 12, 0 if zs < 0 else 1), "Prefabs/Levels/Props/Tree", pos=(i * 11, 0, zs)))
    # Buildings round the edge; none on the boulevard.
    mats = ["BuildingA", "BuildingB", "BuildingC", "BuildingD"]
    b = 0
    for zs in (-1, 1):
        x = -140.0
        while x < 140:
            w = 14 + (b * 7) % 9
            h = 9 + (b * 13) % 22
            children.append(building("bldg%d" % b, x + w / 2, zs * 82, w, 18, h, mats[b % 4], yaw=0 if zs < 0 else 180))
            x += w + 3
            b += 1
    for xs in (-1, 1):
        for zs in (-1, 1):
            z = 14.0
            while z < 72:
                d = 12 + (b * 5) % 8
                h = 8 + (b * 11) % 18
                children.append(building("bldg%d" % b, xs * 140, zs * (z + d / 2), 16, d, h, mats[b % 4], yaw=-90 * xs))
                z += d + 3
                b += 1
    write("Prefabs/Levels/ParkingArea.json", {"prefab": "ParkingArea", "objects": [
        obj("area", name="ParkingArea", children=children)]})


# ---------------------------------------------------------------------------------------------
# Level prefabs.

def kit_piece(oid, kind, x, z, yaw, y=0.0, length=None):
    """A kit piece; `length` scales a wall along its long side."""
    o = place(oid, KIT[kind], pos=(x, y, z), yaw=(yaw + KIT_YAW.get(kind, 0.0)) % 360)
    if length:
        o["transform"]["scale"] = vec(length, 1, 1)
    return o


def ramp_objects(ramp):
    """A ramp up to a deck, with rails along the deck's edges: colliders as meshes (exact
    wheel contacts), boxes for the look."""
    z0, z1, top = ramp["z0"], ramp["z1"], ramp["top"]
    x0, x1, dz0, dz1 = ramp["deck"]
    hw = 4.5
    rl = math.hypot(z1 - z0, top)
    pitch = -math.degrees(math.atan2(top, z1 - z0))
    out = [obj("ramp", name="Ramp", comps=[{"type": "MeshCollider", "fields": {
        "vertices": [vec(-hw, 0, z0), vec(hw, 0, z0), vec(-hw, top, z1), vec(hw, top, z1)],
        "triangles": [0, 2, 3, 0, 3, 1]}}], children=[
        obj("rampFace", name="RampFace", pos=(0, top / 2 - 0.05, (z0 + z1) / 2), rot=(pitch, 0, 0),
            comps=box_mesh((2 * hw, 0.1, rl), "Concrete", collider=False))])]
    cx, cz = (x0 + x1) / 2, (dz0 + dz1) / 2
    w, d = x1 - x0, dz1 - dz0
    out.append(obj("deck", name="Deck", pos=(cx, top / 2, cz), comps=box_mesh((w, top, d), "Concrete")))
    # The west rail leaves room for the ramp's top; the south edge has rails beside the ramp.
    rails = [("railN", (cx, dz1 - 0.15), (w, 0.3)), ("railE", (x1 - 0.15, cz), (0.3, d)),
             ("railW", (x0 + 0.15, cz), (0.3, d)), ("railS", ((hw + x1) / 2, dz0 + 0.15), (x1 - hw, 0.3))]
    for rid, (px, pz), (sx, sz) in rails:
        out.append(obj(rid, name="Rail", pos=(px, top + 0.45, pz), comps=box_mesh((sx, 0.9, sz), "Rail")))
    # Ramp sides.
    for side, sx in (("L", -hw - 0.15), ("R", hw + 0.15)):
        out.append(obj("rampRail" + side, name="RampRail", pos=(sx, top / 2 + 0.45, (z0 + z1) / 2), rot=(pitch, 0, 0),
                       comps=box_mesh((0.3, 0.9, rl), "Rail")))
    return out


def garage_objects(door_z, inner=2.1):
    """A garage with its door facing -z at `door_z`: two side walls `inner` metres either side
    of its middle, a back wall, a roof."""
    depth, h = 8.5, 3.2
    back = door_z + depth
    out = []
    for side, sx in (("L", -inner - 0.15), ("R", inner + 0.15)):
        out.append(obj("garageWall" + side, name="GarageWall", pos=(sx, h / 2, door_z + depth / 2),
                       comps=box_mesh((0.3, h, depth), "GarageWall")))
    out.append(obj("garageBack", name="GarageWall", pos=(0, h / 2, back + 0.15), comps=box_mesh((2 * inner + 0.6, h, 0.3), "GarageWall")))
    out.append(obj("garageRoof", name="GarageRoof", pos=(0, h + 0.1, door_z + depth / 2), comps=box_mesh((2 * inner + 1.0, 0.2, depth + 0.6), "GarageRoof", collider=False)))
    out.append(obj("garageLintel", name="GarageWall", pos=(0, h - 0.3, door_z + 0.15), comps=box_mesh((2 * inner, 0.6, 0.3), "GarageWall", collider=False)))
    return out


def chain_objects(chain, bay_obj):
    """The level's checkpoint chain: an optional coupling marker (passed by coupling the
    trailer, not by driving through it), the gates in route order, and the bay last; the arrow
    hovers over whichever is next."""
    kids, order = [], []
    if chain.get("marker"):
        mx, mz = chain["marker"]
        kids.append(obj("couplingMarker", name="CouplingMarker", pos=(mx, 0.02, mz),
                        comment="Where the trailer's coupling is: the chain's first step is coupling it.",
                        comps=[{"type": "MeshFilter", "fields": {"primitive": "cylinder",
                                                                      "shape": {"radius": 0.7, "height": 0.02, "segments": 24}}},
                                    {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Coins/Materials/Gold"}]}}]))
        order.append("couplingMarker")
    for k, (gx, gz, gy) in enumerate(chain["gates"]):
        kids.append(place("gate%d" % k, GATE, pos=(gx, 0, gz), yaw=gy, name="Checkpoint%d" % k, overrides={
            "checkpoint": {"components": {"Checkpoint": {"fields": {"maxSize": GATE_TALL, "minSize": GATE_SHORT}}}}}))
        order.append("gate%d" % k)
    kids.append(bay_obj)
    order.append(bay_obj["id"])
    kids.append(place("chainArrow", CHAIN_ARROW, name="CheckpointArrow"))
    return obj("chain", name="CheckpointChain", comment="Only the next entry shows; the bay comes last.", comps=[
        {"type": "CheckpointManager", "fields": {"checkpoints": [{"ref": o} for o in order],
                                                 "arrow": {"ref": "chainArrow"}, "arrowHeight": GATE_TALL + 1.2}}],
        children=kids)


def trailer_objects(trailer):
    """The parked trailer, the camera zone round it (overhead view while backing on; entering
    it brings up the chain and removes the arrow over the trailer) and the hitch mount that
    gives the spawned car its tow hitch."""
    tx, tz, tyaw = trailer
    fx, fz = heading(tyaw)
    cx, cz = tx + fx * 4.0, tz + fz * 4.0  # the zone reaches from the trailer's middle well past its tongue
    return [
        place("trailer", TRAILER, pos=(tx, 0.1, tz), yaw=tyaw),
        place("helpArrow", CHAIN_ARROW, pos=(tx, 5.0, tz), name="TrailerArrow"),
        obj("trailerZone", name="TrailerZone", pos=(cx, 1.0, cz), rot=(0, tyaw, 0),
            comment="Camera 1 (the overhead camera) while the car is inside; shows the chain the first time.",
            comps=[{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [7, 2.5, 9]}},
                        {"type": "TrailerCamera", "fields": {"cameraIndex": 1, "helpArrow": {"ref": "helpArrow"},
                                                             "checkPoints": {"ref": "chain"}}}]),
        obj("hitchMount", name="HitchMount", comps=[{"type": "HitchMount", "fields": {"_hitch": {"asset": HITCH}}}]),
    ]


# How far (metres) the level's ground reaches past the farthest of its pieces, its start and
# its route: room to turn and to back up, but a car that drives off across the area is gone.
AREA_MARGIN = 6.0


def level_half_size(spec):
    """Half extents (x, z) of a level's ground around its root: the plot's, grown to hold every
    piece, the start, the bay, the route and the gates with AREA_MARGIN to spare."""
    xs, zs = [spec["start"][0], spec["bay"][0]], [spec["start"][1], spec["bay"][1]]
    for p in spec["props"] + spec["arrows"]:
        xs.append(p[1] if isinstance(p[0], str) else p[0])
        zs.append(p[2] if isinstance(p[0], str) else p[1])
    for s in spec["route"]:
        for x, _, z in s["points"]:
            xs.append(x)
            zs.append(z)
    for g in spec.get("chain", {}).get("gates", []):
        xs.append(g[0])
        zs.append(g[1])
    if "trailer" in spec:
        xs.append(spec["trailer"][0])
        zs.append(spec["trailer"][1])
    hx = max(PLOT_W / 2, max(abs(x) for x in xs) + AREA_MARGIN)
    hz = max(PLOT_D / 2, max(abs(z) for z in zs) + AREA_MARGIN)
    return r(hx, 1), r(hz, 1)


def write_level(index, spec, plot):
    n = index + 1
    if "hint" not in spec:
        spec["hint"] = HINTS[index]
    sx, sz, syaw = spec["start"]
    bay = spec["bay"]
    by = spec.get("bay_y", spec.get("ramp", {}).get("top", 0.0) if "ramp" in spec else 0.0)
    children = [obj("start", name="Start", pos=(sx, 0.02, sz), rot=(0, syaw, 0),
                    comment="The car's spawn pose (LevelsSetup takes the level's first child).")]
    children.append(obj("route", name="AutopilotRoute", comment="The built-in driver's way into the bay.",
                        comps=[{"type": "AutopilotRoute", "fields": {"segments": [
                            dict(s) for s in spec["route"]]}}]))
    m, sec = spec["countdown"] or (0, 0)
    children.append(place("referee", KIT["referee"], overrides={
        "referee": {"components": {"ParkingManager": {"fields": {
            "ParkRenderer": {"ref": "bay/marking"}, "timeLimit": spec["countdown"] is not None,
            "minutes": m, "seconds": sec,
            **{"CollisionScore%d" % t: level_reward(n, t) for t in range(4)}}}}},
        "levelTitle": {"components": {"Text": {"fields": {"text": "LEVEL %d" % n}}}},
        "levelHint": {"components": {"Text": {"fields": {"text": spec["hint"]}}}}}))
    # The bay's lines open towards where the car comes from. Backing in, the car's nose stays
    # at the open end, so the bay turns round and its end volumes swap roles.
    backing = spec.get("backing", spec["route"][-1]["reverse"])
    if backing:
        bay_obj = place("bay", KIT["bay"], pos=(bay[0], by, bay[1]), yaw=(bay[2] + 180) % 360, overrides={
            "front": {"components": {"TriggerFrontBack": {"fields": {"triggerType": "Back"}}}},
            "back": {"components": {"TriggerFrontBack": {"fields": {"triggerType": "Front"}}}}})
    else:
        bay_obj = kit_piece("bay", "long_bay" if spec.get("long_bay") else "bay", bay[0], bay[1], bay[2], y=by)
    if "chain" in spec:
        children.append(chain_objects(spec["chain"], bay_obj))
    else:
        children.append(bay_obj)
    if "trailer" in spec:
        children += trailer_objects(spec["trailer"])
    for k, p in enumerate(spec["props"]):
        kind, x, z, yaw = p[:4]
        children.append(kit_piece("%s%d" % (kind, k), kind, x, z, yaw, y=p[5] if len(p) > 5 else 0.0,
                                  length=p[4] if len(p) > 4 else None))
    for k, a in enumerate(spec["arrows"]):  # (x, z, yaw[, height above the ground])
        children.append(kit_piece("arrow%d" % k, "arrow", a[0], a[1], a[2], y=a[3] if len(a) > 3 else 0.0))
    if "ramp" in spec:
        children += ramp_objects(spec["ramp"])
    if "garage" in spec:
        children += garage_objects(spec["garage"][1])
    if "garage_at" in spec:
        gx, gz, gyaw, inner = spec["garage_at"]
        children.append(obj("garage", name="Garage", pos=(gx, 0, gz), rot=(0, gyaw, 0),
                            comment="Its door at this object's origin, facing its -z.",
                            children=garage_objects(0.0, inner)))
    half_x, half_z = level_half_size(spec)
    area = {"type": "LevelArea", "fields": {
        "halfSize": [half_x, half_z], "onLeave": spec.get("leave", "Lose" if spec["countdown"] else "Reset"),
        "_notice": {"ref": "referee/levelHint"}}}
    root = obj("level", name="Level%d" % n, pos=(plot[0], 0, plot[1]),
               comment=spec.get("comment", "%s." % spec["title"]), children=children, comps=[area])
    write("Prefabs/Levels/Level%02d.json" % n, {"prefab": "Level%02d" % n, "objects": [root]})


def write_career():
    n = LEVEL_COUNT
    levels = [place("level%d" % (i + 1), "Prefabs/Levels/Level%02d" % (i + 1), active=False) for i in range(n)]
    group = obj("career", name="CareerGroup", comment="The %d career levels "
                "(LevelsSetup's children, in order) and the parking area they stand in." % n,
                # The demo (content/scripts/demo.script) plays the authored levels: its summary
                # follows the last of them.
                comps=[{"type": "Autopilot"}, {"type": "DemoReport", "fields": {"_lastLevel": len(LEVELS) - 1}}],
                children=[obj("levels", name="Levels", comps=[{"type": "LevelsSetup", "fields": {"_maxLevels": n}}],
                              children=levels),
                          place("area", "Prefabs/Levels/ParkingArea")])
    write("Prefabs/Modes/Career.json", {"prefab": "Career", "objects": [group]})


# Footprints (half width along local x, half length along local z) of the kit pieces, for the
# clearance check below; the largest car template is about 2.0 m by 5.3 m.
FOOTPRINT = {"cone": (0.21, 0.21), "barrier": (0.3, 1.0), "wall": (0.15, 2.0), "kerb": (0.15, 1.0),
             "parked_car": (0.9, 2.1), "bin": (0.3, 0.3), "box": (0.35, 0.35), "pond": (5.0, 5.0)}
CAR_HALF = (1.0, 2.65)


def corners(x, z, yaw, hw, hl):
    sx, cz = heading(yaw)
    rx, rz = cz, -sx
    return [(x + rx * a * hw + sx * b * hl, z + rz * a * hw + cz * b * hl) for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1))]


def gap(p, q):
    """Distance between two convex polygons (0 when they overlap), by separating axes."""
    def axes(poly):
        for i in range(len(poly)):
            (x0, z0), (x1, z1) = poly[i], poly[(i + 1) % len(poly)]
            l = math.hypot(x1 - x0, z1 - z0)
            yield (-(z1 - z0) / l, (x1 - x0) / l)
    best = 0.0
    for ax, az in list(axes(p)) + list(axes(q)):
        pa = [x * ax + z * az for x, z in p]
        qa = [x * ax + z * az for x, z in q]
        best = max(best, min(qa) - max(pa), min(pa) - max(qa))
    return best


def check(index, spec):
    """The smallest gap between the largest car, swept along the route, and the level's pieces."""
    pieces = []
    for p in spec["props"]:
        kind, x, z, yaw = p[:4]
        hw, hl = FOOTPRINT[kind]
        pieces.append(corners(x, z, yaw, hw, hl * (p[4] if len(p) > 4 else 1)))
    worst = (1e9, None)
    for si, sg in enumerate(spec["route"]):
        pts = [(p[0], p[2]) for p in sg["points"]]
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            yaw = math.degrees(math.atan2(bx - ax, bz - az)) + (180 if sg["reverse"] else 0)
            steps = max(1, int(math.hypot(bx - ax, bz - az) / 0.25))
            for k in range(steps + 1):
                x, z = ax + (bx - ax) * k / steps, az + (bz - az) * k / steps
                car = corners(x, z, yaw, *CAR_HALF)
                for pi, piece in enumerate(pieces):
                    g = gap(car, piece)
                    if g < worst[0]:
                        worst = (g, (si, round(x, 1), round(z, 1), spec["props"][pi][0], pi))
    return worst


# ---------------------------------------------------------------------------------------------
# The generated levels (13 on): designs from generate_levels.py, each at the attempt the prove
# step found won by the planner with every car, with that proof's times and car 0's way.

PROVEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "proven_levels.json")


def read_proven(path=PROVEN):
    if not os.path.exists(path):
        sys.exit("make_levels: %s is missing: run python3 tools/levels/prove_levels.py" % path)
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    by_index = {e["index"]: e for e in doc["designs"]}
    missing = [i for i in range(gen.POOL_SIZE) if not by_index.get(i, {}).get("proven")]
    if missing:
        sys.exit("make_levels: designs %s have no proof in %s: run python3 tools/levels/prove_levels.py"
                 % (", ".join(map(str, missing)), path))
    return by_index


def proven_levels(proven):
    """The generated levels in career order (by their difficulty figure), each a spec ready to
    write, with its report fields."""
    out = []
    for i in range(gen.POOL_SIZE):
        e = proven[i]
        d = gen.design(i, e["attempt"])
        if gen.digest(d) != e["digest"]:
            sys.exit("make_levels: design %d (attempt %d) is not the layout that was proven (%s, proven %s): "
                     "run python3 tools/levels/prove_levels.py" % (i, e["attempt"], gen.digest(d), e["digest"]))
        seconds, worst, best = gen.countdown_for(d["difficulty"], e["used"])
        d["countdown"] = (seconds // 60, seconds % 60)
        d["route"] = e["route"]
        d["ratios"] = (worst, best)
        d["figure"] = gen.figure(d, worst)
        d["index"] = i
        out.append(d)
    out.sort(key=lambda d: (d["figure"], d["index"]))
    for n, d in enumerate(out, gen.FIRST_LEVEL):
        d["comment"] = "%s (generated: design %d, attempt %d; difficulty figure %.2f)." % (
            d["title"], d["index"], d["attempt"], d["figure"])
    return out


def report(levels):
    lines = ["level  design  theme           gap m  clear m  countdown  used (slowest-fastest)  figure"]
    for n, d in enumerate(levels, gen.FIRST_LEVEL):
        m, sec = d["countdown"]
        lines.append("%5d  %6d  %-14s  %5.2f  %7.2f  %6d:%02d  %6.0f %% - %3.0f %%          %6.2f" % (
            n, d["index"], d["theme"], d["gap"], d["clearance"], m, sec, 100 * d["ratios"][0], 100 * d["ratios"][1],
            d["figure"]))
    return "\n".join(lines)


def candidate_levels(attempts):
    """The designs at the attempts given ({index: attempt}) with a long countdown and a
    placeholder route, in pool order: the levels the prove step runs the planner on."""
    out = []
    for i in range(gen.POOL_SIZE):
        d = gen.design(i, attempts.get(i, 0))
        d["comment"] = "%s (candidate: design %d, attempt %d)." % (d["title"], i, d["attempt"])
        out.append(d)
    return out


def main(argv=None):
    p = cw.parser()
    p.add_argument("--check", action="store_true", help="print each level's smallest clearance and write nothing")
    p.add_argument("--report", action="store_true", help="print the generated levels' difficulty figures and write nothing")
    p.add_argument("--candidates", metavar="FILE", help="(the prove step) write the designs at the attempts in FILE "
                   "({index: attempt}, JSON) as levels 13 on, unproven")
    args = cw.setup_with(p, __file__, argv)
    if len(LEVELS) + gen.POOL_SIZE != LEVEL_COUNT:
        sys.exit("make_levels: %d authored and %d generated levels, but game_facts.LEVEL_COUNT is %d"
                 % (len(LEVELS), gen.POOL_SIZE, LEVEL_COUNT))
    if args.check:
        for i, make in enumerate(LEVELS):
            g, where = check(i, make())
            print("level %2d: smallest gap %.2f m %s" % (i + 1, g, where))
        return
    if args.candidates:
        with open(args.candidates, encoding="utf-8") as f:
            generated = candidate_levels({int(k): v for k, v in json.load(f).items()})
    else:
        generated = proven_levels(read_proven())
    if args.report:
        print(report(generated))
        return
    write_materials()
    write_props()
    write_area()
    plots = PLOTS + [c for c, _ in EXTRA_PLOTS]
    for i, make in enumerate(LEVELS):
        write_level(i, make(), plots[i])
    for n, d in enumerate(generated, len(LEVELS)):
        write_level(n, d, PLOTS[d["plot"]])
    write_career()
    if not args.candidates:
        print(report(generated))


if __name__ == "__main__":
    main()
