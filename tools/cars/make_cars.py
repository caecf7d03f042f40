#!/usr/bin/env python3
"""Writes the six car templates, their shared wheel prefab and paint materials.

    python3 tools/cars/make_cars.py          (from the repository root)

Output (commit it with this tool):
    content/Prefabs/Cars/<Car>.json              one template per car; file order = car list order
    content/Prefabs/Cars/Parts/Wheel.json        physics wheel + tyre, rim and spokes
    content/Prefabs/Cars/Materials/Paint<Car>.json and the trim, lamp and seat materials
    content/Prefabs/Catalogue/Cars.json          the car list: index, template, name, price,
                                                 how the car is unlocked (CATALOGUE below)

Every car is a rigid body with a VehicleController2017, four placements of the wheel prefab
(front pair first: the controller steers 0 and 1 and drives 2 and 3), a body composed of
procedural primitives, head and tail lamps, turn indicators, horn and crash sounds.

Frame: x right, y up, z forward, metres; the car's origin is on the ground between the axles
when it rests on its springs. A wheel collider sits `r + travel/2` above the ground (the wheel
rests half-way down its travel), so the spring rate is chosen per car to keep the static sag
small: about 30 N/m per kg of car at each wheel.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import content_writer as cw  # noqa: E402
from game_facts import ECONOMY  # noqa: E402

# The garage's CarLoad component (samples the default paint, window and underglow colours) goes
# on every car once the menu code that registers it has landed: set this to True and rerun.
WITH_CAR_LOAD = False

CARS_DIR = "Prefabs/Cars"  # content-relative
MAT = "Prefabs/Cars/Materials/"


def write(path, value):
    cw.write_json(path, value)


def r3(v):
    return [round(x, 3) for x in v]


# ---- building blocks ------------------------------------------------------------------------
def shape(prim, size=None, radius=None, height=None, corner=None, segments=None):
    s = {}
    if size is not None:
        s["size"] = r3(size)
    if radius is not None:
        s["radius"] = radius
    if height is not None:
        s["height"] = height
    if corner is not None:
        s["corner"] = corner
    if segments is not None:
        s["segments"] = segments
    return {"type": "MeshFilter", "fields": {"primitive": prim, "shape": s}}


def look(material):
    return {"type": "MeshRenderer", "fields": {"materials": [{"asset": MAT + material}]}}


def part(pid, prim, material, pos, rot=None, name=None, **shp):
    return cw.obj(pid, [shape(prim, **shp), look(material)], name=name, pos=r3(pos), rot=rot or None)


def box(pid, material, pos, size, rot=None, corner=None, name=None):
    if corner:
        return part(pid, "roundedBox", material, pos, rot, name, size=size, corner=corner)
    return part(pid, "box", material, pos, rot, name, size=size)


def lamp(pid, name, pos, size, color, rng, material, light=True):
    o = box(pid, material, pos, size, name=name)
    if light:
        o["components"].insert(0, {"type": "Light", "fields": {"type": "Point", "color": color, "intensity": 0, "range": rng}})
    return o


def mirrored(pid, x, build):
    """Left (-x) and right (+x) copies of a part; `build(id, x)` makes one."""
    return [build(pid + "L", -x), build(pid + "R", x)]


# ---- the wheel prefab -----------------------------------------------------------------------
# Defaults are the hatchback's; cars override what differs. The model is a unit wheel (radius
# 0.5, width 1) that each placement scales to its tyre, so the spin about x never distorts it.
WHEEL_DEFAULTS = {
    "radius": 0.3, "mass": 15, "suspensionDistance": 0.2,
    "suspensionSpring": {"spring": 30000, "damper": 3000, "targetPosition": 0.5},
}


def wheel_prefab():
    spokes = [box("spoke%d" % i, "Hub", [0.515, 0, 0], [0.04, 0.62, 0.08], rot=[a, 0, 0], name="Spoke")
              for i, a in enumerate((0, 60, 120))]
    rim = {"id": "rim", "name": "Rim", "comment": "On the +x face; left wheels turn it outwards (rotation 0,180,0).",
           "children": [
               part("rimRing", "cylinder", "Hub", [0.5, 0, 0], [0, 0, 90], "RimRing", radius=0.37, height=0.04, segments=24),
               part("rimWell", "cylinder", "Trim", [0.508, 0, 0], [0, 0, 90], "RimWell", radius=0.31, height=0.03, segments=24),
           ] + spokes + [
               part("cap", "cylinder", "Hub", [0.53, 0, 0], [0, 0, 90], "Cap", radius=0.09, height=0.04, segments=12),
           ]}
    model = {"id": "model", "name": "Model",
             "comment": "Copied to the collider's pose every frame; its scale sizes the unit wheel.",
             "transform": {"position": [0, -0.1, 0], "scale": [0.2, 0.6, 0.6]},
             "children": [part("tyre", "cylinder", "Tyre", [0, 0, 0], [0, 0, 90], "Tyre", radius=0.5, height=1, segments=24),
                          rim]}
    # Skid trails hang 0.38 m below the object that spawns them (a wheel collider of the
    # hatchback's size rests 0.4 m above the road); cars with other wheels move this point so
    # it rests 0.4 m above the road too.
    skid = {"id": "skidMarks", "name": "SkidMarks", "components": [
        {"type": "AudioSource", "fields": {"clip": {"asset": "generated/skid"}, "loop": True, "playOnAwake": False,
                                           "spatialBlend": 1, "volume": 0.6}},
        {"type": "SkidMarks", "fields": {"CorrespondingCollider": {"ref": "wheel"},
                                         "skidMarkTemplate": {"asset": "Prefabs/Cars/Effects/SkidMark"},
                                         "skidSound": {"ref": "skidMarks", "component": "AudioSource"}}}]}
    wheel = {
        "id": "wheel", "name": "Wheel",
        "comment": "A physics wheel, the visible wheel it drives, and its skid marks and sound.",
        "components": [
            {"type": "WheelCollider", "fields": dict(WHEEL_DEFAULTS, **{
                "forwardFriction": {"extremumSlip": 0.2, "extremumValue": 1.0, "asymptoteSlip": 0.6,
                                    "asymptoteValue": 0.8, "stiffness": 1.0},
                "sidewaysFriction": {"extremumSlip": 0.2, "extremumValue": 1.0, "asymptoteSlip": 0.5,
                                     "asymptoteValue": 0.75, "stiffness": 1.0}})},
        ],
        "children": [model, skid],
    }
    return {"prefab": "Wheel", "objects": [wheel]}


def wheel_placements(car):
    r, w, travel = car["wheelRadius"], car["tyreWidth"], car["travel"]
    y = r + travel / 2
    mass = car["mass"]
    spring = round(mass * 30 / 10) * 10 if mass != 1000 else 30000
    damper = round(3000 * mass / 1000 / 10) * 10
    fields = {}
    if r != WHEEL_DEFAULTS["radius"]:
        fields["radius"] = r
    if travel != WHEEL_DEFAULTS["suspensionDistance"]:
        fields["suspensionDistance"] = travel
    if spring != 30000:
        fields["suspensionSpring"] = {"spring": spring, "damper": damper, "targetPosition": 0.5}
    if car.get("wheelMass", 15) != 15:
        fields["mass"] = car["wheelMass"]
    out = []
    for key, x, z in (("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)):
        ov = {}
        if fields:
            ov["wheel"] = {"components": {"WheelCollider": {"fields": fields}}}
        ov["model"] = {"transform": {"position": [0, round(-travel / 2, 3), 0], "scale": r3([w, 2 * r, 2 * r])}}
        if x < 0:
            ov["rim"] = {"transform": {"rotation": [0, 180, 0]}}
        if abs(y - 0.4) > 1e-6:
            ov["skidMarks"] = {"transform": {"position": [0, round(0.4 - y, 3), 0]}}
        zz = car["frontAxle"] if z > 0 else car["rearAxle"]
        out.append({"id": "wheel" + key, "prefab": "Prefabs/Cars/Parts/Wheel", "name": "Wheel" + key,
                    "transform": {"position": r3([x * car["track"] / 2, y, zz])}, "overrides": ov})
    return out


# ---- lamps, sounds and end volumes (every car) ---------------------------------------------
def common_parts(car):
    L, W = car["length"], car["width"]
    fz, rz = car["noseZ"], car["tailZ"]
    hy, ty = car["headY"], car["tailY"]
    lx = W / 2 - 0.2
    parts = []
    lamps = [
        lamp("headL", "HeadLampL", [-lx, hy, fz + 0.01], [0.32, 0.14, 0.04], None, 0, "HeadLamp", light=False),
        lamp("headR", "HeadLampR", [lx, hy, fz + 0.01], [0.32, 0.14, 0.04], None, 0, "HeadLamp", light=False),
        lamp("tailL", "TailLampL", [-lx, ty, rz - 0.01], [0.3, 0.14, 0.04], None, 0, "TailLens", light=False),
        lamp("tailR", "TailLampR", [lx, ty, rz - 0.01], [0.3, 0.14, 0.04], None, 0, "TailLens", light=False),
        lamp("brakeL", "BrakeLightL", [-lx, ty, rz - 0.035], [0.3, 0.14, 0.02], [1, 0.05, 0.05], 3, "BrakeLamp"),
        lamp("brakeR", "BrakeLightR", [lx, ty, rz - 0.035], [0.3, 0.14, 0.02], [1, 0.05, 0.05], 3, "BrakeLamp"),
        lamp("reverseL", "ReverseLightL", [-lx + 0.3, ty - 0.02, rz - 0.02], [0.14, 0.1, 0.04], [1, 1, 0.95], 5, "ReverseLamp"),
        lamp("reverseR", "ReverseLightR", [lx - 0.3, ty - 0.02, rz - 0.02], [0.14, 0.1, 0.04], [1, 1, 0.95], 5, "ReverseLamp"),
        lamp("indicatorL", "IndicatorL", [-(W / 2 - 0.04), hy, fz - 0.02], [0.1, 0.1, 0.06], [1, 0.6, 0.05], 2, "Indicator"),
        lamp("indicatorR", "IndicatorR", [W / 2 - 0.04, hy, fz - 0.02], [0.1, 0.1, 0.06], [1, 0.6, 0.05], 2, "Indicator"),
    ]
    # Headlight beams (spot lamps, off until it is dark: the Headlights component aims and
    # switches them) and a faint fill lamp over the roof, so the body reads at night.
    for side, x in (("L", -lx), ("R", lx)):
        lamps.append({"id": "beam" + side, "name": "HeadBeam" + side, "transform": {"position": r3([x, hy, fz + 0.05])},
                      "components": [{"type": "Light", "fields": {"type": "Spot", "color": [1, 0.96, 0.86],
                                                                  "intensity": 0, "range": 55, "spotAngle": 70}}]})
    lamps.append({"id": "bodyFill", "name": "BodyFill", "transform": {"position": r3([0, car["bodyY"] + 1.6, 0])},
                  "components": [{"type": "Light", "fields": {"type": "Point", "color": [0.75, 0.8, 1.0],
                                                              "intensity": 0, "range": round(L * 0.9, 2)}}]})
    parts.append({"id": "lamps", "name": "Lamps", "children": lamps})
    # Underglow: a glow decal thrown down onto the road; off until the garage kit turns it on.
    parts.append({"id": "neon", "name": "Neon", "active": False, "transform": {"position": [0, 0.3, 0], "rotation": [90, 0, 0]},
                  "components": [{"type": "Projector", "fields": {"material": {"asset": MAT + "NeonGlow"},
                                                                   "size": round(L * 0.9, 2), "distance": 0.3}}]})
    vy = car["bodyY"]
    for pid, name, tag, z in (("front", "Front", "Front", fz - 0.1), ("back", "Back", "Back", rz + 0.1)):
        parts.append({"id": pid, "name": name, "tag": tag, "transform": {"position": r3([0, vy, z])},
                      "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": r3([W - 0.14, 0.4, 0.2])}}]})
    parts.append({"id": "hornSource", "name": "HornSource", "transform": {"position": r3([0, vy, fz - 0.2])},
                  "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "generated/horn"}, "loop": True,
                                                                     "playOnAwake": False, "spatialBlend": 1}}]})
    # Parking aids: the sensors' beeper (2D, heard in the cabin) and the rear-view camera at
    # the tail, looking back and down; the ParkingAids component switches both.
    parts.append({"id": "sensorBeep", "name": "SensorBeep",
                  "components": [{"type": "AudioSource", "fields": {"loop": False, "playOnAwake": False,
                                                                     "spatialBlend": 0, "volume": 0.8}}]})
    parts.append({"id": "rearView", "name": "RearViewCamera", "active": False,
                  "transform": {"position": r3([0, ty + 0.22, rz - 0.06]), "rotation": [30, 180, 0]},
                  "components": [{"type": "Camera", "fields": {"fieldOfView": 75, "nearClipPlane": 0.05,
                                                                "farClipPlane": 120, "depth": 10}}]})
    parts.append({"id": "crashSound", "name": "CrashSound", "transform": {"position": r3([0, vy, 0])},
                  "components": [{"type": "AudioSource", "fields": {"clip": {"asset": "generated/crash"}, "loop": False,
                                                                     "playOnAwake": False, "spatialBlend": 1}}]})
    return parts


def steering_wheel(car):
    x, y, z = car["steering"]
    return part("steeringWheel", "cylinder", "Tyre", [x, y, z], [34, 0, 0], "SteeringWheel", radius=0.18, height=0.03,
                segments=16)


def root(car, children):
    gears = car["gears"]
    ctrl = {
        "canControll": True,
        "Wheel_Colliders": [{"ref": "wheel" + k} for k in ("FL", "FR", "RL", "RR")],
        "Wheel_Transforms": [{"ref": "wheel%s/model" % k} for k in ("FL", "FR", "RL", "RR")],
        "steeringWheel": {"ref": "steeringWheel"},
        "enginePower": car["enginePower"], "brakePower": car["brakePower"],
        "gearsPower": gears, "COM": car["com"], "maxSteer": car["maxSteer"], "maxSpeed": car["maxSpeed"],
        "numberOfGears": len(gears), "nextGearSpeed": car["nextGearSpeed"], "GearShiftDelay": car.get("shiftDelay", 0.3),
        "brakeLights": [{"ref": "brakeL"}, {"ref": "brakeR"}],
        "reverseLights": [{"ref": "reverseL"}, {"ref": "reverseR"}],
        "lightMaterial": {"asset": MAT + "BrakeLamp"},
    }
    comps = [
        {"type": "Rigidbody", "fields": {"mass": car["mass"], "drag": 0.1, "angularDrag": 0.05}},
        {"type": "AudioSource", "fields": {"clip": {"asset": "generated/engine"}, "loop": True, "playOnAwake": False,
                                           "spatialBlend": 1, "volume": 1}},
        {"type": "VehicleController2017", "fields": ctrl},
        {"type": "VehicleAudio2017", "fields": {"EngineSound": {"asset": "generated/engine"},
                                                "gearShiftClip": {"asset": "generated/click"},
                                                "crashSound": {"ref": "crashSound"}}},
        {"type": "FlashLight", "fields": {"flashLights": [{"ref": "indicatorL"}, {"ref": "indicatorR"}], "isActive": False}},
        {"type": "VehicleHorn", "fields": {"horn": {"asset": "generated/horn"}}},
        {"type": "Headlights", "fields": {"beams": [{"ref": "beamL"}, {"ref": "beamR"}], "fill": {"ref": "bodyFill"}}},
        {"type": "ParkingAids", "fields": {
            "beepSource": {"ref": "sensorBeep"}, "beepClip": {"asset": "generated/sensorBeep"},
            "toneClip": {"asset": "generated/sensorTone"}, "rearView": {"ref": "rearView"},
            "frontZ": car["noseZ"], "rearZ": car["tailZ"], "halfWidth": round(car["width"] / 2 - 0.1, 3),
            "sensorHeight": round(car["headY"], 3)}},
    ]
    return {"prefab": car["name"], "objects": [{
        "id": "car", "name": car["name"], "tag": "Player", "comment": car["comment"],
        "components": comps, "children": children}]}


def body_group(car, colliders, shapes):
    """The body object: its colliders, then the visible parts and the steering wheel."""
    comps = [{"type": "BoxCollider", "fields": {"center": r3(c), "size": r3(s)}} for c, s in colliders]
    return {"id": "body", "name": "Body", "components": comps, "children": shapes + [steering_wheel(car)]}


def car_load(index, car, shapes):
    """The garage's view of the car: paint renderers (all of them, the first is sampled), the
    window glass and the underglow."""
    def using(material):
        return [{"Render": {"ref": o["id"]}, "MeshIndex": -1} for o in shapes
                if any(c["type"] == "MeshRenderer" and c["fields"]["materials"][0]["asset"] == MAT + material
                       for c in o.get("components", []))]
    return {"type": "CarLoad", "fields": {"_index": index, "_carFrameRenderers": using(paint(car)),
                                          "_mirrorRenderers": using("Glass")[:1], "_neon": {"ref": "neon"}}}


def car_file(index, car, colliders, shapes):
    children = [body_group(car, colliders, shapes),
                {"id": "wheels", "name": "Wheels", "children": wheel_placements(car)}]
    children += common_parts(car)
    doc = root(car, children)
    if WITH_CAR_LOAD:
        doc["objects"][0]["components"].append(car_load(index, car, shapes))
    return doc


# ---- shared trim parts --------------------------------------------------------------------
def bumpers(car, y, h=0.2, depth=0.16):
    W, fz, rz = car["width"], car["noseZ"], car["tailZ"]
    return [box("bumperF", "Trim", [0, y, fz - depth / 2 + 0.04], [W + 0.04, h, depth], corner=0.05, name="BumperFront"),
            box("bumperR", "Trim", [0, y, rz + depth / 2 - 0.04], [W + 0.04, h, depth], corner=0.05, name="BumperRear")]


def mirrors(car, x, y, z):
    return mirrored("mirror", x, lambda pid, xx: box(pid, paint(car), [xx, y, z], [0.16, 0.1, 0.08], name="Mirror"))


def arches(car, y, h, depth=0.9):
    """Dark wheel-arch liners just outside the body over each wheel."""
    out = []
    for side, x in (("L", -1), ("R", 1)):
        for ax, z in (("F", car["frontAxle"]), ("R", car["rearAxle"])):
            out.append(box("arch" + ax + side, "Trim", [x * (car["width"] / 2 + 0.005), y, z], [0.02, h, depth],
                           name="Arch"))
    return out


def paint(car):
    return "Paint" + car["name"]


def glass_band(car, y, z, length, width, height, corner=0.06):
    return box("glass", "Glass", [0, y, z], [width, height, length], corner=corner, name="Windows")


# ---- the six cars -----------------------------------------------------------------------------
def hatchback():
    car = dict(name="Hatchback", comment="Small hatchback, rear-wheel drive. Origin on the ground between the axles "
                                         "when at rest on its springs.",
               mass=1000, enginePower=900, brakePower=1000, gears=[0.55, 0.45, 0.37, 0.31, 0.27, 0.24],
               com=[0, 0.4, 0.05], maxSteer=43, maxSpeed=74, nextGearSpeed=180,
               wheelRadius=0.3, tyreWidth=0.2, travel=0.2, track=1.56, frontAxle=1.2, rearAxle=-1.2,
               length=3.7, width=1.64, noseZ=1.85, tailZ=-1.85, headY=0.7, tailY=0.78, bodyY=0.53,
               steering=[-0.36, 0.95, 0.42])
    p = paint(car)
    shapes = [
        box("shell", p, [0, 0.55, 0], [1.64, 0.64, 3.7], corner=0.12, name="Shell"),
        box("bonnet", p, [0, 0.88, 1.25], [1.56, 0.06, 1.1], corner=0.03, name="Bonnet"),
        glass_band(car, 1.08, -0.4, 1.8, 1.44, 0.46),
        box("roof", p, [0, 1.33, -0.5], [1.46, 0.07, 1.45], corner=0.03, name="Roof"),
        box("windscreen", "Glass", [0, 1.08, 0.62], [1.38, 0.52, 0.04], rot=[-35, 0, 0], name="Windscreen"),
        box("tailgate", p, [0, 1.07, -1.31], [1.46, 0.46, 0.06], rot=[12, 0, 0], name="Tailgate"),
        box("rearWindow", "Glass", [0, 1.1, -1.345], [1.2, 0.3, 0.02], rot=[12, 0, 0], name="RearWindow"),
        box("grille", "Trim", [0, 0.6, 1.855], [0.8, 0.14, 0.02], name="Grille"),
    ] + bumpers(car, 0.32) + mirrors(car, 0.8, 1.0, 0.55) + arches(car, 0.45, 0.3, 0.7)
    colliders = [([0, 0.55, 0], [1.64, 0.64, 3.7]), ([0, 1.1, -0.25], [1.44, 0.5, 1.9])]
    return car, colliders, shapes


def pickup():
    car = dict(name="Pickup", comment="Pickup with a two-door cab and an open bed; big wheels, high and heavy.",
               mass=1900, enginePower=1650, brakePower=1800, gears=[0.6, 0.48, 0.39, 0.32, 0.27, 0.24],
               com=[0, 0.55, 0.2], maxSteer=36, maxSpeed=76, nextGearSpeed=170, wheelMass=25,
               wheelRadius=0.4, tyreWidth=0.28, travel=0.26, track=1.7, frontAxle=1.6, rearAxle=-1.6,
               length=5.3, width=1.92, noseZ=2.65, tailZ=-2.65, headY=0.98, tailY=1.05, bodyY=0.85,
               steering=[-0.4, 1.36, 0.72])
    p = paint(car)
    shapes = [
        box("chassis", "Trim", [0, 0.62, 0], [1.7, 0.3, 5.1], name="Chassis"),
        box("lower", p, [0, 0.92, 0], [1.92, 0.5, 5.3], corner=0.08, name="Lower"),
        box("bonnet", p, [0, 1.2, 1.85], [1.86, 0.08, 1.5], corner=0.03, name="Bonnet"),
        glass_band(car, 1.47, 0.38, 1.5, 1.78, 0.52),
        box("cabBack", p, [0, 1.47, -0.33], [1.8, 0.56, 0.08], name="CabBack"),
        box("roof", p, [0, 1.76, 0.3], [1.8, 0.08, 1.38], corner=0.03, name="Roof"),
        box("windscreen", "Glass", [0, 1.47, 1.1], [1.74, 0.56, 0.04], rot=[-25, 0, 0], name="Windscreen"),
        box("bedFloor", "Trim", [0, 1.18, -1.5], [1.76, 0.02, 2.2], name="BedFloor"),
    ] + mirrored("bedSide", 0.92, lambda pid, x: box(pid, p, [x, 1.34, -1.5], [0.08, 0.34, 2.3], name="BedSide")) + [
        box("tailgate", p, [0, 1.34, -2.61], [1.92, 0.34, 0.08], name="Tailgate"),
        box("grille", "Chrome", [0, 1.0, 2.655], [1.2, 0.28, 0.03], name="Grille"),
    ] + bumpers(car, 0.66, 0.24, 0.2) + mirrors(car, 0.98, 1.42, 0.95) + arches(car, 0.8, 0.42, 1.0)
    colliders = [([0, 0.92, 0], [1.92, 0.5, 5.3]), ([0, 1.47, 0.4], [1.8, 0.6, 1.5])]
    return car, colliders, shapes


def roadster():
    car = dict(name="Roadster", comment="Open two-seat sports car: low, light and quick, long bonnet, roll hoops.",
               mass=1050, enginePower=1500, brakePower=1500, gears=[0.7, 0.56, 0.46, 0.39, 0.34, 0.3],
               com=[0, 0.32, 0.0], maxSteer=40, maxSpeed=110, nextGearSpeed=240, shiftDelay=0.2,
               wheelRadius=0.32, tyreWidth=0.27, travel=0.16, track=1.6, frontAxle=1.3, rearAxle=-1.15,
               length=4.1, width=1.78, noseZ=2.05, tailZ=-2.05, headY=0.6, tailY=0.68, bodyY=0.5,
               steering=[-0.38, 0.82, -0.05])
    p = paint(car)
    shapes = [
        box("shell", p, [0, 0.5, 0], [1.78, 0.5, 4.1], corner=0.16, name="Shell"),
        box("bonnet", p, [0, 0.76, 1.05], [1.6, 0.06, 1.9], corner=0.03, name="Bonnet"),
        box("deck", p, [0, 0.76, -1.35], [1.6, 0.06, 1.2], corner=0.03, name="RearDeck"),
        box("windscreen", "Glass", [0, 0.96, 0.32], [1.5, 0.36, 0.03], rot=[-40, 0, 0], name="Windscreen"),
        box("screenFrame", "Trim", [0, 1.1, 0.2], [1.54, 0.04, 0.05], rot=[-40, 0, 0], name="ScreenFrame"),
        box("cockpit", "Trim", [0, 0.77, -0.38], [1.4, 0.04, 1.0], name="Cockpit"),
    ] + mirrored("seat", 0.38, lambda pid, x: box(pid, "Seat", [x, 0.92, -0.62], [0.5, 0.5, 0.14], rot=[-12, 0, 0],
                                                   corner=0.05, name="Seat")) \
      + mirrored("hoop", 0.38, lambda pid, x: box(pid, "Trim", [x, 1.12, -0.78], [0.4, 0.28, 0.06], corner=0.03,
                                                   name="RollHoop")) + [
        box("spoiler", "Trim", [0, 0.86, -1.95], [1.5, 0.04, 0.22], name="Spoiler"),
        box("intake", "Trim", [0, 0.42, 2.06], [1.1, 0.12, 0.02], name="Intake"),
        box("stripe", "Stripe", [0, 0.795, 1.05], [0.3, 0.01, 1.9], name="Stripe"),
    ] + bumpers(car, 0.3, 0.14) + mirrors(car, 0.9, 0.9, 0.25) + arches(car, 0.45, 0.24, 0.8)
    colliders = [([0, 0.5, 0], [1.78, 0.5, 4.1]), ([0, 0.95, -0.6], [1.4, 0.4, 0.5])]
    return car, colliders, shapes


def saloon():
    car = dict(name="Saloon", comment="Four-door saloon: bonnet, cabin and boot; long wheelbase, calm and stable.",
               mass=1400, enginePower=1200, brakePower=1300, gears=[0.58, 0.47, 0.39, 0.33, 0.29, 0.26],
               com=[0, 0.42, 0.05], maxSteer=38, maxSpeed=88, nextGearSpeed=200,
               wheelRadius=0.32, tyreWidth=0.22, travel=0.2, track=1.6, frontAxle=1.4, rearAxle=-1.4,
               length=4.7, width=1.8, noseZ=2.35, tailZ=-2.35, headY=0.68, tailY=0.76, bodyY=0.55,
               steering=[-0.4, 1.0, 0.35])
    p = paint(car)
    shapes = [
        box("shell", p, [0, 0.58, 0], [1.8, 0.62, 4.7], corner=0.14, name="Shell"),
        box("bonnet", p, [0, 0.9, 1.55], [1.7, 0.05, 1.4], corner=0.02, name="Bonnet"),
        box("boot", p, [0, 0.92, -1.85], [1.7, 0.06, 0.95], corner=0.02, name="Boot"),
        glass_band(car, 1.12, -0.25, 1.8, 1.58, 0.44),
        box("roof", p, [0, 1.36, -0.25], [1.6, 0.07, 1.55], corner=0.03, name="Roof"),
        box("windscreen", "Glass", [0, 1.1, 0.78], [1.52, 0.54, 0.04], rot=[-50, 0, 0], name="Windscreen"),
        box("rearWindow", "Glass", [0, 1.1, -1.2], [1.52, 0.5, 0.04], rot=[50, 0, 0], name="RearWindow"),
    ] + mirrored("pillarB", 0.8, lambda pid, x: box(pid, p, [x, 1.12, -0.2], [0.03, 0.44, 0.12], name="PillarB")) + [
        box("grille", "Chrome", [0, 0.64, 2.36], [0.9, 0.18, 0.02], name="Grille"),
        box("trimLine", "Chrome", [0, 0.87, 0], [1.82, 0.03, 4.5], name="TrimLine"),
    ] + bumpers(car, 0.34) + mirrors(car, 0.93, 1.0, 0.6) + arches(car, 0.47, 0.32, 0.8)
    colliders = [([0, 0.58, 0], [1.8, 0.62, 4.7]), ([0, 1.12, -0.25], [1.58, 0.5, 1.9])]
    return car, colliders, shapes


def suv():
    car = dict(name="Suv", comment="Tall five-door off-roader: boxy cabin, roof rails, spare wheel on the tailgate.",
               mass=1800, enginePower=1550, brakePower=1700, gears=[0.6, 0.48, 0.39, 0.33, 0.28, 0.25],
               com=[0, 0.55, 0.05], maxSteer=37, maxSpeed=80, nextGearSpeed=180, wheelMass=22,
               wheelRadius=0.38, tyreWidth=0.26, travel=0.26, track=1.72, frontAxle=1.42, rearAxle=-1.42,
               length=4.6, width=1.9, noseZ=2.3, tailZ=-2.3, headY=0.98, tailY=1.1, bodyY=0.8,
               steering=[-0.4, 1.38, 0.5])
    p = paint(car)
    shapes = [
        box("chassis", "Trim", [0, 0.6, 0], [1.7, 0.28, 4.4], name="Chassis"),
        box("shell", p, [0, 0.95, 0], [1.9, 0.66, 4.6], corner=0.1, name="Shell"),
        box("bonnet", p, [0, 1.29, 1.68], [1.8, 0.04, 1.2], corner=0.02, name="Bonnet"),
        glass_band(car, 1.56, -0.5, 3.0, 1.76, 0.58),
        box("roof", p, [0, 1.88, -0.55], [1.8, 0.08, 3.0], corner=0.03, name="Roof"),
        box("windscreen", "Glass", [0, 1.55, 1.05], [1.72, 0.6, 0.04], rot=[-22, 0, 0], name="Windscreen"),
    ] + mirrored("pillar", 0.885, lambda pid, x: box(pid, p, [x, 1.56, -0.3], [0.03, 0.58, 0.1], name="PillarB")) \
      + mirrored("pillarC", 0.885, lambda pid, x: box(pid, p, [x, 1.56, -1.2], [0.03, 0.58, 0.1], name="PillarC")) \
      + mirrored("rail", 0.75, lambda pid, x: box(pid, "Chrome", [x, 1.96, -0.55], [0.05, 0.06, 2.6], name="RoofRail")) + [
        box("grille", "Trim", [0, 1.0, 2.31], [1.3, 0.34, 0.02], name="Grille"),
        box("skid", "Chrome", [0, 0.6, 2.28], [1.2, 0.12, 0.06], name="SkidPlate"),
        part("spare", "cylinder", "Tyre", [0, 1.15, -2.42], [90, 0, 0], "SpareWheel", radius=0.36, height=0.24, segments=24),
        part("spareHub", "cylinder", "Hub", [0, 1.15, -2.55], [90, 0, 0], "SpareHub", radius=0.2, height=0.02, segments=16),
    ] + bumpers(car, 0.64, 0.26, 0.2) + mirrors(car, 1.02, 1.46, 0.8) + arches(car, 0.8, 0.42, 1.0)
    colliders = [([0, 0.95, 0], [1.9, 0.66, 4.6]), ([0, 1.58, -0.5], [1.76, 0.66, 3.0])]
    return car, colliders, shapes


def van():
    car = dict(name="Van", comment="Panel van: tall cargo box, short nose, windows at the front only. Heavy and slow.",
               mass=2500, enginePower=1600, brakePower=2200, gears=[0.62, 0.48, 0.38, 0.31, 0.26],
               com=[0, 0.65, 0.3], maxSteer=34, maxSpeed=62, nextGearSpeed=140, shiftDelay=0.4, wheelMass=25,
               wheelRadius=0.34, tyreWidth=0.24, travel=0.22, track=1.74, frontAxle=1.75, rearAxle=-1.55,
               length=5.2, width=2.0, noseZ=2.6, tailZ=-2.6, headY=0.9, tailY=0.95, bodyY=0.8,
               steering=[-0.45, 1.35, 1.35])
    p = paint(car)
    shapes = [
        box("lower", p, [0, 0.8, 0], [2.0, 0.7, 5.2], corner=0.08, name="Lower"),
        box("cargo", p, [0, 1.68, -0.65], [2.0, 1.1, 3.9], corner=0.1, name="CargoBox"),
        box("nose", p, [0, 1.2, 2.05], [1.96, 0.14, 1.1], rot=[14, 0, 0], corner=0.04, name="Nose"),
        glass_band(car, 1.7, 1.48, 0.4, 1.9, 0.64),
        box("roofFront", p, [0, 2.15, 1.45], [1.96, 0.12, 0.5], corner=0.04, name="RoofFront"),
        box("windscreen", "Glass", [0, 1.68, 1.72], [1.86, 0.78, 0.04], rot=[-20, 0, 0], name="Windscreen"),
    ] + mirrored("sideWin", 1.0, lambda pid, x: box(pid, "Glass", [x, 1.7, 1.2], [0.02, 0.5, 0.7], name="DoorWindow")) \
      + mirrored("doorLine", 1.0, lambda pid, x: box(pid, "Trim", [x, 1.3, 0.1], [0.02, 1.3, 0.03], name="SlidingDoor")) \
      + mirrored("rubbing", 1.0, lambda pid, x: box(pid, "Trim", [x, 0.95, -0.2], [0.03, 0.12, 4.6], name="RubStrip")) + [
        box("rearDoors", "Trim", [0, 1.5, -2.61], [0.03, 1.36, 0.02], name="RearDoorGap"),
        box("grille", "Trim", [0, 0.98, 2.605], [1.3, 0.22, 0.02], name="Grille"),
    ] + bumpers(car, 0.5, 0.26, 0.2) + mirrors(car, 1.08, 1.66, 1.6) + arches(car, 0.68, 0.36, 0.9)
    colliders = [([0, 0.8, 0], [2.0, 0.7, 5.2]), ([0, 1.7, -0.3], [2.0, 1.1, 4.6])]
    return car, colliders, shapes


CARS = [hatchback, pickup, roadster, saloon, suv, van]

# The car list the garage shows and the driving scene spawns from, in CARS order (a car's index
# is its place here, and players' "CarIndex" and "BoughtCar" + index count in it: only append).
# Prices and unlock kinds are the economy's (game_facts.ECONOMY). Unlock: Starter (owned from the
# start; the first car only), Coins (bought for Price), OfferVideo and SpecialVideo (the rewarded
# videos of the one-before-last and the last car).
def catalogue():
    kinds = {"free": "Starter", "coins": "Coins"}
    videos = iter(["OfferVideo", "SpecialVideo"])
    return [(template.upper(), price, kinds[unlock] if unlock in kinds else next(videos))
            for template, unlock, price in ECONOMY["cars"]]


CATALOGUE = catalogue()
CATALOGUE_FILE = "Prefabs/Catalogue/Cars.json"  # content-relative


def catalogue_file(templates):
    cars = [{"Index": i, "Template": {"asset": "Prefabs/Cars/" + template}, "Name": name, "Price": price,
             "Unlock": unlock}
            for i, (template, (name, price, unlock)) in enumerate(zip(templates, CATALOGUE))]
    return {"prefab": "Cars", "objects": [{
        "id": "root", "name": "CarCatalogue",
        "comment": "The car list: edit the economy table in tools/game_facts.py and the templates in tools/cars/make_cars.py.",
        "components": [{"type": "CarCatalogue", "fields": {"_cars": cars}}]}]}

PAINTS = {
    "Hatchback": ([0.8, 0.12, 0.1], 0.6),   # red
    "Pickup": ([0.16, 0.3, 0.18], 0.45),    # forest green
    "Roadster": ([0.95, 0.72, 0.05], 0.75),  # yellow
    "Saloon": ([0.12, 0.2, 0.55], 0.7),     # deep blue
    "Suv": ([0.55, 0.56, 0.58], 0.55),      # silver grey
    "Van": ([0.92, 0.92, 0.9], 0.4),        # white
}

MATERIALS = {
    "Trim": {"shader": "standard", "colors": {"_Color": [0.09, 0.09, 0.1, 1]}, "floats": {"_Glossiness": 0.25}},
    "Chrome": {"shader": "standard", "colors": {"_Color": [0.82, 0.83, 0.86, 1]}, "floats": {"_Glossiness": 0.95}},
    "Seat": {"shader": "standard", "colors": {"_Color": [0.35, 0.12, 0.08, 1]}, "floats": {"_Glossiness": 0.2}},
    "Stripe": {"shader": "standard", "colors": {"_Color": [0.08, 0.08, 0.08, 1]}, "floats": {"_Glossiness": 0.7}},
    "HeadLamp": {"shader": "standard", "colors": {"_Color": [0.95, 0.95, 0.9, 1], "_EmissionColor": [1, 0.97, 0.85, 1]},
                 "floats": {"_Glossiness": 0.9, "_Intensity": 0.8}},
    "NeonGlow": {"shader": "glow", "colors": {"_Color": [0.1, 0.6, 1.0, 1]}, "floats": {"_Intensity": 0.8}},
    "TailLens": {"shader": "standard", "colors": {"_Color": [0.6, 0.04, 0.04, 1], "_EmissionColor": [0.8, 0.05, 0.05, 1]},
                 "floats": {"_Glossiness": 0.9, "_Intensity": 0.35}},
    # The lamps' glow intensities are the lamp components' "off" values; they raise them when lit.
    "BrakeLamp": {"shader": "glow", "colors": {"_Color": [1, 0.05, 0.05, 1]}, "floats": {"_Intensity": 0}},
    "Indicator": {"shader": "glow", "colors": {"_Color": [1, 0.6, 0.05, 1]}, "floats": {"_Intensity": 0.05}},
    "ReverseLamp": {"shader": "glow", "colors": {"_Color": [1, 1, 0.95, 1]}, "floats": {"_Intensity": 0.05}},
    "Glass": {"shader": "standard", "colors": {"_Color": [0.15, 0.2, 0.25, 1]}, "floats": {"_Glossiness": 0.9}},
    "Hub": {"shader": "standard", "colors": {"_Color": [0.7, 0.7, 0.72, 1]}, "floats": {"_Glossiness": 0.7}},
    "Tyre": {"shader": "standard", "colors": {"_Color": [0.06, 0.06, 0.06, 1]}, "floats": {"_Glossiness": 0.1}},
    # The paint before a colour is chosen.
    "Paint": {"shader": "standard", "colors": {"_Color": [0.8, 0.12, 0.1, 1]}, "floats": {"_Glossiness": 0.6}},
    "SkidMark": {"shader": "unlit", "colors": {"_Color": [0.05, 0.05, 0.05, 0.8]}, "renderQueue": 3000},
}


def main(argv=None):
    cw.setup(__file__, argv)
    write(os.path.join(CARS_DIR, "Parts", "Wheel.json"), wheel_prefab())
    for name, body in MATERIALS.items():
        cw.write_material(os.path.join(CARS_DIR, "Materials", name + ".json"), body)
    for name, (rgb, gloss) in PAINTS.items():
        cw.write_material(os.path.join(CARS_DIR, "Materials", "Paint" + name + ".json"), cw.material(rgb, gloss=gloss))
    if len(CATALOGUE) != len(CARS):
        sys.exit("make_cars.py: CATALOGUE lists %d cars, CARS %d" % (len(CATALOGUE), len(CARS)))
    templates = []
    for index, make in enumerate(CARS):
        car, colliders, shapes = make()
        write(os.path.join(CARS_DIR, car["name"] + ".json"), car_file(index, car, colliders, shapes))
        templates.append(car["name"])
    write(CATALOGUE_FILE, catalogue_file(templates))
    return 0


if __name__ == "__main__":
    sys.exit(main())
