#!/usr/bin/env python3
"""Writes the three driver figures of the garage's character carousel.

    python3 tools/drivers/make_drivers.py      (from the repository root)

Output: content/Prefabs/Drivers/<Figure>.json (file order = carousel order) and their
materials under content/Prefabs/Drivers/Materials/. A figure stands on its origin, faces +z and
is about 1.75 m tall; head, torso, arms and legs are named objects so a walking animation can
turn them about their joints (each limb's pivot is at its shoulder or hip).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import content_writer as cw  # noqa: E402

OUT = "Prefabs/Drivers"
MAT = "Prefabs/Drivers/Materials/"

FIGURES = [  # name, skin, hair, top, trousers, shoes, cap (None: hair shows)
    ("Casual", [0.94, 0.76, 0.62], [0.35, 0.2, 0.1], [0.2, 0.55, 0.85], [0.2, 0.25, 0.4], [0.9, 0.9, 0.9], None),
    ("Mechanic", [0.55, 0.36, 0.24], [0.08, 0.06, 0.05], [0.95, 0.45, 0.1], [0.95, 0.45, 0.1], [0.15, 0.12, 0.1],
     [0.15, 0.2, 0.3]),
    ("Racer", [0.98, 0.84, 0.74], [0.85, 0.7, 0.3], [0.85, 0.1, 0.12], [0.1, 0.1, 0.1], [0.1, 0.1, 0.1], None),
]


def piece(pid, name, prim, material, pos, shape, rot=None, children=None):
    t = {"position": [round(v, 3) for v in pos]}
    if rot:
        t["rotation"] = rot
    o = {"id": pid, "name": name, "transform": t, "components": [
        {"type": "MeshFilter", "fields": {"primitive": prim, "shape": shape}},
        {"type": "MeshRenderer", "fields": {"materials": [{"asset": MAT + material}]}}]}
    if children:
        o["children"] = children
    return o


def joint(pid, name, pos, children, rot=None):
    t = {"position": pos}
    if rot:
        t["rotation"] = rot
    return {"id": pid, "name": name, "transform": t, "children": children}


def figure(name, cap):
    m = lambda part: name + part
    legs = [joint("leg" + s, "Leg" + s, [x, 0.92, 0], [
        piece("thigh" + s, "Trousers", "roundedBox", m("Trousers"), [0, -0.42, 0], {"size": [0.17, 0.84, 0.19], "corner": 0.05}),
        piece("shoe" + s, "Shoe", "roundedBox", m("Shoes"), [0, -0.87, 0.05], {"size": [0.15, 0.1, 0.28], "corner": 0.04})])
        for s, x in (("L", -0.11), ("R", 0.11))]
    arms = [joint("arm" + s, "Arm" + s, [x, 1.42, 0], [
        piece("sleeve" + s, "Sleeve", "roundedBox", m("Top"), [0, -0.3, 0], {"size": [0.12, 0.6, 0.13], "corner": 0.05}),
        piece("hand" + s, "Hand", "sphere", m("Skin"), [0, -0.66, 0], {"radius": 0.065, "segments": 12})],
        rot=[0, 0, -6 * (1 if x < 0 else -1)]) for s, x in (("L", -0.29), ("R", 0.29))]
    head = [piece("neck", "Neck", "cylinder", m("Skin"), [0, 1.5, 0], {"radius": 0.06, "height": 0.1, "segments": 12}),
            piece("head", "Head", "sphere", m("Skin"), [0, 1.63, 0], {"radius": 0.12, "segments": 16}),
            piece("noseTip", "Nose", "sphere", m("Skin"), [0, 1.62, 0.115], {"radius": 0.025, "segments": 8})]
    head += [piece("eye" + s, "Eye", "sphere", "Eye", [x, 1.66, 0.105], {"radius": 0.018, "segments": 8})
             for s, x in (("L", -0.045), ("R", 0.045))]
    if cap:
        head += [piece("cap", "Cap", "cylinder", m("Cap"), [0, 1.72, 0], {"radius": 0.125, "height": 0.08, "segments": 16}),
                 piece("peak", "Peak", "box", m("Cap"), [0, 1.69, 0.14], {"size": [0.2, 0.02, 0.12]})]
    else:
        head += [piece("hair", "Hair", "sphere", m("Hair"), [0, 1.67, -0.015], {"radius": 0.125, "segments": 16}),
                 piece("fringe", "Fringe", "roundedBox", m("Hair"), [0, 1.73, 0.05], {"size": [0.22, 0.06, 0.14], "corner": 0.03})]
    torso = [piece("torso", "Torso", "roundedBox", m("Top"), [0, 1.18, 0], {"size": [0.46, 0.56, 0.24], "corner": 0.08}),
             piece("belt", "Belt", "box", "Belt", [0, 0.9, 0], {"size": [0.42, 0.06, 0.22]})]
    root = {"id": "figure", "name": name, "comment": "Driver figure; origin between the feet, facing +z.",
            "children": torso + head + arms + legs}
    return {"prefab": name, "objects": [root]}


def main(argv=None):
    cw.setup(__file__, argv)
    mats = OUT + "/Materials/"

    def material(name, rgb, gloss=0.2):
        cw.write_material(mats + name + ".json", cw.material(rgb, gloss=gloss))
    material("Eye", [0.05, 0.05, 0.06], 0.8)
    material("Belt", [0.12, 0.08, 0.05], 0.4)
    for name, skin, hair, top, trousers, shoes, cap in FIGURES:
        for part, rgb in (("Skin", skin), ("Hair", hair), ("Top", top), ("Trousers", trousers), ("Shoes", shoes)):
            material(name + part, rgb)
        if cap:
            material(name + "Cap", cap)
        cw.write_json(OUT + "/" + name + ".json", figure(name, cap))


if __name__ == "__main__":
    main()
