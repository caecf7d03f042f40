#!/usr/bin/env python3
"""Writes the career level kit and the driving scene.

    python3 tools/level_kit.py            (from the repository root)

Output (committed): content/Prefabs/Level/*.json, content/Prefabs/Level/Materials/*.json and the
kit's sounds content/Prefabs/Level/Sounds/*.wav
(the kit: parking bay, long bay for a car with a trailer, obstacles, parked car, decorations, death zone, ground arrow, the
level referee with its HUD and result panels) and content/scenes/City.json. The mode groups
content/Prefabs/Modes/*.json the scene places are written by their own generators (the career:
tools/levels/make_levels.py; free driving, online and night: tools/city/gen_city.py).

Sizes are metres; the bay's front is +z (the car parks nose first, driving towards +z).
The interface is laid out for a 1280 x 720 reference screen.
"""
import math
import random

import content_writer as cw
from content_writer import asset, call, comp, obj, place, prefab, ref

KIT = "Prefabs/Level"
MAT = KIT + "/Materials/"


# ---- objects ---------------------------------------------------------------------------------

def mesh(primitive, material, **shape):
    return [comp("MeshFilter", primitive=primitive, shape=shape),
            comp("MeshRenderer", materials=[asset(MAT + material)])]


def box_visual(id, size, material, pos=None, rot=None, name=None):
    return obj(id, name=name, comps=mesh("box", material, size=size), pos=pos, rot=rot)


# ---- interface helpers -----------------------------------------------------------------------

def rect(anchor, pos, size, pivot=None):
    f = {"anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos, "sizeDelta": size}
    if pivot:
        f["pivot"] = pivot
    return comp("RectTransform", **f)


FILL = comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0])


def label(id, text, size, anchor=(0.5, 0.5), pos=(0, 0), box=(400, 60), color=(1, 1, 1, 1), name=None, align="MiddleCenter",
          active=None):
    return obj(id, name=name, comps=[rect(list(anchor), list(pos), list(box)),
                          comp("Text", text=text, fontSize=size, alignment=align, color=list(color),
                               raycastTarget=False)], active=active)


def panel(id, anchor, pos, size, color, name=None, children=None, extra=None, active=None, sprite="roundedPanel"):
    comps = [rect(anchor, pos, size), comp("Image", sprite=asset("sprites/" + sprite), type="Sliced", color=color)]
    return obj(id, name=name, comps=comps + (extra or []), children=children, active=active)


def button(id, name, text, anchor, pos, size, color, on_click, font=32, extended=True, extra=None, pad=True):
    kind = "ExtendedButton" if extended else "Button"
    fields = {"targetGraphic": ref(id), "onClick": on_click}
    if not pad:
        fields["padNavigable"] = False  # a game controller's focus skips it
    if extended:
        fields["DisableOnClick"] = True
    return obj(id, name=name, comps=[rect(anchor, pos, size),
                          comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=color),
                          comp(kind, **fields)] + (extra or []),
               children=[label(id + "Label", text, font, box=(size[0], size[1]), name=name.replace("Button", "Label"))])


# ---- materials -------------------------------------------------------------------------------

MATERIALS = {
    "Asphalt": {"shader": "standard", "colors": {"_Color": [0.30, 0.31, 0.33, 1]}, "floats": {"_Glossiness": 0.1}},
    "BayFloor": {"shader": "unlit", "colors": {"_Color": [1, 1, 1, 1]}},
    "BayLine": {"shader": "unlit", "colors": {"_Color": [0.98, 0.82, 0.15, 1]}},
    # Dark on the white marking: the parked state reads by its pattern, whatever colours one sees.
    "BayPattern": {"shader": "unlit", "colors": {"_Color": [0.12, 0.13, 0.16, 1]}},
    "RoadLine": {"shader": "unlit", "colors": {"_Color": [0.92, 0.92, 0.92, 1]}},
    "Arrow": {"shader": "unlit", "colors": {"_Color": [0.98, 0.98, 0.98, 1]}},
    "ConeOrange": {"shader": "standard", "colors": {"_Color": [1.0, 0.42, 0.05, 1]}, "floats": {"_Glossiness": 0.4}},
    "ConeWhite": {"shader": "standard", "colors": {"_Color": [0.95, 0.95, 0.95, 1]}},
    "BarrierRed": {"shader": "standard", "colors": {"_Color": [0.85, 0.12, 0.10, 1]}},
    "BarrierWhite": {"shader": "standard", "colors": {"_Color": [0.95, 0.95, 0.95, 1]}},
    "Concrete": {"shader": "standard", "colors": {"_Color": [0.66, 0.65, 0.62, 1]}},
    "Kerb": {"shader": "standard", "colors": {"_Color": [0.80, 0.80, 0.78, 1]}},
    "ParkedPaint": {"shader": "standard", "colors": {"_Color": [0.20, 0.38, 0.70, 1]}, "floats": {"_Glossiness": 0.6}},
    "ParkedGlass": {"shader": "standard", "colors": {"_Color": [0.10, 0.13, 0.18, 1]}, "floats": {"_Glossiness": 0.9}},
    "Tyre": {"shader": "standard", "colors": {"_Color": [0.06, 0.06, 0.06, 1]}},
    "AlarmLamp": {"shader": "glow", "colors": {"_Color": [1.0, 0.55, 0.1, 1]}, "floats": {"_Intensity": 1.5}},
    "BinGreen": {"shader": "standard", "colors": {"_Color": [0.15, 0.45, 0.22, 1]}},
    "Cardboard": {"shader": "standard", "colors": {"_Color": [0.70, 0.52, 0.32, 1]}},
    # WaveSpeed and _WaveScale drive WaterSample's scrolling _WaveOffset (cycles per 20 s).
    "Water": {"shader": "standard", "colors": {"_Color": [0.10, 0.35, 0.60, 1]},
              "floats": {"_Glossiness": 0.95, "_WaveScale": 1.0}, "vectors": {"WaveSpeed": [1.0, 0.5, -0.7, 0.3]}},
    "Grass": {"shader": "standard", "colors": {"_Color": [0.30, 0.50, 0.22, 1]}},
    "Sparks": {"shader": "glow", "colors": {"_Color": [1.0, 0.8, 0.3, 1]}, "floats": {"_Intensity": 1}},
}


# ---- sounds ----------------------------------------------------------------------------------

RATE = 22050
SND = KIT + "/Sounds/"


def write_wav(name, samples):
    cw.write_wav(SND + name + ".wav", samples, RATE)


def tone(freq, seconds, volume=0.5, attack=0.01, release=0.08, harmonics=(1.0, 0.35, 0.15)):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * min(1.0, (seconds - t) / release)
        v = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(volume * env * v / sum(harmonics))
    return out


def sounds():
    # Win: a rising major arpeggio. Lose: a falling minor third and a low slide.
    win = []
    for f in (523.25, 659.25, 783.99):
        win += tone(f, 0.14, 0.5)
    win += tone(1046.5, 0.45, 0.55, release=0.3)
    write_wav("Win", win)
    lose = tone(392.0, 0.22, 0.5) + tone(329.63, 0.22, 0.5)
    n = int(0.6 * RATE)
    lose += [0.5 * min(1.0, (n - i) / (0.3 * RATE)) * math.sin(2 * math.pi * (261.6 - 80 * i / n) * i / RATE)
             for i in range(n)]
    write_wav("Lose", lose)
    # Touch: a short two-tone warning beep.
    write_wav("Touch", tone(880, 0.12, 0.45, harmonics=(1.0, 0.5)) + tone(660, 0.2, 0.45, harmonics=(1.0, 0.5)))
    # Car alarm: a siren sweeping up and down, two seconds.
    siren, phase = [], 0.0
    for i in range(int(2.0 * RATE)):
        t = i / RATE
        f = 850 + 350 * math.sin(2 * math.pi * 2.5 * t)
        phase += 2 * math.pi * f / RATE
        env = min(1.0, t / 0.02) * min(1.0, (2.0 - t) / 0.1)
        siren.append(0.35 * env * (math.sin(phase) + 0.3 * math.sin(3 * phase)))
    write_wav("Siren", siren)
    # Bang: a burst of noise with a fast decay (seeded, so the file never changes).
    rnd = random.Random(7)
    bang, low = [], 0.0
    for i in range(int(0.35 * RATE)):
        low = 0.7 * low + 0.3 * rnd.uniform(-1, 1)
        bang.append(0.8 * math.exp(-i / (0.06 * RATE)) * low * 2)
    write_wav("Bang", bang)


def sound(name):
    return asset(SND + name)


# ---- the kit ---------------------------------------------------------------------------------

def bay_volumes(corners):
    # The referee's sensors of a bay: a corner volume per (number, x, z) and the front and back
    # volumes around the car's centre at the origin.
    kids = [obj("corner%d" % n, name="Corner%d" % n, comps=[
        comp("BoxCollider", isTrigger=True, size=[0.5, 1.4, 0.8]),
        comp("ParkingTrigger", tNum=n)], pos=[x, 0.7, z]) for n, x, z in corners]
    kids.append(obj("front", name="FrontVolume", comps=[comp("BoxCollider", isTrigger=True, size=[2.4, 1.4, 2.0]),
                                            comp("TriggerFrontBack", triggerType="Front")], pos=[0, 0.7, 2.1]))
    kids.append(obj("back", name="BackVolume", comps=[comp("BoxCollider", isTrigger=True, size=[2.4, 1.4, 2.0]),
                                          comp("TriggerFrontBack", triggerType="Back")], pos=[0, 0.7, -2.1]))
    return kids


def parked_pattern(centre_z, depth):
    """Chevrons pointing into the bay, shown by the referee while the car stands parked: the
    parked state reads by shape and pattern, not only by the marking's colour (white/green)."""
    kids = []
    n = max(2, int(depth // 1.4))
    for i in range(n):
        z = centre_z - depth / 2 + (i + 0.5) * depth / n
        for side in (-1, 1):
            kids.append(box_visual("chevron%d%s" % (i, "L" if side < 0 else "R"), [0.18, 0.013, 1.1], "BayPattern",
                                   pos=[0.37 * side, 0.008, z - 0.2], rot=[0, -45 * side, 0],
                                   name="Chevron"))
    return obj("parkedPattern", name="ParkedPattern", active=False, children=kids,
               comment="Shown with the green marking while the car is parked (the referee finds it by name).")


def parking_bay():
    # Inside the yellow lines: 2.8 m wide, 5.6 m deep, open at the back (-z). The corner volumes
    # sit inside the footprint of any of the game's cars when it stands in the middle, so a car
    # touches all four only while it is roughly centred; the end volumes take the car's "Front"
    # and "Back" colliders, wherever a car of 3.7 to 5 m puts them.
    corners = [(1, -0.35, 1.2), (2, 0.35, 1.2), (3, -0.35, -1.2), (4, 0.35, -1.2)]
    kids = [
        obj("marking", name="BayMarking", comps=mesh("box", "BayFloor", size=[2.7, 0.01, 5.5]), pos=[0, 0.006, 0],
            comment="The referee's ParkRenderer: white, green while the car is parked."),
        box_visual("lineL", [0.15, 0.012, 5.8], "BayLine", pos=[-1.475, 0.007, 0.075], name="LineLeft"),
        box_visual("lineR", [0.15, 0.012, 5.8], "BayLine", pos=[1.475, 0.007, 0.075], name="LineRight"),
        box_visual("lineHead", [3.1, 0.012, 0.15], "BayLine", pos=[0, 0.007, 2.9], name="LineHead"),
        parked_pattern(0.0, 5.0),
    ]
    kids += bay_volumes(corners)
    return prefab("ParkingBay", obj("bay", name="ParkingBay", children=kids,
                                    comment="Parking bay, front towards +z. Place it where the car must park."))


def long_bay():
    # A bay for a car towing the trailer (Prefabs/Trailer/Trailer), driven in nose first: 2.9 m
    # wide, 10.6 m deep, open at the back (-z). The car's centre belongs at the origin. The car
    # holds the front corners and both end volumes (as in the short bay); the back corners sit
    # where the towed trailer's body stands behind any of the game's cars (its hitch is 0.3 m
    # behind the car's "Back" collider: the trailer's body then spans about z -6.45 to -3.45
    # behind the shortest car and -7.25 to -4.25 behind the longest).
    corners = [(1, -0.35, 1.1), (2, 0.35, 1.1), (3, -0.35, -5.35), (4, 0.35, -5.35)]
    kids = [
        obj("marking", name="BayMarking", comps=mesh("box", "BayFloor", size=[2.8, 0.01, 10.6]), pos=[0, 0.006, -2.4],
            comment="The referee's ParkRenderer: white, green while the car and trailer are parked."),
        box_visual("lineL", [0.15, 0.012, 10.9], "BayLine", pos=[-1.525, 0.007, -2.25], name="LineLeft"),
        box_visual("lineR", [0.15, 0.012, 10.9], "BayLine", pos=[1.525, 0.007, -2.25], name="LineRight"),
        box_visual("lineHead", [3.2, 0.012, 0.15], "BayLine", pos=[0, 0.007, 3.0], name="LineHead"),
        parked_pattern(-2.4, 10.0),
    ]
    kids += bay_volumes(corners)
    return prefab("LongBay", obj("bay", name="LongBay", children=kids,
                                 comment="Long bay for a car with its trailer, front towards +z; the car's centre at the origin."))


def counted(id, name, size, visuals, pos_y):
    return obj(id, name=name, comps=[comp("BoxCollider", size=size, center=[0, pos_y, 0]), comp("CollisionItem")], children=visuals)


def cone():
    return prefab("Cone", obj("cone", name="Cone", comps=[comp("Rigidbody", mass=4, drag=0.5, angularDrag=0.5),
                                             comp("BoxCollider", size=[0.42, 0.72, 0.42], center=[0, 0.36, 0]),
                                             comp("CollisionItem")], children=[
        box_visual("base", [0.46, 0.04, 0.46], "ConeOrange", pos=[0, 0.02, 0], name="Base"),
        obj("body", name="Body", comps=mesh("cone", "ConeOrange", radius=0.2, height=0.68, segments=16), pos=[0, 0.38, 0]),
        obj("stripe", name="Stripe", comps=mesh("cylinder", "ConeWhite", radius=0.135, height=0.08, segments=16), pos=[0, 0.45, 0]),
    ], comment="Traffic cone: a counted obstacle, light enough to be knocked over."))


def barrier():
    kids = [box_visual("rail", [2.0, 0.3, 0.12], "BarrierWhite", pos=[0, 0.8, 0], name="Rail")]
    for i, x in enumerate([-0.75, -0.25, 0.25, 0.75]):
        kids.append(box_visual("band%d" % i, [0.22, 0.31, 0.13], "BarrierRed", pos=[x, 0.8, 0], name="Band"))
    for i, x in enumerate([-0.9, 0.9]):
        kids.append(box_visual("leg%d" % i, [0.1, 0.8, 0.1], "BarrierWhite", pos=[x, 0.4, 0], name="Leg"))
        kids.append(box_visual("foot%d" % i, [0.14, 0.06, 0.6], "BarrierRed", pos=[x, 0.03, 0], name="Foot"))
    return prefab("Barrier", obj("barrier", name="Barrier", comps=[comp("BoxCollider", size=[2.0, 0.95, 0.6], center=[0, 0.475, 0]),
                                                       comp("CollisionItem")], children=kids,
                                 comment="Red and white barrier, 2 m long: a counted obstacle."))


def wall():
    return prefab("Wall", obj("wall", name="Wall", comps=[comp("BoxCollider", size=[4, 1.2, 0.3], center=[0, 0.6, 0]),
                                             comp("CollisionItem")],
                              children=[box_visual("block", [4, 1.2, 0.3], "Concrete", pos=[0, 0.6, 0], name="Block")],
                              comment="Concrete wall 4 m long, 1.2 m high: a counted obstacle. Scale x to lengthen."))


def kerb():
    return prefab("Kerb", obj("kerb", name="Kerb", comps=[comp("BoxCollider", size=[2, 0.3, 0.3], center=[0, 0.15, 0]),
                                             comp("CollisionItem")],
                              children=[box_visual("stone", [2, 0.3, 0.3], "Kerb", pos=[0, 0.15, 0], name="Stone")],
                              comment="Kerb stone 2 m long: high enough that the body touches it. A counted obstacle."))


def parked_car():
    lamps = []
    for i, (x, z) in enumerate([(-0.75, 2.08), (0.75, 2.08), (-0.75, -2.08), (0.75, -2.08)]):
        lamps.append(obj("lamp%d" % i, name="AlarmLamp", comps=[comp("Light", type="Point", color=[1, 0.55, 0.1], intensity=2.5, range=6),
                                                     *mesh("sphere", "AlarmLamp", radius=0.09, segments=10)],
                         pos=[x, 0.72, z]))
    for c in lamps:  # the lamps start dark; the alarm toggles them
        c["components"][0]["enabled"] = False
    wheels = []
    for i, (x, z) in enumerate([(-0.86, 1.35), (0.86, 1.35), (-0.86, -1.35), (0.86, -1.35)]):
        wheels.append(obj("wheel%d" % i, name="Wheel", comps=mesh("cylinder", "Tyre", radius=0.34, height=0.24, segments=18),
                          pos=[x, 0.34, z], rot=[0, 0, 90]))
    kids = [
        obj("shell", name="Shell", comps=mesh("roundedBox", "ParkedPaint", size=[1.76, 0.7, 4.2], corner=0.14), pos=[0, 0.62, 0]),
        obj("cabin", name="Cabin", comps=mesh("roundedBox", "ParkedGlass", size=[1.56, 0.55, 2.2], corner=0.12), pos=[0, 1.22, -0.2]),
    ] + wheels + lamps
    return prefab("ParkedCar", obj("car", name="ParkedCar", comps=[
        comp("BoxCollider", size=[1.8, 1.5, 4.2], center=[0, 0.75, 0]),
        comp("AudioSource", clip=sound("Siren"), loop=False, playOnAwake=False, spatialBlend=1, maxDistance=60),
        comp("CollisionItemCar", AlarmLights=[ref("lamp%d" % i) for i in range(4)], AlarmDelay=0.5)], children=kids,
        comment="A parked car: a counted obstacle whose alarm lamps flash and siren sounds when hit."))


def decorative(name, size, material, mass, comment):
    return prefab(name, obj("prop", name=name, comps=[
        comp("Rigidbody", mass=mass, drag=0.2, angularDrag=0.3),
        comp("BoxCollider", size=size, center=[0, size[1] / 2, 0]),
        comp("AudioSource", playOnAwake=False, spatialBlend=1, maxDistance=40),
        comp("ParticleSystem", burstCount=16, startSpeed=3, startLifetime=0.5, startSize=0.06, gravityModifier=0.5,
             spreadAngle=80, material=asset(MAT + "Sparks")),
        comp("CollidableObject", _sounds=[sound("Bang"), sound("Bang")])],
        children=[box_visual("shape", size, material, pos=[0, size[1] / 2, 0], name="Shape")], comment=comment))


def death_zone():
    return prefab("DeathZone", obj("zone", name="DeathZone", comps=[comp("BoxCollider", isTrigger=True, size=[10, 2, 10],
                                                           center=[0, 1, 0])],
                                   children=[obj("surface", name="Water", pos=[0, 0.01, 0],
                                                 comps=mesh("box", "Water", size=[10, 0.02, 10]) + [comp("WaterSample")])],
                                   tag="DeathZone",
                                   comment="Water (or a drop): driving into it loses the level. Scale x and z to fit."))


def ground_arrow():
    # The car drives over the arrows on its way: each chimes, sparkles and goes, a trail that
    # shows what is left of the way.
    pick = [comp("BoxCollider", isTrigger=True, size=[1.6, 1.5, 2.6], center=[0, 0.75, -0.1]),
            comp("SimpleCollectibleScript", rotate=False, collectSound=asset("Prefabs/Coins/Sounds/Collect"),
                 collectEffect=asset("Prefabs/Coins/CoinSparkle"))]
    return prefab("GroundArrow", obj("arrow", name="GroundArrow", comps=pick, children=[
        box_visual("shaft", [0.45, 0.01, 1.8], "Arrow", pos=[0, 0.006, -0.5], name="Shaft"),
        obj("headRoot", name="Head", pos=[0, 0.006, 0.4], scale=[1, 0.01, 1], children=[
            obj("head", name="HeadShape", comps=mesh("cone", "Arrow", radius=0.7, height=1.0, segments=3), rot=[90, 0, 0],
                pos=[0, 0, 0.2])]),
    ], comment="An arrow painted on the ground, pointing along +z: shows the way to the bay."))


# ---- the referee -----------------------------------------------------------------------------

def stars_row(id, name, gold, active=False):
    kids = []
    for i in range(3):
        kids.append(obj("%s%d" % (id, i), name="Star", comps=[rect([0.5, 0.5], [(i - 1) * 110, 0], [96, 96]),
                                                   comp("Image", sprite=asset("sprites/star"),
                                                        color=[1, 0.8, 0.15, 1] if i < gold else [0.35, 0.37, 0.42, 1],
                                                        raycastTarget=False)]))
    return obj(id, name=name, comps=[rect([0.5, 1], [0, -150], [340, 100])], children=kids, active=active)


def finish_panel():
    C = [0.5, 0]
    kids = [
        label("finishTitle", "PARKED!", 56, anchor=(0.5, 1), pos=(0, -60), box=(600, 70), color=(0.55, 1, 0.55, 1),
              name="FinishTitle"),
        stars_row("starsNone", "StarsNone", 0, active=True),
        stars_row("stars1", "Stars1", 1), stars_row("stars2", "Stars2", 2), stars_row("stars3", "Stars3", 3),
        label("finishScore", "", 32, anchor=(0.5, 1), pos=(0, -235), box=(600, 44), color=(1, 0.85, 0.3, 1),
              name="FinishScore"),
        label("best", "Best Time : 00:00", 28, anchor=(0.5, 1), pos=(0, -282), box=(600, 40), name="BestTime"),
        label("current", "CurrentTime : 00:00", 28, anchor=(0.5, 1), pos=(0, -322), box=(600, 40), name="CurrentTime"),
        label("finishLoading", "", 26, anchor=(0.5, 0), pos=(0, 140), box=(400, 36), color=(0.8, 0.85, 0.9, 1),
              name="LoadingText"),
        button("finishExit", "ExitButton", "MENU", C, [-200, 70], [170, 80], [0.45, 0.47, 0.55, 1],
               [call("finishPanel", "Success", "Exit")]),
        button("finishRetry", "RetryButton", "RETRY", C, [0, 70], [170, 80], [0.85, 0.55, 0.15, 1],
               [call("finishPanel", "Success", "Retry")]),
        # NEXT: the next level's index first, then the reload that plays it.
        button("finishNext", "ContinueButton", "NEXT", C, [200, 70], [170, 80], [0.2, 0.65, 0.35, 1],
               [call("finishNext", "NextLevelButton", "IncreaseLevelIndex"), call("finishPanel", "Success", "Retry")],
               extra=[comp("NextLevelButton")]),
        # The attempt just won, played again in the viewer; shown only when it was recorded.
        button("finishWatch", "WatchReplayButton", "WATCH REPLAY", C, [0, 195], [300, 56], [0.25, 0.42, 0.7, 1],
               [call("finishPanel", "WatchReplay", "WatchLast")], font=26),
    ]
    inner = panel("finishBox", [0.5, 0.5], [0, 0], [680, 570], [0.17, 0.2, 0.27, 0.97], name="FinishBox", children=kids)
    return obj("finishPanel", name="FinishPanel", comps=[FILL, comp("Image", color=[0, 0, 0, 0.5]),
                                              comp("FinishedLevelStatsPopUp"),
                                              comp("Success", LoadingTXT=ref("finishLoading")),
                                              comp("WatchReplay", _button=ref("finishWatch"))], children=[inner], active=False)


def replay_viewer():
    # The viewer's bar over the re-run scene: the time bar across it, the buttons beneath, the
    # title and the clock above it, each row clear of the next (rows from the bar's top: title
    # 4-40, time bar 49-75, buttons 82-138 of 150). Above every other canvas (the level's pop-ups
    # included).
    B = [0.5, 0]
    blue, grey = [0.25, 0.42, 0.7, 1], [0.3, 0.33, 0.4, 1]

    def act(method):
        return [call("viewer", "ReplayViewer", method)]

    bar_kids = [
        label("viewerTitle", "REPLAY", 28, anchor=(0, 1), pos=(230, -22), box=(440, 36), name="ViewerTitle", align="MiddleLeft"),
        label("viewerClock", "0:00.0 / 0:00.0", 26, anchor=(1, 1), pos=(-130, -22), box=(240, 36), name="ViewerClock",
              align="MiddleRight"),
        obj("timeBar", name="TimeBar", comps=[
            rect([0.5, 1], [0, -62], [1180, 26]),
            comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=[1, 1, 1, 0.18]),
            comp("Slider", minValue=0, maxValue=1, value=0, fillRect=ref("timeBarFill"), onValueChanged=act("Seek"))],
            children=[obj("timeBarFill", name="Fill", comps=[
                comp("RectTransform", anchorMin=[0, 0], anchorMax=[0, 1], sizeDelta=[0, 0]),
                comp("Image", color=[0.96, 0.76, 0.22, 1])])]),
        button("viewerBack", "ViewerBackButton", "BACK", B, [-520, 40], [150, 56], [0.45, 0.47, 0.55, 1], act("Back"),
               font=26, extended=False),
        button("viewerPlay", "ViewerPlayButton", "PAUSE", B, [-330, 40], [150, 56], blue, act("TogglePlay"), font=26,
               extended=False),
        button("viewerStep", "ViewerStepButton", "STEP", B, [-165, 40], [140, 56], blue, act("StepOnce"), font=26,
               extended=False),
        button("viewerSlower", "ViewerSlowerButton", "SLOWER", B, [10, 40], [150, 56], grey, act("Slower"), font=26,
               extended=False),
        label("viewerSpeed", "1x", 28, anchor=(0.5, 0), pos=(135, 40), box=(90, 56), name="ViewerSpeed"),
        button("viewerFaster", "ViewerFasterButton", "FASTER", B, [260, 40], [150, 56], grey, act("Faster"), font=26,
               extended=False),
        button("viewerCamera", "ViewerCameraButton", "CAMERA", B, [460, 40], [170, 56], blue, act("NextCamera"), font=26,
               extended=False),
    ]
    return prefab("ReplayViewer", obj("viewer", name="ReplayViewer", comps=[
        comp("Canvas", scaleMode="ScaleWithScreenSize", referenceResolution=[1280, 720], matchWidthOrHeight=0.5,
             sortingOrder=40),
        comp("RectTransform"),
        comp("ReplayViewer", _title=ref("viewerTitle"), _clock=ref("viewerClock"),
             _playLabel=ref("viewerPlayLabel"), _speedLabel=ref("viewerSpeed"),
             _timeBar=ref("timeBar"))],
        children=[panel("viewerBar", B, [0, 79], [1240, 150], [0.1, 0.12, 0.16, 0.88], name="ViewerBar", children=bar_kids)],
        comment="The viewer of a recorded attempt: play, pause, one step, speed, camera, the time bar and Back."))


def stat_box(id, name, caption, value_id, value_name, value, x):
    # The outer image is the statistic's frame (painted red when it lost the level).
    return panel(id, [0.5, 1], [x, -250], [260, 160], [0.45, 0.48, 0.56, 1], name=name, children=[
        panel(id + "Inner", [0.5, 0.5], [0, 0], [244, 144], [0.22, 0.24, 0.31, 1], name=name + "Inner", children=[
            label(id + "Caption", caption, 26, anchor=(0.5, 1), pos=(0, -28), box=(240, 36), color=(0.8, 0.85, 0.9, 1),
                  name=name + "Caption"),
            label(value_id, value, 48, anchor=(0.5, 0), pos=(0, 42), box=(240, 60), name=value_name)])])


def failed_panel():
    C = [0.5, 0]
    kids = [
        label("failedTitle", "LEVEL FAILED", 52, anchor=(0.5, 1), pos=(0, -60), box=(600, 66), color=(1, 0.45, 0.4, 1),
              name="FailedTitle"),
        label("failedReason", "", 32, anchor=(0.5, 1), pos=(0, -125), box=(600, 44), name="FailedReason"),
        stat_box("timeStat", "TimeStat", "TIME", "failedTime", "FailedTime", "00:00", -140),
        stat_box("touchStat", "TouchStat", "TOUCHES", "failedTouches", "FailedTouches", "0", 140),
        label("failedLoading", "", 26, anchor=(0.5, 0), pos=(0, 140), box=(400, 36), color=(0.8, 0.85, 0.9, 1),
              name="LoadingText"),
        button("failedExit", "ExitButton", "MENU", C, [-110, 70], [190, 80], [0.45, 0.47, 0.55, 1],
               [call("failedPanel", "Success", "Exit")]),
        button("failedRetry", "RetryButton", "RETRY", C, [110, 70], [190, 80], [0.85, 0.55, 0.15, 1],
               [call("failedPanel", "Success", "Retry")]),
    ]
    inner = panel("failedBox", [0.5, 0.5], [0, 0], [680, 500], [0.2, 0.16, 0.18, 0.97], name="FailedBox", children=kids)
    return obj("failedPanel", name="FailedPanel", comps=[
        FILL, comp("Image", color=[0, 0, 0, 0.5]), comp("LevelStatusPopUp"),
        comp("FailedLevelStatsPopUp", _timeText=ref("failedTime"), _timeRelatedText=[ref("timeStatCaption")],
             _timeFrame=ref("timeStat"), _touchText=ref("failedTouches"), _touchRelatedText=[ref("touchStatCaption")],
             _touchFrame=ref("touchStat"), _reasonText=ref("failedReason")),
        comp("Success", LoadingTXT=ref("failedLoading"))], children=[inner], active=False)


def referee():
    TL = [0, 1]
    hud_kids = [
        panel("titlePanel", [0.5, 1], [-20, -62], [520, 100], [0.12, 0.14, 0.19, 0.75], name="TitlePanel", children=[
            label("levelTitle", "LEVEL", 34, anchor=(0.5, 1), pos=(0, -30), box=(500, 50), name="LevelTitle"),
            label("levelHint", "Park in the bay", 24, anchor=(0.5, 0), pos=(0, 24), box=(510, 36),
                  color=(0.9, 0.92, 0.95, 1), name="LevelHint")]),
        panel("timePanel", TL, [140, -60], [230, 84], [0.12, 0.14, 0.19, 0.82], name="TimeDownMenu", children=[
            label("timeCaption", "TIME", 20, anchor=(0.5, 1), pos=(0, -16), box=(220, 26), color=(0.75, 0.8, 0.88, 1),
                  name="TimeCaption"),
            label("timeText", "01:00", 40, anchor=(0.5, 0), pos=(0, 26), box=(220, 48), name="TimeText")]),
        panel("touchPanel", TL, [140, -155], [230, 84], [0.12, 0.14, 0.19, 0.82], name="TouchPanel", children=[
            label("touchCaption", "TOUCHES (4 LOSE)", 20, anchor=(0.5, 1), pos=(0, -16), box=(220, 26),
                  color=(0.75, 0.8, 0.88, 1), name="TouchCaption"),
            label("touchCount", "0", 40, anchor=(0.5, 0), pos=(0, 26), box=(220, 48), name="CollisionCount")]),
        panel("parkedPanel", [0.5, 0.5], [0, 195], [300, 90], [0.1, 0.45, 0.2, 0.85], name="ParkedMenu", active=False,
              children=[label("parkedLabel", "PARKED", 40, box=(280, 60), name="ParkedLabel"),
                        label("parkedCount", "0", 24, anchor=(1, 0.5), pos=(-20, 0), box=(40, 40), name="ParkedCount",
                              color=(1, 1, 1, 0))]),
        button("helpButton", "HelpButton", "?", TL, [70, -250], [80, 80], [0.12, 0.14, 0.19, 0.82],
               [call("finishPanel", "Success", "ActiveHelper")], font=40, extended=False, pad=False),
        panel("helper", [0.5, 0.5], [0, 0], [620, 220], [0.1, 0.12, 0.16, 0.92], name="Helper", active=False,
              extra=[comp("Button", targetGraphic=ref("helper"), onClick=[call("finishPanel", "Success", "ActiveHelper")])],
              children=[label("helperText", "Drive into the bay nose first.\nAll four corners and both ends must be "
                                            "inside.\nEach touch costs a star; the fourth loses.\n(Tap to close.)", 26,
                              box=(580, 200), name="HelperText")]),
        finish_panel(),
        failed_panel(),
    ]
    hud = obj("hud", name="LevelHud", comps=[comp("Canvas", scaleMode="ScaleWithScreenSize", referenceResolution=[1280, 720], matchWidthOrHeight=0.5,
                                       sortingOrder=10), comp("RectTransform")], children=hud_kids)
    return prefab("Referee", obj("referee", name="Referee", comps=[
        comp("ParkingManager", FinishMenu=ref("finishPanel"), TimerCountMen=ref("parkedPanel"),
             FailedMenu=ref("failedPanel"), CountDownText=ref("parkedCount"), CollistionCountText=ref("touchCount"),
             Helper=ref("helper"), AlarmSound=ref("referee", "AudioSource"), star1=ref("stars1"), star2=ref("stars2"),
             star3=ref("stars3"), clipSucces=sound("Win"), clipLost=sound("Lose"),
             timeLimit=True, TimeDownMenu=ref("timePanel"), bestTime=ref("best"), currentTime=ref("current"),
             FinishScoreText=ref("finishScore"),
             _text=ref("timeText"), seconds=0, minutes=1),
        comp("AudioSource", clip=sound("Touch"), playOnAwake=False, spatialBlend=0, volume=0.8),
        comp("DeathZoneFailure")], children=[hud], tag="Manager",
        comment="The level's referee with its HUD and result panels. A level overrides the time (timeLimit, "
                "minutes, seconds), ParkRenderer (its bay's marking), the title and the hint."))


def write(rel, data):
    cw.write_json(rel, data)


def kit():
    sounds()
    for name, m in MATERIALS.items():
        write(MAT + name + ".json", m)
    write(KIT + "/ParkingBay.json", parking_bay())
    write(KIT + "/ReplayViewer.json", replay_viewer())
    write(KIT + "/LongBay.json", long_bay())
    write(KIT + "/Cone.json", cone())
    write(KIT + "/Barrier.json", barrier())
    write(KIT + "/Wall.json", wall())
    write(KIT + "/Kerb.json", kerb())
    write(KIT + "/ParkedCar.json", parked_car())
    write(KIT + "/Bin.json", decorative("Bin", [0.6, 1.0, 0.6], "BinGreen", 25,
                                        "Wheelie bin: knocked about, sparks and a bang, no penalty."))
    write(KIT + "/Box.json", decorative("Box", [0.7, 0.5, 0.7], "Cardboard", 8,
                                        "Cardboard box: knocked about, sparks and a bang, no penalty."))
    write(KIT + "/DeathZone.json", death_zone())
    write(KIT + "/GroundArrow.json", ground_arrow())
    write(KIT + "/Referee.json", referee())


# ---- placeholder mode groups and the sample level ----------------------------------------------

# ---- the driving scene ------------------------------------------------------------------------

def pointer(down, up):
    return comp("EventTrigger", triggers=[{"eventID": "PointerDown", "callback": down}, {"eventID": "PointerUp", "callback": up}])


def touch_call(method, *args):
    return [call("controller", "ControlLayout", "UseTouch"), call("controller", "InputSystem", method, *args)]


def controller():
    """The driving input and the on-screen controls: hidden as a whole when a level ends."""
    BL, BR = [0, 0], [1, 0]
    img = lambda sprite, color, **kw: comp("Image", sprite=asset("sprites/" + sprite), color=color, **kw)
    release_steer = [call("controller", "InputSystem", "SteerRelease")]
    release_pedal = [call("controller", "InputSystem", "ThrottleRelease")]
    arrows = obj("arrows", name="ArrowKeys", children=[
        obj("left", name="LeftArrow", comps=[rect(BL, [110, 120], [150, 150]), img("arrowLeft", [1, 1, 1, 0.85]),
                                  pointer(touch_call("Steer", False), release_steer)]),
        obj("right", name="RightArrow", comps=[rect(BL, [290, 120], [150, 150]), img("arrowRight", [1, 1, 1, 0.85]),
                                    pointer(touch_call("Steer", True), release_steer)])],
        comment="Shown by the InputSystem when ControlType is 1.")
    wheel = obj("wheel", name="SteeringWheelControl", comps=[
        rect(BL, [200, 190], [300, 300]), img("steeringWheel", [1, 1, 1, 0.85]),
        comp("EventTrigger", triggers=[{"eventID": "PointerDown", "callback": [call("controller", "ControlLayout", "UseTouch")]}]),
        comp("SteeringWheel", UI_Element=ref("wheel"), inputSystem=ref("controller", "InputSystem"))],
        comment="Shown for ControlType 0; drag it round to steer.")
    touch = obj("touch", name="TouchControls", children=[
        obj("gas", name="GasPedal", comps=[rect(BR, [-110, 150], [130, 230]), img("pedalGas", [0.75, 0.95, 0.75, 0.9]),
                                pointer(touch_call("ThrottleForward"), release_pedal)]),
        obj("brake", name="BrakePedal", comps=[rect(BR, [-270, 130], [140, 190]), img("pedalBrake", [0.95, 0.75, 0.75, 0.9]),
                                    pointer(touch_call("ThrottleBackwards"), release_pedal)]),
        obj("handBrake", name="HandBrakeButton", comps=[
            rect(BR, [-190, 345], [120, 120]), img("roundedPanel", [0.8, 0.3, 0.25, 0.85], type="Sliced"),
            pointer(touch_call("Brake", True), [call("controller", "InputSystem", "Brake", False)])],
            children=[label("handBrakeLabel", "(P)", 40, box=(120, 120), name="HandBrakeLabel")])],
        comment="Pedals and hand brake: hidden for the keyboard layout.")
    return obj("controller", name="Controller", comps=[
        # A game controller has buttons of its own for the driving controls: its focus skips them.
        comp("Canvas", scaleMode="ScaleWithScreenSize", referenceResolution=[1280, 720], matchWidthOrHeight=0.5, sortingOrder=1,
             padNavigable=False),
        comp("RectTransform"),
        comp("ControlLayout", _input=ref("controller", "InputSystem"), _steeringWheel=ref("wheel"),
             _touchControls=ref("touch"), _keyboardTakesOver=True),
        comp("InputSystem", controllType="Keyboard", arrowKeys=ref("arrows")),
        comp("CameraManager", camerasName=["Main Camera", "Top Camera"], CameraID=0)],
        children=[arrows, wheel, touch],
        comment="Driving input of the stored ControlType (the settings choose it) and its on-screen controls.")


def game_canvas():
    TR = [1, 1]
    dark = [0.15, 0.17, 0.22, 0.85]
    small = lambda id, name, text, x, on_click, font=28: obj(id, name=name, comps=[
        rect(TR, [x, -70], [96, 96]), comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=dark),
        comp("Button", targetGraphic=ref(id), onClick=on_click)],
        children=[label(id + "Label", text, font, box=(96, 96), name=name.replace("Button", "Label"))])
    pause = obj("pause", name="PauseButton", comps=[
        rect(TR, [-70, -70], [96, 96]), comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=dark),
        comp("PauseButton"), comp("Button", targetGraphic=ref("pause"), onClick=[call("pause", "PauseButton", "ShowPopUp")])],
        children=[label("pauseLabel", "II", 44, box=(96, 96), name="PauseLabel")])
    leave_yes = obj("leaveYes", name="LeaveConfirmButton", comps=[
        rect([0.5, 0], [-195, 80], [170, 80]),
        comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=[0.8, 0.3, 0.25, 1]),
        comp("ExtendedButton", DisableOnClick=True, targetGraphic=ref("leaveYes"),
             onClick=[call("loader", "SceneLoader", "LoadGarage")])],
        children=[label("leaveYesLabel", "MENU", 32, box=(170, 80), name="LeaveConfirmLabel")])
    # Career levels only (the mode setter shows it with the career group): the same level
    # again from its start, through the usual scene switch.
    leave_restart = obj("leaveRestart", name="LeaveRestartButton", active=False, comps=[
        rect([0.5, 0], [0, 80], [170, 80]),
        comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=[0.22, 0.45, 0.75, 1]),
        comp("ExtendedButton", DisableOnClick=True, targetGraphic=ref("leaveRestart"),
             onClick=[call("hub", "GameUIEvents", "SendRestartButtonClicked"), call("loader", "SceneLoader", "LoadCity")])],
        children=[label("leaveRestartLabel", "RESTART", 28, box=(170, 80), name="LeaveRestartLabel")])
    leave_no = obj("leaveNo", name="LeaveCancelButton", comps=[
        rect([0.5, 0], [195, 80], [170, 80]),
        comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=[0.2, 0.6, 0.35, 1]),
        comp("LeaveCancelButton"),
        comp("Button", targetGraphic=ref("leaveNo"), onClick=[call("leaveNo", "LeaveCancelButton", "HidePopUp")])],
        children=[label("leaveNoLabel", "DRIVE", 32, box=(170, 80), name="LeaveCancelLabel")])
    # A free hint in career levels: a ghost drives a planned way into the bay (the game resumes).
    show_me = obj("showMe", name="ShowMeButton", comps=[
        rect([0.5, 0.5], [0, 10], [340, 60]),
        comp("Image", sprite=asset("sprites/roundedPanel"), type="Sliced", color=[0.25, 0.45, 0.75, 1]),
        comp("ShowMe"),
        comp("Button", targetGraphic=ref("showMe"), onClick=[call("showMe", "ShowMe", "Play"),
                                                             call("leaveNo", "LeaveCancelButton", "HidePopUp")])],
        children=[label("showMeLabel", "SHOW ME (free hint)", 26, box=(340, 60), name="ShowMeLabel")])
    leave = obj("leave", name="LeaveLevelPopup", comps=[FILL, comp("Image", color=[0, 0, 0, 0.55]), comp("LeaveLevelPopup")], children=[
        panel("leavePanel", [0.5, 0.5], [0, 0], [620, 320], [0.2, 0.23, 0.3, 1], name="LeavePanel", children=[
            label("leaveTitle", "Leave the level?", 36, anchor=(0.5, 1), pos=(0, -70), box=(620, 60), name="LeaveTitle"),
            show_me, leave_yes, leave_restart, leave_no])])
    ad_break = obj("adBreak", name="AdBreakPopUp", comps=[
        rect([0.5, 0.5], [0, 0], [260, 260]),
        comp("AdBreakPopUp", _countdown=ref("adBreakCount"), _circle=ref("adBreakRing"))], children=[
        obj("adBreakRing", name="AdBreakRing", comps=[FILL, comp("Image", sprite=asset("sprites/circle"), type="Filled", fillMethod="Radial360",
                                                      color=[0.96, 0.76, 0.22, 1])]),
        obj("adBreakCount", name="AdBreakCountdown", comps=[FILL, comp("Text", text="3", fontSize=96, alignment="MiddleCenter",
                                                            color=[1, 1, 1, 1])])])
    speed = panel("speedPanel", [0.5, 0], [0, 55], [190, 70], [0.12, 0.14, 0.19, 0.8], name="SpeedDisplay",
                  extra=[comp("SpeedStats", _speedTemplate="{0} mph", _speedText=ref("speedText"))],
                  children=[label("speedText", "0 mph", 36, box=(190, 70), name="SpeedText")])
    # Buttons under the level's HUD (its result panels cover them), pop-ups over everything.
    return [obj("canvas", name="GameCanvas", comps=[
        comp("Canvas", scaleMode="ScaleWithScreenSize", referenceResolution=[1280, 720], matchWidthOrHeight=0.5, sortingOrder=4,
             padNavigable=False),
        comp("RectTransform")], children=[
        pause,
        small("camButton", "CameraButton", "CAM", -180, [call("controller", "CameraManager", "NextCam")]),
        small("flipButton", "FlipButton", "FLIP", -290, [call("flip", "CarFlip", "Flip")], font=26),
        # Full beam: shown while the headlights are on (at night, where nothing else sits there).
        obj("beamControl", name="BeamControl", comps=[FILL, comp("HeadlightsSwitch", _button=ref("beamButton"))],
            children=[small("beamButton", "BeamButton", "BEAM", -400, [call("beamControl", "HeadlightsSwitch", "ToggleFullBeam")],
                            font=26)]),
        speed]),
        obj("popups", name="PopUpCanvas", comps=[
            comp("Canvas", scaleMode="ScaleWithScreenSize", referenceResolution=[1280, 720], matchWidthOrHeight=0.5, sortingOrder=30),
            comp("RectTransform")], children=[leave, ad_break])]


def city():
    M = "Prefabs/Modes/"
    return {"scene": "City", "objects": [
        place("transition", "Prefabs/UI/SceneTransition",
              overrides={"transition": {"components": {"AdInitializator": {"fields": {"_showBanner": False}}}}}),
        obj("loader", name="SceneLoader", comps=[comp("SceneLoader")]),
        obj("hub", name="GameUIEvents", comps=[comp("GameUIEvents")]),
        obj("gameplay", name="GameplayEvents", comps=[comp("GameplayEvents")]),
        obj("sun", name="Sun", comps=[comp("Light", type="Directional", intensity=1.0, color=[1, 0.97, 0.9], shadows="Soft")], rot=[50, -30, 0]),
        obj("modeSetter", name="ModeSetter", comps=[comp("ModeSetter", _freemodeAssets=[ref("freeDrive")],
                                              _levelsAssets=[ref("careerGroup"), ref("leaveRestart")], _onlineAssets=[ref("online")],
                                              _nightAssets=[ref("night")])],
            comment="Switches on the group of the stored play mode (CurrentScene)."),
        place("freeDrive", M + "FreeDrive", name="FreeDriveGroup"),
        place("careerGroup", M + "Career", name="CareerGroup"),
        place("online", M + "Online", name="OnlineGroup"),
        place("night", M + "Night", name="NightGroup"),
        obj("spawn", name="DefaultSpawn", pos=[0, 0.05, -40],
            comment="Where the car starts outside the career (a career level moves it to the level's start)."),
        obj("spawner", name="CarSpawner", comps=[comp("InstantiateCar", spawnTransform=ref("spawn"))],
            comment="Before the cameras: the car exists when they start."),
        place("settings", "Prefabs/Settings/SettingsLoader"),
        obj("camera", name="Main Camera", comps=[comp("Camera", fieldOfView=60, farClipPlane=800), comp("AudioListener"),
                                      comp("SmoothFollow", _distance=7, _height=3, _offset=[0, 1, 0]),
                                      dict(comp("Bloom", intensity=0.9, threshold=0.7), enabled=False),
                                      dict(comp("SunShafts"), enabled=False), dict(comp("ColorGrading"), enabled=False)],
            pos=[0, 3, -47], tag="MainCamera", comment="Chase camera behind the car."),
        obj("topCamera", name="Top Camera", comps=[comp("Camera", fieldOfView=55, farClipPlane=800),
                                        comp("SmoothFollow2", distance=7, height=20, damping=3)],
            pos=[0, 20, -47], comment="High camera for parking (CAM cycles)."),
        controller(),
        obj("flip", name="CarFlip", comps=[comp("CarFlip", _flipMagnitude=0.5)]),
    ] + game_canvas()}


def main(argv=None):
    cw.setup(__file__, argv)
    kit()
    write("scenes/City.json", city())


if __name__ == "__main__":
    main()
