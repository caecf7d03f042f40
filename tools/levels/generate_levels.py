"""Designs of the generated career levels: pure and seeded, no file written, no game run.

`design(index, attempt)` lays out one level from the level kit's pieces by its theme and its
difficulty; the same index and attempt always give the same level. The pool holds POOL_SIZE
designs; design i has theme THEMES[i % len(THEMES)], difficulty i / (POOL_SIZE - 1) and stands
on plot i % 10 of the parking area. A design that the planner cannot win with every car is
laid out again with the next attempt (another draw, a little easier; after six attempts, the
next theme of the list); prove_levels.py finds the first attempt that wins and make_levels.py
writes it.

Every design is in its level's own frame (metres; x right, z forward), kept inside the plot
(x within +-PLOT_X, z within +-PLOT_Z) so nothing reaches the area's lamps or the boulevard.
Besides the fields of an authored level (see make_levels.py) a design carries:
  theme, difficulty         what it was drawn as
  gap                       free room (m) between the largest car parked in the bay and its
                            neighbours (parked cars, walls)
  clearance                 free room (m) each side of the largest car in the narrowest part of
                            the way (an aisle, a lane, a door, an opening)
  backing                   the car ends facing out of the bay (it must reverse in)
  garage_at                 (x, z, yaw, inner half width) of a garage whose bay is inside
  ramp, chain               as in an authored level (make_levels.py): a ramp up to a deck (the
                            bay on it), checkpoint gates before the bay
A prop is (kind, x, z, yaw[, length scale or None[, height of its base]]).

The route is a placeholder (straight from the start to the bay): the proven levels drive the
planner's way, stored by the prove step.
"""

import hashlib
import json
import math
import random

POOL_SIZE = 48
FIRST_LEVEL = 13
THEMES = ["straight bays", "angled bays", "reverse bay", "parallel slot", "garage", "narrow lane", "gates"]
# Designs drawn in a theme of their own instead of THEMES[i % len(THEMES)]: the pieces a level
# needs beyond the kit's props (a ramp and its deck, checkpoint gates), spread over the
# difficulties in place of some of the plain bay rows and walls.
OWN_THEME = {7: "ramp to a deck", 22: "ramp to a deck", 41: "ramp to a deck", 14: "checkpoints"}
PLOT_X, PLOT_Z = 21.5, 25.5
# No piece's centre beyond these (the plot is 48 x 56 m; the area's lamps stand 0.6 m outside
# its corners and the boulevard's kerbs 0.7 m past its near edge).
PLOT_EDGE_X, PLOT_EDGE_Z = 23.0, 27.0
PLOT_COUNT = 10
# The largest car template (half width, half length) with the planner's margin: what a layout
# must leave room for.
CAR_W, CAR_L = 2.0, 5.3
PARKED_W, PARKED_L = 1.8, 4.2
BAY_W, BAY_L = 2.7, 5.5
# How much of the way a theme's manoeuvre adds to the difficulty figure: backing and parallel
# slots are harder to judge than driving forwards into an open bay.
THEME_WEIGHT = {"straight bays": 0.0, "angled bays": 0.2, "reverse bay": 0.8, "parallel slot": 1.0,
                "garage": 0.6, "narrow lane": 0.5, "gates": 0.4, "ramp to a deck": 0.5, "checkpoints": 0.6}
HINTS = {
    "straight bays": "Turn into the free bay between the parked cars",
    "angled bays": "Swing into the free angled bay",
    "reverse bay": "The free bay is behind you: reverse into it",
    "parallel slot": "Park in the gap between the cars along the kerb",
    "garage": "Drive into the garage without touching its walls",
    "narrow lane": "Keep to the middle of the narrow lane",
    "gates": "Weave through the gaps in the walls and park",
    "ramp to a deck": "Up the ramp and park on the deck",
    "checkpoints": "Drive through the gates in order, then park",
}


def heading(yaw):
    a = math.radians(yaw)
    return math.sin(a), math.cos(a)


def lerp(a, b, t):
    return a + (b - a) * t


def r3(v):
    return round(float(v), 3)


def line_of(kind, a, b, spacing, yaw=None):
    (ax, az), (bx, bz) = a, b
    length = math.hypot(bx - ax, bz - az)
    n = max(1, int(round(length / spacing)))
    y = math.degrees(math.atan2(bx - ax, bz - az)) if yaw is None else yaw
    return [(kind, ax + (bx - ax) * i / n, az + (bz - az) * i / n, y) for i in range(n + 1)]


def wall_run(x0, x1, z, prefix_len=4.0):
    """Walls (kit pieces 4 m long, scaled to fit) along x from x0 to x1 at z."""
    out = []
    length = x1 - x0
    if length < 0.5:
        return out
    n = max(1, int(math.ceil(length / prefix_len)))
    piece = length / n
    for i in range(n):
        out.append(("wall", x0 + piece * (i + 0.5), z, 90, r3(piece / 4.0)))
    return out


def straight_placeholder(start, bay, backing):
    return [{"reverse": backing, "points": [[r3(start[0]), 0.0, r3(start[1])], [r3(bay[0]), 0.0, r3(bay[1])]], "speed": 2.6}]


# ---------------------------------------------------------------------------------------------
# Themes. Each takes the draw (random.Random) and the difficulty t in [0, 1] and returns a
# design without the common fields.

def bay_row(rng, t, angle, backing):
    """A row of bays across the plot's far side, every one but the free one taken by a parked
    car; the car starts facing the row, set off to one side of the free bay."""
    gap = lerp(1.4, 0.55, t) + rng.uniform(-0.05, 0.05)
    pitch = (BAY_W / 2 + gap + PARKED_W / 2) / math.cos(math.radians(angle))
    row_z = rng.uniform(12.0, 15.0)
    free_x = rng.uniform(-5.0, 5.0)
    yaw = angle
    props = []
    for k in range(-4, 5):
        px = free_x + k * pitch
        if k == 0 or abs(px) > PLOT_X - 1.5:
            continue
        props.append(("parked_car", px, row_z, yaw if rng.random() < 0.7 else (yaw + 180) % 360))
    props += wall_run(-PLOT_X + 1, PLOT_X - 1, row_z + BAY_L / 2 + 2.8)
    # The aisle: from the start to the row's open ends, bins and boxes (no penalty) at its sides.
    for x in (-PLOT_X + 1.0, PLOT_X - 1.0):
        props += [("bin", x, -14.0, 0), ("box", x, -4.0, 0), ("bin", x, 6.0, 0)]
    side = rng.choice([-1, 1])
    start_x = max(-PLOT_X + 4, min(PLOT_X - 4, free_x + side * lerp(1.0, 8.0, t) * rng.uniform(0.7, 1.0)))
    start = (start_x, -20.0, 0.0)
    aisle = row_z - BAY_L / 2 - start[1]
    clearance = (aisle - 2 * CAR_L) / 2
    bay = (free_x, row_z, 180.0 if backing else yaw)
    arrows = [(r3(start_x), -15.0, 0.0), (r3(free_x), r3(row_z - 9.0), 0.0)]
    return dict(start=start, bay=bay, props=props, arrows=arrows, gap=gap, clearance=clearance, backing=backing)


def straight_bays(rng, t):
    d = bay_row(rng, t, 0.0, False)
    d["title"] = "Bay row"
    return d


def angled_bays(rng, t):
    d = bay_row(rng, t, rng.choice([-1, 1]) * lerp(20.0, 35.0, t), False)
    d["title"] = "Angled bays"
    return d


def reverse_bay(rng, t):
    """The free bay of a row behind the car: back into it between its neighbours, from a
    start set off to one side of it."""
    gap = lerp(1.5, 0.6, t) + rng.uniform(-0.05, 0.05)
    pitch = BAY_W / 2 + gap + PARKED_W / 2
    row_z = rng.uniform(-16.0, -13.0)
    free_x = rng.uniform(-5.0, 5.0)
    props = []
    for k in range(-4, 5):
        px = free_x + k * pitch
        if k == 0 or abs(px) > PLOT_X - 1.5:
            continue
        props.append(("parked_car", px, row_z, 0.0 if rng.random() < 0.7 else 180.0))
    props += wall_run(-PLOT_X + 1, PLOT_X - 1, row_z - BAY_L / 2 - 2.6)
    run = lerp(20.0, 16.0, t)  # from the bay to the start, metres along z
    side = rng.choice([-1, 1])
    start_x = max(-PLOT_X + 4, min(PLOT_X - 4, free_x + side * lerp(0.0, 3.0, t)))
    start = (r3(start_x), r3(row_z + run), 0.0)
    for x in (-PLOT_X + 1.0, PLOT_X - 1.0):
        props += [("bin", x, r3(row_z + 8.0), 0), ("box", x, r3(row_z + 14.0), 0)]
    # One arrow ahead of the car, pointing back: the way is behind it.
    arrows = [(r3(start_x), r3(start[1] + 4.5), 180.0), (r3(start_x), r3(start[1] - 6.0), 180.0),
              (r3(free_x), r3(row_z + 7.0), 180.0)]
    return dict(title="Reverse into the row", start=start, bay=(free_x, row_z, 0.0), props=props, arrows=arrows,
                gap=gap, clearance=(run - BAY_L / 2 - CAR_L) / 2, backing=True)


def parallel_slot(rng, t):
    """Cars parked nose to tail along a kerb; the free slot between two of them."""
    slack = lerp(5.0, 2.6, t) + rng.uniform(-0.1, 0.1)  # free length (m) of the slot ahead and behind the bay
    kerb_z = rng.uniform(10.0, 14.0)
    lane_z = kerb_z - 1.5
    slot_x = rng.uniform(-2.0, 8.0)
    half = BAY_L / 2 + slack
    props = []
    x = slot_x - half - PARKED_L / 2
    while x > -PLOT_X + 3:
        props.append(("parked_car", x, lane_z, 90.0))
        x -= PARKED_L + rng.uniform(1.0, 2.0)
    x = slot_x + half + PARKED_L / 2
    while x < PLOT_X - 3:
        props.append(("parked_car", x, lane_z, 90.0))
        x += PARKED_L + rng.uniform(1.0, 2.0)
    props += line_of("kerb", (-PLOT_X + 1, kerb_z + 0.4), (PLOT_X - 1, kerb_z + 0.4), 2.0, 90)
    props += [("bin", slot_x - 3.0, kerb_z + 1.6, 0), ("box", slot_x + 3.5, kerb_z + 1.6, 0)]
    width = lerp(9.0, 6.5, t)  # the road beside the parked row
    props += [("bin", PLOT_X - 1.0, lane_z - 6.0, 0), ("box", PLOT_X - 1.0, lane_z - 10.0, 0)]
    start = (-17.0, r3(lane_z - PARKED_W / 2 - width / 2), 90.0)
    arrows = [(-11.0, start[1], 90.0), (-4.0, start[1], 90.0)]
    return dict(title="Parallel slot", start=start, bay=(slot_x, lane_z, 90.0), props=props, arrows=arrows,
                gap=slack, clearance=(width - CAR_W) / 2, backing=False)


def garage(rng, t):
    """A garage at the plot's far end, its door towards the start, set off to one side."""
    inner = lerp(1.85, 1.42, t) + rng.uniform(-0.02, 0.02)
    side = rng.choice([-1, 1])
    gx = side * rng.uniform(2.0, lerp(6.0, 11.0, t))
    door_z = rng.uniform(9.0, 12.0)
    yaw = rng.choice([0.0, side * -15.0])
    fx, fz = heading(yaw)
    bx, bz = gx + fx * 4.1, door_z + fz * 4.1
    start_x = -side * rng.uniform(0.0, 6.0)
    start = (r3(start_x), -20.0, 0.0)
    # Cones and bins either side of the door's approach.
    rx, rz = fz, -fx
    props = []
    for s in (-1, 1):
        ox, oz = gx + rx * s * (inner + 2.0), door_z + rz * s * (inner + 2.0)
        props.append(("bin" if s < 0 else "box", ox - fx * 1.0, oz - fz * 1.0, 0))
        props.append(("cone", ox + rx * s * 1.2, oz + rz * s * 1.2, yaw))
    arrows = [(start[0], -15.0, 0.0), (r3(gx - fx * 7.0), r3(door_z - fz * 7.0), yaw)]
    return dict(title="Garage", start=start, bay=(bx, bz, yaw), props=props, arrows=arrows,
                garage_at=(gx, door_z, yaw, inner), gap=inner - CAR_W / 2, clearance=inner - CAR_W / 2, backing=False)


def offset_line(poly, d):
    out = []
    for i, (x, z) in enumerate(poly):
        if i == 0:
            dx, dz = poly[1][0] - x, poly[1][1] - z
        elif i == len(poly) - 1:
            dx, dz = x - poly[i - 1][0], z - poly[i - 1][1]
        else:
            dx, dz = poly[i + 1][0] - poly[i - 1][0], poly[i + 1][1] - poly[i - 1][1]
        length = math.hypot(dx, dz)
        out.append((x + dz / length * d, z - dx / length * d))
    return out


def narrow_lane(rng, t):
    """A lane of barriers with one or two dog-legs from the start to the bay at its end."""
    half = lerp(2.9, 2.2, t) + rng.uniform(-0.03, 0.03)
    x0 = rng.uniform(-8.0, 0.0)
    legs = 1 if t < 0.5 else 2
    shift = rng.choice([-1, 1]) * lerp(1.5, 3.0, t)
    lane = [(x0, -16.0), (x0, -8.0)]
    if legs == 1:
        lane += [(x0 + shift, 4.0), (x0 + shift, 13.0)]
    else:
        lane += [(x0 + shift, 0.0), (x0 + shift, 4.0), (x0, 12.0), (x0, 13.0)]
    props = []
    for side in (-half, half):
        o = offset_line(lane, side)
        for a, b in zip(o, o[1:]):
            props += line_of("barrier", a, b, 2.2)[:-1]
        props.append(("barrier", o[-1][0], o[-1][1], 0))
    end_x = lane[-1][0]
    bay = (end_x, 19.0, 0.0)
    props += wall_run(end_x - 4.0, end_x + 4.0, 24.0)
    beside = lerp(4.4, 3.4, t)  # the parked cars either side of the bay, centre to centre
    props += [("parked_car", end_x - beside, 19.0, 0.0), ("parked_car", end_x + beside, 19.0, 180.0)]
    start = (r3(x0), -22.0, 0.0)
    arrows = [(r3(x0), -18.0, 0.0), (r3(end_x), 14.5, 0.0)]
    return dict(title="Narrow lane", start=start, bay=bay, props=props, arrows=arrows,
                gap=beside - PARKED_W / 2 - CAR_W / 2, clearance=half - 0.3 - CAR_W / 2, backing=False)


def gates(rng, t):
    """Walls across the plot, each with one opening, the openings on alternate sides; the bay
    beyond the last between two parked cars."""
    width = lerp(6.2, 4.4, t) + rng.uniform(-0.05, 0.05)
    count = 2 if t < 0.6 else 3
    first = rng.choice([-1, 1])
    off = lerp(1.5, 4.0, t)
    zs = [-11.0, 5.0] if count == 2 else [-14.0, -3.0, 8.0]
    props, arrows = [], []
    for k, z in enumerate(zs):
        cx = first * off * (1 if k % 2 == 0 else -1)
        # From the plot's edge, so the only way on is through the opening.
        props += wall_run(-PLOT_X - 2.0, cx - width / 2, z)
        props += wall_run(cx + width / 2, PLOT_X + 2.0, z)
        arrows.append((r3(cx), r3(z - 3.0), 0.0))
    bay_x = rng.uniform(-4.0, 4.0)
    bay_z = 17.0
    gap = lerp(1.2, 0.5, t)
    pitch = BAY_W / 2 + gap + PARKED_W / 2
    props += [("parked_car", bay_x - pitch, bay_z, 0.0), ("parked_car", bay_x + pitch, bay_z, 180.0)]
    props += wall_run(bay_x - 6.0, bay_x + 6.0, bay_z + 5.0)
    start = (0.0, -22.0, 0.0)
    return dict(title="Gates in the walls", start=start, bay=(bay_x, bay_z, 0.0), props=props, arrows=arrows,
                gap=gap, clearance=width / 2 - CAR_W / 2, backing=False)


def ramp_to_deck(rng, t):
    """A ramp up to a deck along the plot's far side, the bay on the deck: across it, or at
    its far end, between parked cars on the harder draws."""
    top = lerp(1.0, 1.4, t) + rng.uniform(-0.05, 0.05)
    z0 = rng.uniform(-9.0, -7.0)
    z1 = z0 + lerp(13.0, 10.5, t)
    x1 = rng.uniform(15.0, 18.0)
    dz1 = 24.5
    ramp = dict(z0=r3(z0), z1=r3(z1), top=r3(top), deck=(-4.5, r3(x1), r3(z1), dz1))
    across = rng.random() < 0.6
    if across:
        # Facing along the deck (+x): a right turn off the ramp's top.
        bay = (x1 - 4.0, (z1 + dz1) / 2 + rng.uniform(-1.0, 1.0), 90.0)
        along = (0.0, 1.0)  # the neighbours stand either side of the bay, along z
    else:
        # At the deck's far side, facing +z: along the deck, then a left turn.
        bay = (rng.uniform(6.0, x1 - 4.0), dz1 - 3.6, 0.0)
        along = (1.0, 0.0)
    props = [("cone", -3.0, r3(z0 - 4.0), 0), ("cone", 3.0, r3(z0 - 4.0), 0)]
    gap = 1.6
    if t >= 0.35:
        gap = lerp(1.4, 0.7, t) + rng.uniform(-0.05, 0.05)
        pitch = BAY_W / 2 + gap + PARKED_W / 2
        for s in (-1, 1):
            props.append(("parked_car", bay[0] + along[0] * s * pitch, bay[1] + along[1] * s * pitch,
                          bay[2] if s < 0 else bay[2] + 180.0, None, top))
    start = (r3(rng.uniform(-2.0, 2.0)), -22.0, 0.0)
    arrows = [(start[0], -17.0, 0.0), (0.0, r3(z0 - 1.0), 0.0),
              (r3(bay[0] - 6.0 if across else bay[0]), r3(bay[1] if across else bay[1] - 6.0), bay[2], r3(top))]
    # The narrowest part of the way is the ramp, 9 m wide.
    return dict(title="Up to the deck", start=start, bay=bay, props=props, arrows=arrows, ramp=ramp,
                gap=gap, clearance=(9.0 - CAR_W) / 2, backing=False)


def checkpoints(rng, t):
    """Checkpoint gates to drive through in order, set off side to side and some crossed
    sideways; the bay, shown once the last gate is passed, between two parked cars."""
    count = 2 if t < 0.5 else 3
    off = lerp(2.0, 4.5, t) * rng.uniform(0.8, 1.0)
    first = rng.choice([-1, 1])
    # The last gate a good way before the bay: room to line up with it without backing.
    zs = [lerp(-15.0, 4.0, k / (count - 1)) for k in range(count)]
    xs = [first * off * (1 if k % 2 == 0 else -1) + rng.uniform(-0.8, 0.8) for k in range(count)]
    start = (r3(rng.uniform(-3.0, 3.0)), -22.0, 0.0)
    bay_x = xs[-1] + rng.uniform(-2.0, 2.0)
    bay_z = 19.0
    # Each gate faces the way from the one before to the one after (the start before the
    # first, the bay's approach after the last): a slalom driven in one sweep.
    way = [(start[0], start[1])] + list(zip(xs, zs)) + [(bay_x, bay_z - 6.0)]
    gates, props = [], []
    for k in range(count):
        (ax, az), (bx, bz) = way[k], way[k + 2]
        gates.append((r3(xs[k]), r3(zs[k]), r3(math.degrees(math.atan2(bx - ax, bz - az)))))
    # Cones close in on the gates' posts on the harder draws.
    half = lerp(5.0, 4.0, t)
    for gx, gz, gy in gates:
        rx, rz = heading(gy + 90.0)
        props += [("cone", gx - rx * half, gz - rz * half, gy), ("cone", gx + rx * half, gz + rz * half, gy)]
    gap = lerp(1.3, 0.6, t)
    pitch = BAY_W / 2 + gap + PARKED_W / 2
    props += [("parked_car", bay_x - pitch, bay_z, 0.0), ("parked_car", bay_x + pitch, bay_z, 180.0)]
    props += wall_run(bay_x - 6.0, bay_x + 6.0, bay_z + 4.5)
    for x in (-PLOT_X + 1.0, PLOT_X - 1.0):
        props += [("bin", x, -6.0, 0), ("box", x, 4.0, 0)]
    return dict(title="Checkpoint run", start=start, bay=(bay_x, bay_z, 0.0), props=props, arrows=[(start[0], -17.0, 0.0)],
                chain=dict(gates=gates), gap=gap, clearance=half - 0.3 - CAR_W / 2, backing=False)


MAKERS = {"straight bays": straight_bays, "angled bays": angled_bays, "reverse bay": reverse_bay,
          "parallel slot": parallel_slot, "garage": garage, "narrow lane": narrow_lane, "gates": gates,
          "ramp to a deck": ramp_to_deck, "checkpoints": checkpoints}


def seed_of(index, attempt):
    return int(hashlib.sha256(("quillmoor-levels/%d/%d" % (index, attempt)).encode()).hexdigest()[:12], 16)


# Attempts at one theme before a design moves on to the next theme of the list.
ATTEMPTS_PER_THEME = 6


def design(index, attempt=0):
    """Design `index` of the pool (0-based) at `attempt`: each attempt draws again and eases
    the difficulty by a fifth, so a hard draw that no planner wins gives way to one it can;
    after ATTEMPTS_PER_THEME attempts the design takes the next theme instead."""
    if index in OWN_THEME and attempt < ATTEMPTS_PER_THEME:
        theme = OWN_THEME[index]
    else:
        theme = THEMES[(index + attempt // ATTEMPTS_PER_THEME) % len(THEMES)]
    difficulty = index / (POOL_SIZE - 1)
    t = difficulty * (0.8 ** (attempt % ATTEMPTS_PER_THEME))
    rng = random.Random(seed_of(index, attempt))
    d = MAKERS[theme](rng, t)
    d.update(theme=theme, difficulty=round(difficulty, 3), attempt=attempt, plot=index % PLOT_COUNT,
             hint=HINTS[theme], countdown=(5, 0))
    d["props"] = [(p[0], r3(p[1]), r3(p[2]), r3(p[3] % 360)) + tuple(None if v is None else r3(v) for v in p[4:])
                  for p in d["props"]]
    d["arrows"] = [(r3(a[0]), r3(a[1]), r3(a[2] % 360)) for a in d["arrows"]]
    d["bay"] = tuple(r3(v) for v in d["bay"])
    d["start"] = tuple(r3(v) for v in d["start"])
    d["gap"], d["clearance"] = r3(d["gap"]), r3(d["clearance"])
    d["route"] = straight_placeholder(d["start"], d["bay"], d["backing"])
    if "chain" in d:
        d["chain"]["gates"] = [tuple(r3(v) for v in g) for g in d["chain"]["gates"]]
    outside = [p for p in d["props"] + [("start",) + d["start"], ("bay",) + d["bay"]]
               + [("gate",) + g for g in d.get("chain", {}).get("gates", [])]
               if abs(p[1]) > PLOT_EDGE_X or abs(p[2]) > PLOT_EDGE_Z]
    if outside:
        raise ValueError("design %d attempt %d leaves its plot: %s" % (index, attempt, outside[:3]))
    return d


def digest(d):
    """A short fingerprint of a design's layout: a proof is of this layout and no other."""
    keep = {k: d[k] for k in ("theme", "start", "bay", "props", "arrows", "plot", "backing")}
    if "garage_at" in d:
        keep["garage_at"] = [r3(v) for v in d["garage_at"]]
    for k in ("ramp", "chain"):
        if k in d:
            keep[k] = d[k]
    return hashlib.sha256(json.dumps(keep, sort_keys=True).encode()).hexdigest()[:16]


# ---------------------------------------------------------------------------------------------
# Countdown and difficulty figure, from the planner's times (seconds each car used).

RATIO_LOW, RATIO_HIGH = 0.25, 0.60


def countdown_for(difficulty, used):
    """The countdown in whole seconds, and the share of it the slowest and fastest car use.
    Harder designs leave less spare time: the slowest car aims at 35 % to 55 % of it; every
    car stays a little inside 25-60 % (the prove step turns down designs whose cars' times are
    too far apart for that)."""
    target = lerp(0.35, 0.55, difficulty)
    seconds = int(math.floor(max(used) / target))
    seconds = max(seconds, int(math.ceil(max(used) / (RATIO_HIGH - 0.02))))
    seconds = min(seconds, int(math.floor(min(used) / (RATIO_LOW + 0.02))))
    return seconds, max(used) / seconds, min(used) / seconds


def figure(d, worst_ratio):
    """The difficulty figure the career is ordered by: the manoeuvre's weight, how little room
    the neighbours and the way leave (inverse metres) and how much of the countdown it takes."""
    return (THEME_WEIGHT[d["theme"]] + 1.0 / (max(d["gap"], 0.0) + 0.25) + 1.0 / (max(d["clearance"], 0.0) + 0.25)
            + 4.0 * worst_ratio)
