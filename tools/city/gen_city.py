#!/usr/bin/env python3
"""Writes the city's pieces under content/Prefabs/City/ and the free-driving, night and online
mode groups under content/Prefabs/Modes/.

Regenerate (from the repository root):

    python3 tools/city/gen_city.py

Everything is built from unit boxes scaled into place, so the renderer draws all pieces of one
material as one instanced batch. Building pieces follow the generator's rules: the root object
carries the measuring mesh (a unit box scaled to width x height x depth; its renderer is off,
the visible body is a child) with its origin at the middle of the street front; the footprint
runs from z = -depth to 0. Children are written in the root's normalised frame (metres divided
by the root's scale), so stretching the root stretches the whole building.

Road blocks are 600 x 300 (x along 600), with their own 12 m perimeter roads, so two blocks side
by side make a four-lane avenue. Streets are 12 m wide (two 3.5 m lanes), sidewalks 4 m.
The lot groups follow the generator's names: "Marcador" (rings of corner lots "E"/"EL" and line
lots named by length, "S" lines set onto the ground), "Blocks" (72 x 72 lots), "SuperBlocks",
"Double" (72-wide lots named by depth).
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import content_writer as cw  # noqa: E402
from game_facts import traffic_car_assets  # noqa: E402

CITY = "Prefabs/City"    # content-relative output folders
MODES = "Prefabs/Modes"
MAT = "Prefabs/City/Materials/"

ROAD_W = 12.0     # street width
WALK = 4.0        # sidewalk width
KERB_H = 0.15     # sidewalk height
LAMP_STEP = 60.0  # street light spacing along a street
LANE_OFFSET = 3.0  # lane centre from the street's centre line
JUNCTION_BOX = 8.0  # lanes start this far from a junction centre
POST = "Prefabs/Traffic/TrafficLightPost"  # traffic-light post with its stop volumes (right-hand)
POST_LEFT = "Prefabs/Traffic/TrafficLightPostLeft"  # the same for left-hand traffic
POST_JAPAN = "Prefabs/Traffic/TrafficLightPostJapan"  # left-hand, horizontal head

rng = random.Random(20261230)


# ---------------------------------------------------------------------------------------------
# Materials


def color_mat(rgb, gloss=0.1, emission=None, intensity=None, shader="standard", queue=None):
    """The city's material defaults: only the standard shader takes a smoothness."""
    return cw.material(rgb, shader, gloss=gloss if shader == "standard" else None, emission=emission,
                       intensity=intensity, queue=queue)


FACADES = {
    "FacadeSand": (0.80, 0.72, 0.58),
    "FacadeBrick": (0.62, 0.32, 0.24),
    "FacadeGrey": (0.62, 0.63, 0.65),
    "FacadeWhite": (0.88, 0.87, 0.84),
    "FacadeTeal": (0.36, 0.52, 0.55),
    "FacadeOchre": (0.78, 0.58, 0.30),
    "FacadeDark": (0.28, 0.30, 0.34),
}
MATERIALS = {
    "Asphalt": color_mat((0.20, 0.20, 0.22), 0.05),
    "Sidewalk": color_mat((0.58, 0.57, 0.55), 0.05),
    "Kerb": color_mat((0.75, 0.75, 0.73), 0.05),
    "Grass": color_mat((0.30, 0.48, 0.22), 0.0),
    "Hedge": color_mat((0.18, 0.36, 0.16), 0.0),
    "Trunk": color_mat((0.35, 0.25, 0.16), 0.0),
    "Concrete": color_mat((0.55, 0.55, 0.53), 0.05),
    "Wall": color_mat((0.66, 0.62, 0.56), 0.05),
    "LineWhite": color_mat((0.92, 0.92, 0.90), shader="unlit"),
    "LineYellow": color_mat((0.95, 0.78, 0.15), shader="unlit"),
    "LineWhiteNight": color_mat((0.30, 0.30, 0.29), shader="unlit"),
    "LineYellowNight": color_mat((0.34, 0.27, 0.06), shader="unlit"),
    "Roof": color_mat((0.25, 0.25, 0.27), 0.1),
    "RoofGreen": color_mat((0.30, 0.42, 0.28), 0.0),
    "Awning": color_mat((0.70, 0.18, 0.16), 0.1),
    "AwningBlue": color_mat((0.16, 0.32, 0.62), 0.1),
    "Metal": color_mat((0.30, 0.31, 0.33), 0.5),
    # Day/night pairs (the night look swaps each Day material for its Night twin).
    "WindowDay": color_mat((0.22, 0.32, 0.42), 0.85),
    "WindowNight": color_mat((0.10, 0.10, 0.12), 0.3, emission=(0.95, 0.72, 0.38), intensity=0.7),
    "ShopDay": color_mat((0.15, 0.20, 0.24), 0.9),
    "ShopNight": color_mat((0.10, 0.10, 0.10), 0.3, emission=(0.85, 0.62, 0.36), intensity=0.8),
    "LampHeadDay": color_mat((0.80, 0.80, 0.76), 0.3),
    "LampHeadNight": color_mat((0.9, 0.9, 0.8), 0.3, emission=(1.0, 0.85, 0.55), intensity=2.0),
    # Street-light glow ("_LightV", drawn at night only): additive.
    "LampGlow": color_mat((1.0, 0.78, 0.42), shader="glow", intensity=0.9, queue=3000),
    # The pool of light under a street lamp: a soft disc (textures: LampPool.png), brightest
    # under the head and fading to nothing at its rim, added onto the road.
    "LampPool": dict(color_mat((1.0, 0.72, 0.38), shader="glow", intensity=0.34, queue=3000),
                     textures={"_MainTex": "Prefabs/City/Textures/LampPool"}),
    "SkyDay": {"shader": "sky", "colors": {"_SkyColor": [0.32, 0.55, 0.86, 1], "_HorizonColor": [0.78, 0.86, 0.94, 1],
                                           "_GroundColor": [0.42, 0.44, 0.40, 1]}, "floats": {"_SunSize": 0.04}},
    "SkyNight": {"shader": "sky", "colors": {"_SkyColor": [0.01, 0.015, 0.05, 1], "_HorizonColor": [0.06, 0.07, 0.14, 1],
                                             "_GroundColor": [0.02, 0.02, 0.03, 1]}, "floats": {"_SunSize": 0.0}},
}
for k, v in FACADES.items():
    MATERIALS[k] = color_mat(v, 0.05)
DAY_NIGHT_PAIRS = [("WindowDay", "WindowNight"), ("ShopDay", "ShopNight"), ("LampHeadDay", "LampHeadNight"),
                   ("LineWhite", "LineWhiteNight"), ("LineYellow", "LineYellowNight")]


def mref(name):
    return {"asset": MAT + name}


# ---------------------------------------------------------------------------------------------
# Object helpers

class Ids:
    def __init__(self):
        self.n = 0

    def __call__(self, stem):
        self.n += 1
        return "%s%d" % (stem, self.n)


def r(v):
    return round(v, 3)


# Only the volumes that make a shadow worth its cost cast one (building bodies, tree crowns);
# flat and small things never do.
CASTERS = {"Body", "Top", "Crown", "Pole"}


def box_obj(ids, name, center, size, mat, collider=False, yaw=0.0, renderer=True, extra=None):
    comps = [{"type": "MeshFilter", "fields": {"primitive": "box"}},
             {"type": "MeshRenderer", "fields": {"materials": [mref(mat)],
                                                 "castShadows": name in CASTERS}}]
    if not renderer:
        comps[1]["enabled"] = False
    if collider:
        comps.append({"type": "BoxCollider"})
    if extra:
        comps.extend(extra)
    t = {"position": [r(c) for c in center], "scale": [r(s) for s in size]}
    if yaw:
        t["rotation"] = [0, r(yaw), 0]
    return {"id": ids("b"), "name": name, "transform": t, "components": comps}


def empty(ids, name, pos=(0, 0, 0), yaw=0.0, children=None, comps=None):
    o = {"id": ids("o"), "name": name, "transform": {"position": [r(p) for p in pos]}}
    if yaw:
        o["transform"]["rotation"] = [0, r(yaw), 0]
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def write(path, prefab_name, root):
    """Large geometry nobody edits by hand: compact, one line per top-level key."""
    cw.write_json(path, cw.prefab(prefab_name, root), compact=True)


def rot(x, z, yaw):
    """A local offset turned by yaw degrees (positive turns +z towards +x)."""
    a = math.radians(yaw)
    return (x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a))


# ---------------------------------------------------------------------------------------------
# Buildings

class Building:
    """Parts in metres in the piece's frame; written normalised under the measuring root."""

    def __init__(self, w, h, d):
        self.w, self.h, self.d = w, h, d
        self.parts = []  # (name, center, size, material, extra children names)

    def box(self, name, x0, x1, y0, y1, z0, z1, mat):
        self.parts.append((name, ((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2), (x1 - x0, y1 - y0, z1 - z0), mat))

    def write(self, path, name, corner_collider=False):
        ids = Ids()
        w, h, d = self.w, self.h, self.d
        children = []
        for pname, c, s, mat in self.parts:
            o = box_obj(ids, pname, (c[0] / w, c[1] / h, c[2] / d), (s[0] / w, s[1] / h, s[2] / d), mat)
            children.append(o)
        if corner_collider:
            children.append(empty(ids, "Base-Corner-0-Collider", (0, 0, -0.5)))
        root = {"id": "piece", "name": name,
                "comment": "%.1f wide, %.1f high, %.1f deep" % (w, h, d),
                "transform": {"scale": [r(w), r(h), r(d)]},
                "components": [
                    {"type": "MeshFilter", "fields": {"primitive": "box"}},
                    {"type": "MeshRenderer", "enabled": False, "fields": {"materials": [mref("Roof")]}},
                    {"type": "BoxCollider", "fields": {"center": [0, 0.5, -0.5]}}],
                "children": children}
        # The measuring box sits centred on the root; bounds only give the size.
        write(path, name, root)


def facade_building(w, h, d, facade, floor_h=3.3, shop=True, roof="Roof", awning=None, setback=None, band=1.5,
                    sides="front"):
    """A body with a window band on every floor of its street faces ("front": the +z face;
    "corner": +z and +x; "all": around), a ground-floor shop front and a roof."""
    b = Building(w, h, d)
    body_h = h if setback is None else h - setback[1]
    b.box("Body", -w / 2, w / 2, 0, body_h, -d, 0, facade)
    first = 4.2 if shop else 1.0
    if shop:
        b.box("ShopFront", -w / 2 + 0.6, w / 2 - 0.6, 0.4, 3.4, -0.6, 0.12, "ShopDay")
        if awning:
            b.box("Awning", -w / 2 + 0.8, w / 2 - 0.8, 3.4, 3.7, 0, 1.6, awning)
    y = first
    floors = int((body_h - first - 1.2) // floor_h)
    # Tall bodies get one band per two floors, so a tower stays a few boxes.
    step = floor_h if floors <= 10 else floor_h * 2
    y = first + 0.8
    while y + band < body_h - 1.0:
        y1 = y + band * (step / floor_h if step > floor_h else 1)
        if sides == "all":
            b.box("Windows", -w / 2 - 0.08, w / 2 + 0.08, y, y1, -d - 0.08, 0.08, "WindowDay")
        else:
            b.box("Windows", -w / 2 + 0.4, w / 2 - 0.4, y, y1, -0.4, 0.08, "WindowDay")
            if sides == "corner":
                b.box("Windows", w / 2 - 0.4, w / 2 + 0.08, y, y1, -d + 0.4, -0.4, "WindowDay")
        y += step
    b.box("Roof", -w / 2 - 0.2, w / 2 + 0.2, body_h, body_h + 0.6, -d - 0.2, 0.2, roof)
    if setback is not None:
        inset, top_h = setback
        b.box("Top", -w / 2 + inset, w / 2 - inset, body_h, h, -d + inset, -inset, facade)
        yy = body_h + 1.5
        while yy + band < h - 1.0:
            b.box("TopWindows", -w / 2 + inset - 0.08, w / 2 - inset + 0.08, yy, yy + band, -d + inset - 0.08,
                  -inset + 0.08, "WindowDay")
            yy += floor_h
        b.box("TopRoof", -w / 2 + inset - 0.2, w / 2 - inset + 0.2, h, h + 0.5, -d + inset - 0.2, -inset + 0.2, "Roof")
    elif w > 10 and d > 10:
        ux = rng.uniform(-w / 4, w / 4)
        b.box("RoofUnit", ux - 2, ux + 2, body_h + 0.6, body_h + 2.4, -d / 2 - 2, -d / 2 + 2, "Metal")
    return b


def pick_facade(i, downtown=False):
    names = ["FacadeDark", "FacadeGrey", "FacadeTeal", "FacadeWhite"] if downtown else \
        ["FacadeSand", "FacadeBrick", "FacadeGrey", "FacadeWhite", "FacadeOchre", "FacadeTeal"]
    return names[i % len(names)]


def write_buildings():
    out = {}

    def emit(set_name, idx, b, corner=False):
        name = "%s_%02d" % (set_name, idx)
        b.write(os.path.join(CITY, "Buildings", set_name, name + ".json"), name, corner)
        out.setdefault(set_name, []).append("Prefabs/City/Buildings/%s/%s" % (set_name, name))

    awnings = [None, "Awning", "AwningBlue"]
    # Street lines: ordinary (low), downtown (tall), the alternative set (houses with green roofs).
    for i, (w, h, d) in enumerate([(12, 10, 18), (16, 14, 22), (10, 8, 16), (20, 17, 24), (14, 12, 20)]):
        emit("BB", i, facade_building(w, h, d, pick_facade(i), awning=awnings[i % 3]))
    for i, (w, h, d) in enumerate([(20, 48, 24), (16, 34, 22), (24, 62, 26), (18, 40, 24)]):
        emit("BC", i, facade_building(w, h, d, pick_facade(i, True), setback=(3, 10) if i % 2 == 0 else None))
    for i, (w, h, d) in enumerate([(10, 7, 14), (12, 8, 16), (9, 6.5, 12)]):
        emit("BR", i, facade_building(w, h, d, pick_facade(i + 2), shop=False, roof="RoofGreen"))
    for i, (w, h, d) in enumerate([(14, 11, 18), (18, 15, 22), (11, 9, 16)]):
        emit("BBS", i, facade_building(w, h, d, pick_facade(i + 1), awning=awnings[(i + 1) % 3]))
    for i, (w, h, d) in enumerate([(20, 44, 24), (16, 30, 22), (22, 56, 26)]):
        emit("BCS", i, facade_building(w, h, d, pick_facade(i + 1, True)))
    # Corners: some fill the 36 x 36 corner alone (stretched), smaller ones get lines beside.
    for i, (w, h, d) in enumerate([(32, 16, 32), (20, 12, 20), (30, 20, 30), (24, 14, 26)]):
        emit("EB", i, facade_building(w, h, d, pick_facade(i + 3), awning=awnings[i % 3], sides="corner"),
             corner=(i % 2 == 0))
    for i, (w, h, d) in enumerate([(34, 70, 34), (30, 52, 30), (26, 44, 28)]):
        emit("EC", i, facade_building(w, h, d, pick_facade(i, True), setback=(4, 14) if i != 1 else None,
                                      sides="corner"),
             corner=(i != 2))
    # Whole block lots (72 x 72, centred): a courtyard block and towers on a podium.
    for i in range(3):
        b = Building(72, 1.0, 72)
        f = pick_facade(i + 1)
        hgt = [16, 22, 12][i]
        for (x0, x1, z0, z1) in [(-36, 36, 20, 36), (-36, 36, -36, -20), (-36, -20, -20, 20), (20, 36, -20, 20)]:
            sub = facade_building(x1 - x0, hgt, z1 - z0, f, awning=awnings[i], sides="all")
            for pname, c, s, mat in sub.parts:
                b.parts.append((pname, (c[0] + (x0 + x1) / 2, c[1], c[2] + z1), s, mat))
        b.box("Courtyard", -20, 20, 0, 0.2, -20, 20, "Grass")
        b.h = hgt
        emit_block(b, out, "BK", i)
    # Super-block lots (150 x 110, centred): a mall with a car park roof, an office campus.
    for i in range(3):
        b = Building(150, 1.0, 110)
        f = pick_facade(i + 2)
        if i == 0:
            parts = facade_building(150, 14, 80, f, awning="AwningBlue", sides="all").parts
            for pname, c, s, mat in parts:
                b.parts.append((pname, (c[0], c[1], c[2] + 55), s, mat))
            b.box("Parking", -75, 75, 0, 0.25, -55, -25, "Asphalt")
        else:
            for k, (x, z, w, h, d) in enumerate([(-45, 50, 50, 30 + 10 * i, 40), (30, 50, 60, 18, 30),
                                                  (-40, -5, 40, 24, 40), (35, -10, 50, 40 + 6 * i, 36)]):
                sub = facade_building(w, h, d, pick_facade(i + k), awning=awnings[k % 3], sides="all")
                for pname, c, s, mat in sub.parts:
                    b.parts.append((pname, (c[0] + x, c[1], c[2] + z), s, mat))
            b.box("Lawn", -75, 75, 0, 0.2, -55, 55, "Grass")
        b.h = 30
        emit_block(b, out, "SB", i)
    # Deep buildings for double lots, and the middle line between them.
    for i, (w, h, d) in enumerate([(72, 18, 40), (72, 24, 50), (72, 14, 34), (72, 30, 44)]):
        emit("DC", i, facade_building(w, h, d, pick_facade(i + 4), awning=awnings[i % 3]))
    for i, (w, h, d) in enumerate([(12, 6, 20), (16, 8, 22), (10, 5, 18)]):
        emit("MB", i, facade_building(w, h, d, pick_facade(i + 5), shop=False))
    return out


def emit_block(b, out, set_name, idx):
    name = "%s_%02d" % (set_name, idx)
    # Whole-lot pieces are placed at the lot's centre: their frame is centred, so no measuring
    # shift; the root scale still gives the bounds.
    ids = Ids()
    w, h, d = b.w, b.h, b.d
    children = [box_obj(ids, pn, (c[0] / w, c[1] / h, c[2] / d), (s[0] / w, s[1] / h, s[2] / d), m)
                for pn, c, s, m in b.parts]
    root = {"id": "piece", "name": name, "comment": "whole lot, %.0f x %.0f, centred" % (w, d),
            "transform": {"scale": [r(w), r(h), r(d)]},
            "components": [{"type": "MeshFilter", "fields": {"primitive": "box"}},
                           {"type": "MeshRenderer", "enabled": False, "fields": {"materials": [mref("Roof")]}}],
            "children": children}
    write(os.path.join(CITY, "Buildings", set_name, name + ".json"), name, root)
    out.setdefault(set_name, []).append("Prefabs/City/Buildings/%s/%s" % (set_name, name))


# ---------------------------------------------------------------------------------------------
# Street furniture

def write_street_light():
    ids = Ids()
    root = empty(ids, "StreetLight", children=[
        box_obj(ids, "Pole", (0, 4, 0), (0.22, 8, 0.22), "Metal"),
        box_obj(ids, "Arm", (0, 7.9, 1.1), (0.14, 0.14, 2.2), "Metal"),
        box_obj(ids, "Head", (0, 7.8, 2.1), (0.5, 0.18, 0.9), "LampHeadDay"),
        sphere_glow(ids, (0, 7.6, 2.1), (1.6, 0.7, 1.6), "LampGlow"),
        plane_glow(ids, (0, 0.06, 3.0), (9, 1, 9), "LampPool"),
    ])
    root["id"] = "light"
    write(os.path.join(CITY, "StreetLight.json"), "StreetLight", root)


def sphere_glow(ids, c, s, mat):
    return {"id": ids("g"), "name": "_LightV", "transform": {"position": list(c), "scale": list(s)},
            "components": [{"type": "MeshFilter", "fields": {"primitive": "sphere", "shape": {"segments": 10}}},
                           {"type": "MeshRenderer", "enabled": False,
                            "fields": {"materials": [mref(mat)], "castShadows": False, "receiveShadows": False}}]}


def plane_glow(ids, c, s, mat):
    return {"id": ids("g"), "name": "_LightV", "transform": {"position": list(c), "scale": list(s)},
            "components": [{"type": "MeshFilter", "fields": {"primitive": "plane", "shape": {"size": [1, 1, 1]}}},
                           {"type": "MeshRenderer", "enabled": False,
                            "fields": {"materials": [mref(mat)], "castShadows": False, "receiveShadows": False}}]}


def write_tree():
    ids = Ids()
    root = empty(ids, "Tree", children=[
        # The crown is solid (above any car's roof) so that the chase and walking cameras, which
        # pull in before whatever a ray from the player meets, do not end inside it. The trunk
        # is solid too: a car on the sidewalk stops at it rather than passing through.
        box_obj(ids, "Trunk", (0, 1.5, 0), (0.4, 3, 0.4), "Trunk", collider=True),
        box_obj(ids, "Crown", (0, 4.2, 0), (3.2, 3.0, 3.2), "Hedge", collider=True),
    ])
    root["id"] = "tree"
    write(os.path.join(CITY, "Tree.json"), "Tree", root)


# ---------------------------------------------------------------------------------------------
# Roads

class Street:
    """A straight street between two junction centres (x, z), 12 m wide."""

    def __init__(self, a, b):
        self.a, self.b = a, b


def lane_container(ids, name, pts, oneway=False):
    children = [{"id": ids("p"), "transform": {"position": [r(p[0]), 0, r(p[1])]}} for p in pts]
    fields = {"laneOffset": LANE_OFFSET}
    if oneway:
        fields["oneway"] = True
    return {"id": ids("w"), "name": name, "components": [{"type": "GridwellWaypointsContainer", "fields": fields}],
            "children": children}


def segment_points(a, b, step=45.0):
    length = math.dist(a, b)
    n = max(1, int(math.ceil(length / step)))
    return [(a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n) for i in range(n + 1)]


class BlockBuilder:
    """One road block: streets on the lines xs (running along z) and zs (along x)."""

    def __init__(self, name, width, depth, xs, zs):
        self.ids = Ids()
        self.name = name
        self.W, self.D = width, depth
        self.xs, self.zs = xs, zs
        self.objects = []
        self.groups = {"Marcador": [], "Blocks": [], "SuperBlocks": [], "Double": []}
        self.lights = []

    def cells(self):
        out = []
        for i in range(len(self.xs) - 1):
            for j in range(len(self.zs) - 1):
                out.append((i, j, self.xs[i] + ROAD_W / 2, self.xs[i + 1] - ROAD_W / 2,
                            self.zs[j] + ROAD_W / 2, self.zs[j + 1] - ROAD_W / 2))
        return out

    def build(self, kinds, downtown_cell=None):
        ids = self.ids
        W, D = self.W, self.D
        # Asphalt strips along the streets only (the cells are sidewalks on the ground), so
        # nothing is drawn twice but the crossings.
        for x in self.xs:
            self.objects.append(box_obj(ids, "Asphalt", (x, -0.05, 0), (ROAD_W, 0.1, D), "Asphalt"))
        for z in self.zs:
            self.objects.append(box_obj(ids, "Asphalt", (0, -0.049, z), (W, 0.1, ROAD_W), "Asphalt"))
        for (i, j, x0, x1, z0, z1) in self.cells():
            kind = kinds(i, j)
            cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
            self.objects.append(box_obj(ids, "Sidewalk", (cx, KERB_H / 2, cz), (x1 - x0, KERB_H, z1 - z0), "Sidewalk",
                                        collider=True))
            # Kerb stones along the sidewalk's edge (thin, so nothing is drawn twice).
            k = 0.3
            for (kx, kz, sx, sz) in [(cx, z0 + k / 2, x1 - x0, k), (cx, z1 - k / 2, x1 - x0, k),
                                     (x0 + k / 2, cz, k, z1 - z0 - 2 * k), (x1 - k / 2, cz, k, z1 - z0 - 2 * k)]:
                self.objects.append(box_obj(ids, "Kerb", (kx, KERB_H / 2 + 0.01, kz), (sx, KERB_H + 0.02, sz), "Kerb"))
            X0, X1, Z0, Z1 = x0 + WALK, x1 - WALK, z0 + WALK, z1 - WALK
            self.add_lots(kind, X0, X1, Z0, Z1)
            if (i, j) == downtown_cell:
                self.objects.append(empty(ids, "DownTownPosition", (cx, 0, cz)))
        self.add_streets()
        self.add_lights()

    # Lot groups ------------------------------------------------------------------------------
    def add_lots(self, kind, X0, X1, Z0, Z1):
        ids = self.ids
        y = KERB_H
        W, D = X1 - X0, Z1 - Z0
        if kind in ("ring", "ringS", "ringEL"):
            lots = [empty(ids, "EL" if kind == "ringEL" else "E", (X1, y, Z1), 0),
                    empty(ids, "E", (X0, y, Z1), 270),
                    empty(ids, "E", (X0, y, Z0), 180),
                    empty(ids, "EL" if kind == "ringEL" else "E", (X1, y, Z0), 90)]
            s = "S" if kind == "ringS" else ""
            lots += [empty(ids, fmt(W - 72), (X1 - 36, y, Z1), 270),
                     empty(ids, s + fmt(W - 72), (X0 + 36, y, Z0), 90),
                     empty(ids, fmt(D - 72), (X1, y, Z0 + 36), 0),
                     empty(ids, s + fmt(D - 72), (X0, y, Z1 - 36), 180)]
            self.objects.append(empty(ids, "Marcador", children=lots))
            if W > 90 and D > 90:
                self.objects.append(box_obj(ids, "Garden", ((X0 + X1) / 2, y + 0.05, (Z0 + Z1) / 2),
                                            (W - 60, 0.1, D - 60), "Grass"))
        elif kind == "blocks":
            n = max(1, int(D // 76))
            lots = []
            for k in range(n):
                cz = Z0 + D * (k + 0.5) / n
                lots.append(empty(ids, "Lot", ((X0 + X1) / 2, y, cz)))
            self.objects.append(empty(ids, "Blocks", children=lots))
        elif kind == "double":
            self.objects.append(empty(ids, "Double", children=[empty(ids, fmt(D), ((X0 + X1) / 2, y, Z1))]))
        elif kind == "super":
            n = max(1, int(D // 112))
            lots = [empty(ids, "Lot", ((X0 + X1) / 2, y, Z0 + D * (k + 0.5) / n)) for k in range(n)]
            self.objects.append(empty(ids, "SuperBlocks", children=lots))
        elif kind == "park":
            self.objects.append(box_obj(ids, "Park", ((X0 + X1) / 2, y + 0.05, (Z0 + Z1) / 2), (W, 0.1, D), "Grass"))
            for k in range(8):
                tx = X0 + 6 + (W - 12) * rng.random()
                tz = Z0 + 6 + (D - 12) * rng.random()
                self.objects.append({"id": ids("t"), "prefab": "Prefabs/City/Tree",
                                     "transform": {"position": [r(tx), y, r(tz)]}})

    # Streets, markings, lanes ----------------------------------------------------------------
    def add_streets(self):
        ids = self.ids
        xs, zs = self.xs, self.zs
        lanes = []
        marks = []
        half = ROAD_W / 2
        # Streets along z at each x, split at every crossing street.
        for x in xs:
            for j in range(len(zs) - 1):
                a, b = zs[j] + half, zs[j + 1] - half
                lanes.append(lane_container(ids, "Lanes", segment_points((x, zs[j] + JUNCTION_BOX),
                                                                         (x, zs[j + 1] - JUNCTION_BOX))))
                marks.append(box_obj(ids, "CentreLine", (x, 0.02, (a + b) / 2), (0.25, 0.02, b - a - 2), "LineYellow"))
                marks += self.stop_marks(x, a, b, along_z=True)
        for z in zs:
            # The border's exit road meets the middle of a block's outer street (x = 0): there the
            # lanes break as at a T junction, so traffic turns into and out of the exit road.
            cuts = sorted(set(xs) | ({0.0} if z in (zs[0], zs[-1]) else set()))
            for i in range(len(cuts) - 1):
                lanes.append(lane_container(ids, "Lanes", segment_points((cuts[i] + JUNCTION_BOX, z),
                                                                         (cuts[i + 1] - JUNCTION_BOX, z))))
            for i in range(len(xs) - 1):
                a, b = xs[i] + half, xs[i + 1] - half
                marks.append(box_obj(ids, "CentreLine", ((a + b) / 2, 0.02, z), (b - a - 2, 0.02, 0.25), "LineYellow"))
                marks += self.stop_marks(z, a, b, along_z=False)
        self.objects.append(empty(ids, "Roads", children=lanes))
        self.objects.append(empty(ids, "TrafficLights", children=self.junction_lights()))
        self.objects.append(empty(ids, "Markings", children=marks))

    def junction_lights(self):
        """Signals at every four-way crossing inside the block (the perimeter has none): one
        "Junction" per crossing whose TFShiftHand2 shows the set of the driving side, each set a
        TrafficLights2 over four posts, each post on the kerb of the traffic arriving on its arm
        (the right kerb in right-hand traffic, the left kerb in left-hand traffic). The left-hand
        sets start inactive; the traffic system switches them with the driving side."""
        out = []
        for x in self.xs[1:-1]:
            for z in self.zs[1:-1]:
                ids = self.ids
                sets = {}
                children = []
                for field, set_name, prefab, side in (("rightHandObjects", "RightHandLights", POST, 1),
                                                      ("leftHandObjects", "LeftHandLights", POST_LEFT, -1),
                                                      ("leftHandObjectsJapan", "LeftHandLightsJapan", POST_JAPAN, -1)):
                    posts, post_ids = [], {}
                    # Arm: (x, z) of the right-hand post, facing the cars arriving on that arm; the
                    # left-hand post stands across the arm from it.
                    for arm, (px, pz, yaw) in {"N": (-7.5, 8.5, 0), "E": (8.5, 7.5, 90), "S": (7.5, -8.5, 180),
                                               "W": (-8.5, -7.5, 270)}.items():
                        if side < 0:
                            px, pz = (-px, pz) if arm in "NS" else (px, -pz)
                        pid = ids("post")
                        post_ids[arm] = pid
                        posts.append({"id": pid, "name": "TrafficLight" + arm, "prefab": prefab,
                                      "transform": {"position": [r(px), KERB_H, r(pz)], "rotation": [0, yaw, 0]}})
                    sid = ids("lights")
                    sets[field] = {"ref": sid, "component": "TrafficLights2"}
                    o = {"id": sid, "name": set_name,
                         "components": [{"type": "TrafficLights2", "fields": {
                             "trafficLight_" + a: {"ref": post_ids[a]} for a in "NESW"}}],
                         "children": posts}
                    if side < 0:
                        o["active"] = False
                    children.append(o)
                out.append({"id": ids("junction"), "name": "Junction",
                            "transform": {"position": [r(x), 0, r(z)]},
                            "components": [{"type": "TFShiftHand2", "fields": sets}],
                            "children": children})
        return out

    def stop_marks(self, c, a, b, along_z):
        """Stop lines before both ends of a street, for either driving side."""
        ids = self.ids
        out = []
        half = ROAD_W / 2
        for end, sign in ((a, 1), (b, -1)):
            # Arriving at `end` travels towards -sign; its lane lies right of travel in
            # right-hand traffic and left in left-hand traffic.
            pos = end + sign * 1.0
            for group, child, side in (("Road-Mark", "RoadMark", 1), ("Road-Mark-Rev", "RoadMarkRev", -1)):
                off = -sign * side * half / 2  # centre of the arriving lane across the street
                if along_z:
                    center, size = (c + off, 0.02, pos), (half - 0.5, 0.02, 0.5)
                else:
                    center, size = (pos, 0.02, c - off), (0.5, 0.02, half - 0.5)
                line = box_obj(ids, child, center, size, "LineWhite")
                out.append(empty(ids, group, children=[line]))
        return out

    def add_lights(self):
        ids = self.ids
        half = ROAD_W / 2
        objs = []
        for x in self.xs:
            for j in range(len(self.zs) - 1):
                a, b = self.zs[j] + half + 8, self.zs[j + 1] - half - 8
                n = max(1, int((b - a) // LAMP_STEP))
                for k in range(n + 1):
                    z = a + (b - a) * k / n if n else a
                    # On the sidewalk east of the street, arm over the road (towards -x).
                    if x + half + 1 < self.W / 2:
                        objs.append(self.light(x + half + 1.2, z, 270))
        for z in self.zs:
            for i in range(len(self.xs) - 1):
                a, b = self.xs[i] + half + 8, self.xs[i + 1] - half - 8
                n = max(1, int((b - a) // LAMP_STEP))
                for k in range(n + 1):
                    x = a + (b - a) * k / n
                    if z - half - 1 > -self.D / 2:
                        objs.append(self.light(x, z - half - 1.2, 0))
        self.objects.append(empty(ids, "StreetLights", children=objs))

    def light(self, x, z, yaw):
        return {"id": self.ids("l"), "prefab": "Prefabs/City/StreetLight",
                "transform": {"position": [r(x), KERB_H, r(z)], "rotation": [0, yaw, 0]}}

    def write(self, folder):
        root = empty(self.ids, self.name, children=self.objects)
        root["id"] = "block"
        root["comment"] = "%g x %g road block" % (self.W, self.D)
        write(os.path.join(CITY, folder, self.name + ".json"), self.name, root)
        return "Prefabs/City/%s/%s" % (folder, self.name)


def fmt(v):
    """Lot names: the shortest decimal text."""
    t = ("%.3f" % v).rstrip("0").rstrip(".")
    return t if t else "0"


def even_lines(lo, hi, n):
    return [lo + (hi - lo) * i / n for i in range(n + 1)]


def write_blocks():
    out = {"largeBlocks": [], "bigLargeBlocks": []}
    P = 300 - ROAD_W / 2   # perimeter street line (x)
    Q = 150 - ROAD_W / 2   # perimeter street line (z)

    def add(name, xs, zs, kinds, downtown=None, W=600, D=300, big=False):
        b = BlockBuilder(name, W, D, xs, zs)
        b.build(kinds, downtown)
        out["bigLargeBlocks" if big else "largeBlocks"].append(b.write("Blocks"))

    # Rings of lines around courtyards, S lines on the west side.
    add("Block_Rings", even_lines(-P, P, 4), even_lines(-Q, Q, 2),
        lambda i, j: ["ring", "ringS", "ringEL", "ring"][(i + j) % 4], downtown=(1, 1))
    # A dense grid of whole-block lots.
    add("Block_Grid", even_lines(-P, P, 6), even_lines(-Q, Q, 3),
        lambda i, j: "blocks" if (i + j) % 5 else "park", downtown=(3, 1))
    # Double lots: back-to-back deep buildings between parallel streets.
    add("Block_Doubles", even_lines(-P, P, 6), even_lines(-Q, Q, 2),
        lambda i, j: "double" if (i + j) % 4 else "blocks")
    # Super blocks in the middle, rings at the ends.
    add("Block_Super", [-P, -110, 110, P], [-Q, Q],
        lambda i, j: "super" if i == 1 else "ring", downtown=(1, 0))
    # A mix of everything.
    add("Block_Mixed", even_lines(-P, P, 4), even_lines(-Q, Q, 2),
        lambda i, j: [["ring", "blocks"], ["double", "ringS"], ["park", "ring"], ["blocks", "double"]][i][j])
    # A park with its ring.
    add("Block_Park", even_lines(-P, P, 3), even_lines(-Q, Q, 2),
        lambda i, j: [["ring", "ringEL"], ["park", "super"], ["ring", "ring"]][i][j])
    # Double width (1200 x 300).
    add("BigBlock_Avenue", even_lines(-600 + ROAD_W / 2, 600 - ROAD_W / 2, 8), even_lines(-Q, Q, 2),
        lambda i, j: ["ring", "blocks", "double", "super", "super", "double", "blocks", "ring"][i], W=1200, big=True,
        downtown=(4, 0))
    return out


# ---------------------------------------------------------------------------------------------
# Borders and highway

OUTLINES = {  # size: (x0, x1, z0, z1) of the road network
    "mini": (-300, 300, -150, 150),
    "small": (-300, 300, -150, 450),
    "medium": (-600, 600, -150, 450),
    "large": (-600, 600, -150, 750),
}
EXIT_Z = -316.0  # "ExitCity" lies this far south of the origin, heading south


def write_borders():
    out = {}
    for size, (x0, x1, z0, z1) in OUTLINES.items():
        for variant in ("", "Flat", "WithExitOfCity"):
            ids = Ids()
            objs = []
            exit_gap = variant == "WithExitOfCity"
            # The free-driving city joins the career's parking area on its east side (size 4).
            east_gap = size == "large"
            wall_h = 1.2
            t = 1.0
            # South wall, with a gap for the exit road.
            for (a, b) in gaps(x0, x1, [(0, 10)] if exit_gap else []):
                objs.append(box_obj(ids, "Wall", ((a + b) / 2, wall_h / 2, z0 - 3), (b - a, wall_h, t), "Wall", True))
            objs.append(box_obj(ids, "Wall", ((x0 + x1) / 2, wall_h / 2, z1 + 3), (x1 - x0 + 8, wall_h, t), "Wall", True))
            for (a, b) in gaps(z0, z1, [(0, 10)] if east_gap else []):
                objs.append(box_obj(ids, "Wall", (x1 + 3, wall_h / 2, (a + b) / 2), (t, wall_h, b - a), "Wall", True))
            objs.append(box_obj(ids, "Wall", (x0 - 3, wall_h / 2, (z0 + z1) / 2), (t, wall_h, z1 - z0 + 8), "Wall", True))
            # A sidewalk ring between the outer streets and the wall.
            for (c, s) in [(((x0 + x1) / 2, z0 - 1.5), (x1 - x0 + 6, 3)), (((x0 + x1) / 2, z1 + 1.5), (x1 - x0 + 6, 3)),
                           ((x0 - 1.5, (z0 + z1) / 2), (3, z1 - z0)), ((x1 + 1.5, (z0 + z1) / 2), (3, z1 - z0))]:
                objs.append(box_obj(ids, "Sidewalk", (c[0], KERB_H / 2, c[1]), (s[0], KERB_H, s[1]), "Sidewalk"))
            # Relief: hills beyond the wall, except on flat borders (and never across the roads).
            if variant != "Flat":
                objs += hills(ids, x0, x1, z0, z1, exit_gap, east_gap)
            # Trees along the outside.
            for k in range(int((x1 - x0) // 40)):
                x = x0 + 20 + 40 * k
                if not (exit_gap and abs(x) < 30):
                    objs.append(tree(ids, x, z0 - 10))
                objs.append(tree(ids, x, z1 + 10))
            for k in range(int((z1 - z0) // 40)):
                z = z0 + 20 + 40 * k
                objs.append(tree(ids, x0 - 10, z))
                if not (east_gap and abs(z) < 30):
                    objs.append(tree(ids, x1 + 10, z))
            if exit_gap:
                # The exit road from the outer street to the highway.
                length = z0 - EXIT_Z
                objs.append(box_obj(ids, "ExitRoad", (0, -0.04, (z0 + EXIT_Z) / 2), (ROAD_W, 0.1, length), "Asphalt"))
                objs.append(box_obj(ids, "CentreLine", (0, 0.02, (z0 + EXIT_Z) / 2), (0.25, 0.02, length), "LineYellow"))
                objs.append(lane_container(ids, "Lanes", segment_points((0, z0), (0, EXIT_Z), 40)))
                objs.append(empty(ids, "ExitCity", (0, 0, EXIT_Z), 180))
            if east_gap:
                objs.append(box_obj(ids, "Opening", (x1 + 3, -0.04, 0), (8, 0.1, ROAD_W), "Asphalt"))
            name = "%sBorder%s" % (size.capitalize(), variant)
            root = empty(ids, name, children=objs)
            root["id"] = "border"
            write(os.path.join(CITY, "Borders", name + ".json"), name, root)
            key = size + "Border" + variant
            out[key] = ["Prefabs/City/Borders/" + name]
    return out


def gaps(a, b, holes):
    """Pieces of [a, b] with the holes (centre, width) cut out."""
    cuts = sorted((c - w / 2, c + w / 2) for c, w in holes)
    out, start = [], a
    for lo, hi in cuts:
        if lo > start:
            out.append((start, lo))
        start = max(start, hi)
    if start < b:
        out.append((start, b))
    return out


def hills(ids, x0, x1, z0, z1, exit_gap, east_gap):
    out = []
    for k in range(int((x1 - x0) // 150)):
        x = x0 + 75 + 150 * k
        h = 18 + 10 * ((k * 7) % 3)
        out.append(box_obj(ids, "Hill", (x, h / 2 - 4, z1 + 90), (140, h, 100), "Grass"))
        if not (exit_gap and abs(x) < 100):
            out.append(box_obj(ids, "Hill", (x, h / 2 - 4, z0 - 90), (140, h, 100), "Grass"))
    for k in range(int((z1 - z0) // 150)):
        z = z0 + 75 + 150 * k
        h = 16 + 8 * ((k * 5) % 3)
        out.append(box_obj(ids, "Hill", (x0 - 90, h / 2 - 4, z), (100, h, 140), "Grass"))
        if not (east_gap and abs(z) < 100):
            out.append(box_obj(ids, "Hill", (x1 + 90, h / 2 - 4, z), (100, h, 140), "Grass"))
    return out


def tree(ids, x, z):
    return {"id": ids("t"), "prefab": "Prefabs/City/Tree", "transform": {"position": [r(x), 0, r(z)]}}


def write_highway():
    """Highway pieces, authored heading south (-z) from their origin like the exit."""
    out = {}
    hw = 14.0

    def piece(name, path):
        ids = Ids()
        objs = []
        pts = path
        for (a, b) in zip(pts, pts[1:]):
            cx, cz = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
            length = math.dist(a, b) + 0.6
            yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
            objs.append(box_obj(ids, "Road", (cx, -0.04, cz), (hw, 0.1, length), "Asphalt", yaw=yaw))
            objs.append(box_obj(ids, "CentreLine", (cx, 0.02, cz), (0.3, 0.02, length), "LineYellow", yaw=yaw))
            for side in (-1, 1):
                ox, oz = rot(side * (hw / 2 - 0.5), 0, yaw)
                objs.append(box_obj(ids, "EdgeLine", (cx + ox, 0.02, cz + oz), (0.2, 0.02, length), "LineWhite",
                                    yaw=yaw))
                gx, gz = rot(side * (hw / 2 + 1.0), 0, yaw)
                objs.append(box_obj(ids, "GuardRail", (cx + gx, 0.5, cz + gz), (0.2, 0.4, length), "Metal",
                                    collider=True, yaw=yaw))
        objs.append(lane_container(ids, "Lanes", pts[::2] + ([pts[-1]] if len(pts) % 2 == 0 else [])))
        root = empty(ids, name, children=objs)
        root["id"] = "highway"
        write(os.path.join(CITY, "Highway", name + ".json"), name, root)
        out[name] = ["Prefabs/City/Highway/" + name]

    def straight(length, lateral, n=10):
        # S-bend: smooth lateral shift (positive = towards +x) over the length.
        return [(lateral * (3 * (i / n) ** 2 - 2 * (i / n) ** 3), -length * i / n) for i in range(n + 1)]

    def arc(radius, right, n=12):
        # Quarter turn from heading south; right turns towards -x.
        s = -1 if right else 1
        return [(s * radius * (1 - math.cos(math.pi / 2 * i / n)), -radius * math.sin(math.pi / 2 * i / n))
                for i in range(n + 1)]

    piece("forward400", straight(400, 0, 4))
    piece("forwardRight400", straight(400, -100))
    piece("forwardLeft400", straight(400, 100))
    piece("right300", arc(300, True))
    piece("left300", arc(300, False))
    return out


# ---------------------------------------------------------------------------------------------
# Mode groups

CITY_OFFSET = (-1050.0, 0.0, 0.0)  # the city's origin in the world: west of the parking area


def generator_component(blocks, borders, highway, buildings, **extra):
    def refs(paths):
        return [{"asset": p} for p in paths]
    fields = {"largeBlocks": refs(blocks["largeBlocks"]), "bigLargeBlocks": refs(blocks["bigLargeBlocks"])}
    for size in ("mini", "small", "medium", "large"):
        for variant in ("", "Flat", "WithExitOfCity"):
            fields["%sBorder%s" % (size, variant)] = refs(borders["%sBorder%s" % (size, variant)])
    for k, v in highway.items():
        fields[k] = refs(v)
    for k, v in buildings.items():
        fields[k] = refs(v)
    fields.update(extra)
    return {"type": "CityGenerator", "fields": fields}


def write_pool_texture(size=64):
    """White with an alpha that falls from 1 at the centre to 0 at the rim (a smooth cubic), so
    the additive pool has no edge."""
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            u = (x + 0.5) / size * 2 - 1
            v = (y + 0.5) / size * 2 - 1
            t = min(1.0, math.sqrt(u * u + v * v))
            a = 1.0 - t * t * (3 - 2 * t)
            row += bytes((255, 255, 255, int(round(a * 255))))
        rows.append(bytes(row))
    cw.write_png(os.path.join(CITY, "Textures", "LampPool.png"), rows)


def write_materials():
    write_pool_texture()
    for name, m in MATERIALS.items():
        cw.write_material(os.path.join(CITY, "Materials", name + ".json"), m)


def write_connector(ids):
    """Road from the city's east side to the career's parking area (west edge, x = -150)."""
    x_city = CITY_OFFSET[0] + 600 + 6
    x_park = -150.0
    length = x_park - x_city
    cx = (x_city + x_park) / 2 - CITY_OFFSET[0]
    return empty(ids, "ConnectorRoad", children=[
        box_obj(ids, "Road", (cx, -0.04, 0), (length, 0.1, ROAD_W), "Asphalt"),
        box_obj(ids, "CentreLine", (cx, 0.02, 0), (length, 0.02, 0.25), "LineYellow"),
    ])


def ground(ids):
    """One flat collider under everything; the grass is drawn only outside the city's outline
    (the streets and sidewalks cover the inside), so no pixel of the town is drawn twice."""
    half = 3000.0
    cz = -500.0
    x0, x1, z0, z1 = OUTLINES["large"]
    x0, x1, z0, z1 = x0 - 3, x1 + 3, z0 - 3, z1 + 3
    lo, hi, left, right = cz - half, cz + half, -half, half

    def grass(xa, xb, za, zb):
        return {"id": ids("grass"), "name": "Grass",
                "transform": {"position": [r((xa + xb) / 2), -0.06, r((za + zb) / 2)]},
                "components": [
                    {"type": "MeshFilter", "fields": {"primitive": "plane", "shape": {"size": [r(xb - xa), 1, r(zb - za)]}}},
                    {"type": "MeshRenderer", "fields": {"materials": [mref("Grass")], "castShadows": False}}]}
    return {"id": ids("ground"), "name": "CityGround",
            "components": [
                {"type": "MeshCollider", "fields": {
                    "vertices": [[left, -0.06, lo], [left, -0.06, hi], [right, -0.06, hi], [right, -0.06, lo]],
                    "triangles": [0, 1, 2, 0, 2, 3]}}],
            "children": [grass(left, right, lo, z0), grass(left, right, z1, hi),
                         grass(left, x0, z0, z1), grass(x1, right, z0, z1)]}


def day_night(ids, night):
    return {"id": ids("look"), "name": "DayNight", "components": [
        {"type": "DayNightSunLink"},
        {"type": "DayNight", "fields": {
            "materialDay": [mref(d) for d, _ in DAY_NIGHT_PAIRS],
            "materialNight": [mref(n) for _, n in DAY_NIGHT_PAIRS],
            "skyboxDay": mref("SkyDay"), "skyboxNight": mref("SkyNight"),
            "setNightOnEnable": night, "ambientNight": [0.10, 0.11, 0.16, 1]}}]}


def traffic(ids, cars):
    return {"id": ids("traffic"), "name": "TrafficSystem", "components": [
        {"type": "TrafficSystem", "fields": {
            "IaCars": traffic_car_assets(),
            "maxVehiclesWithPlayer": cars, "around": 240}}]}


def online_label(ids):
    """The simulated count of players online, top left (the player-count range is scene data)."""
    text_id = ids("onlineText")
    return {"id": ids("onlineCanvas"), "name": "OnlineCanvas",
            "components": [{"type": "Canvas", "fields": {"scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
                                                          "matchWidthOrHeight": 0.5}},
                           {"type": "RectTransform"}],
            "children": [{"id": ids("onlinePanel"), "name": "OnlinePanel",
                          "components": [
                              {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
                                                                   "anchoredPosition": [190, -60],
                                                                   "sizeDelta": [340, 64]}},
                              {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced",
                                                           "color": [0.10, 0.45, 0.25, 0.85]}},
                              {"type": "OnlineRandomizer", "fields": {
                                  "_minimumOnline": 800, "_maximumOnline": 2400,
                                  "_onlineTemplate": "{0} playing", "_onlineText": {"ref": text_id}}}],
                          "children": [{"id": text_id, "name": "OnlinePlayers", "components": [
                              {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                                   "sizeDelta": [0, 0]}},
                              {"type": "Text", "fields": {"text": "ONLINE", "fontSize": 30, "alignment": "MiddleCenter",
                                                          "color": [1, 1, 1, 1], "raycastTarget": False}}]}]}]}


def drive_timer(ids):
    """Free driving's elapsed-time label, top left: how long this drive has lasted."""
    text_id = ids("timerText")
    return {"id": ids("timerCanvas"), "name": "DriveTimerCanvas",
            "components": [{"type": "Canvas", "fields": {"scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
                                                          "matchWidthOrHeight": 0.5}},
                           {"type": "RectTransform"}],
            "children": [{"id": ids("timerPanel"), "name": "DriveTimer",
                          "components": [
                              {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1],
                                                                   "anchoredPosition": [150, -60],
                                                                   "sizeDelta": [260, 64]}},
                              {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced",
                                                           "color": [0.12, 0.14, 0.19, 0.75]}},
                              {"type": "Timer", "fields": {"timerLabel": {"ref": text_id}}}],
                          "children": [{"id": text_id, "name": "DriveTime", "components": [
                              {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                                   "sizeDelta": [0, 0]}},
                              {"type": "Text", "fields": {"text": "00 : 00 : 00", "fontSize": 30,
                                                          "alignment": "MiddleCenter", "color": [1, 1, 1, 1],
                                                          "raycastTarget": False}}]}]}]}


def write_modes(blocks, borders, highway, buildings):
    for mode, night in (("FreeDrive", False), ("Night", True), ("Online", False)):
        ids = Ids()
        children = [ground(ids), write_connector(ids), day_night(ids, night)]
        children.append({"id": "generator", "name": "CityGenerator",
                         "components": [generator_component(blocks, borders, highway, buildings,
                                                            _generateOnAwake=True, _startSize=4,
                                                            _startWithExit=True)]})
        # The budget the frame affords (the traffic benchmark holds hundreds of cars in a few ms);
        # fewer at night, when the headlights and street lights light the way.
        children.append(traffic(ids, 40 if night else 64))
        children.append({"id": ids("detail"), "name": "CityDetail", "components": [{"type": "CityDetail"}]})
        # The self-driving player while the game's driver switch is on (--autopilot).
        children.append({"id": ids("autopilot"), "name": "CityAutopilot", "components": [{"type": "CityAutopilot"}]})
        if mode == "Online":
            children.append(online_label(ids))
        if mode == "FreeDrive":
            # The 50 city coins; their positions are world positions, so undo the group's offset.
            children.append({"id": "cityCoins", "prefab": "Prefabs/Coins/CityCoins",
                             "transform": {"position": [-CITY_OFFSET[0], -CITY_OFFSET[1], -CITY_OFFSET[2]]}})
            # Getting out of the car and walking (the figure is placed beside the car at run time).
            children.append({"id": "walking", "prefab": "Prefabs/Walking/Walking"})
            children.append(drive_timer(ids))
        children.append(empty(ids, "CitySpawn", (591.0, 0.3, -60.0), 0,
                              comps=[{"type": "CitySpawnPoint", "fields": {"_atCrossing": True}},
                                     {"type": "SpawnPoint"}]))
        root = empty(ids, mode + "Group", CITY_OFFSET, children=children)
        root["id"] = "group"
        root["comment"] = ("City mode group: a size-4 city generated when the group wakes, %s." %
                           ("at night" if night else "by day"))
        write(os.path.join(MODES, mode + ".json"), mode + "Group", root)


def main(argv=None):
    cw.setup(__file__, argv)
    write_materials()
    write_street_light()
    write_tree()
    buildings = write_buildings()
    blocks = write_blocks()
    borders = write_borders()
    highway = write_highway()
    write_modes(blocks, borders, highway, buildings)
    print("city pieces written under", CITY)


if __name__ == "__main__":
    main()
