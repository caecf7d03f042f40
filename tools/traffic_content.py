#!/usr/bin/env python3
"""Writes the traffic content: traffic car prefabs, the traffic-light post, their materials,
two example road pieces (a straight and a four-way junction with lanes, stop volumes and light
posts) and the traffic demo scenes (a grid of those pieces by day and at night).

    python3 tools/traffic_content.py          # from the repository root

Output (all generated; edit the parameters below, not the files):
    content/Prefabs/Traffic/*.json            traffic cars, TrafficWheel, TrafficLightPost (right-hand),
                                              TrafficLightPostLeft, TrafficLightPostJapan (left-hand)
    content/Prefabs/Traffic/Materials/*.json
    content/Prefabs/Traffic/Examples/*.json   RoadStraight, RoadJunction4, StreetLamp
    content/Prefabs/Traffic/Examples/TrafficDemoCity.json   the demo grid, placed by
    content/scenes/TrafficDemo.json and (switched to night) TrafficDemoNight.json
    content/scenes/TrafficBench.json
"""

import random

import content_writer as cw
from content_writer import asset, ref
from game_facts import TRAFFIC_CARS as CARS, traffic_car_assets

if __name__ == "__main__":
    cw.setup(__file__)
TRAFFIC = "Prefabs/Traffic"
MAT = TRAFFIC + "/Materials"

# ---- Road geometry (metres) -------------------------------------------------------------------
LANE_OFFSET = 1.75       # lane centre from the road centre line
ROAD_HALF = 4.0          # asphalt half width
WALK = 3.0               # sidewalk width
STRAIGHT_LEN = 60.0      # a straight piece, along z
JUNCTION = 40.0          # a junction piece is JUNCTION x JUNCTION
JUNCTION_BOX = 8.0       # arms start this far from the junction centre
GRID = 4                 # demo grid: GRID x GRID junctions
PITCH = JUNCTION + STRAIGHT_LEN


def write(rel, doc):
    cw.write_json(rel, doc)


def material(name, shader, color, floats=None, emission=None, queue=None):
    gloss = floats.get("_Glossiness") if floats else None
    rest = {k: v for k, v in (floats or {}).items() if k != "_Glossiness"}
    body = cw.material(color, shader, gloss=gloss, emission=emission, queue=queue or None, floats=rest)
    return cw.write_material(MAT + "/" + name + ".json", body)


def box_mesh(size, mat, primitive="box", **shape):
    s = {"size": size}
    s.update(shape)
    return [{"type": "MeshFilter", "fields": {"primitive": primitive, "shape": s}},
            {"type": "MeshRenderer", "fields": {"materials": [mat]}}]


def shape_mesh(primitive, shape, mat, enabled=True, shadows=True):
    r = {"type": "MeshRenderer", "fields": {"materials": [mat]}}
    if not shadows:
        r["fields"]["castShadows"] = False
    if not enabled:
        r["enabled"] = False
    return [{"type": "MeshFilter", "fields": {"primitive": primitive, "shape": shape}}, r]


def quad_collider(x0, z0, x1, z1, y=0.0):
    return {"type": "MeshCollider", "fields": {
        "vertices": [[x0, y, z0], [x0, y, z1], [x1, y, z1], [x1, y, z0]],
        "triangles": [0, 1, 2, 0, 2, 3]}}


# ---- Materials ---------------------------------------------------------------------------------
M = {}
M["asphalt"] = material("Asphalt", "standard", [0.2, 0.2, 0.22, 1], floats={"_Glossiness": 0.1})
M["line"] = material("RoadLine", "standard", [0.92, 0.92, 0.85, 1], floats={"_Glossiness": 0.1})
M["walk"] = material("Sidewalk", "standard", [0.62, 0.6, 0.57, 1], floats={"_Glossiness": 0.05})
M["grass"] = material("Ground", "standard", [0.32, 0.42, 0.26, 1], floats={"_Glossiness": 0.0})
M["post"] = material("Post", "standard", [0.18, 0.19, 0.2, 1], floats={"_Glossiness": 0.3})
M["lensOff"] = material("LensOff", "standard", [0.06, 0.06, 0.06, 1], floats={"_Glossiness": 0.8})
M["red"] = material("LampRed", "glow", [1, 0.08, 0.05, 1], floats={"_Intensity": 2.2})
M["yellow"] = material("LampYellow", "glow", [1, 0.7, 0.05, 1], floats={"_Intensity": 2.2})
M["green"] = material("LampGreen", "glow", [0.1, 1, 0.35, 1], floats={"_Intensity": 2.2})
M["walkLamp"] = material("LampPedestrians", "glow", [0.9, 0.95, 1, 1], floats={"_Intensity": 1.6})
M["head"] = material("HeadLamp", "glow", [1, 0.97, 0.85, 1], floats={"_Intensity": 1.2})
M["tail"] = material("TailLamp", "glow", [0.9, 0.05, 0.03, 1], floats={"_Intensity": 0.8})
M["beam"] = material("HeadBeam", "glow", [1, 0.95, 0.75, 1], floats={"_Intensity": 0.07}, queue=3000)
M["streetGlow"] = material("StreetLampGlow", "glow", [1, 0.85, 0.55, 1], floats={"_Intensity": 1.8})
M["pool"] = material("StreetLampPool", "glow", [1, 0.8, 0.5, 1], floats={"_Intensity": 0.35}, queue=3000)
M["building"] = material("Building", "standard", [0.55, 0.53, 0.5, 1], floats={"_Glossiness": 0.1})
M["buildingNight"] = material("BuildingNight", "standard", [0.3, 0.3, 0.33, 1], floats={"_Glossiness": 0.1},
                              emission=[0.16, 0.13, 0.07, 1])
M["skyDay"] = asset(MAT + "/SkyDay")
write(MAT + "/SkyDay.json", {"shader": "sky", "colors": {"_SkyColor": [0.32, 0.55, 0.9, 1],
                                                        "_HorizonColor": [0.8, 0.86, 0.93, 1],
                                                        "_GroundColor": [0.35, 0.35, 0.33, 1]},
                             "floats": {"_SunSize": 0.04}})
M["skyNight"] = asset(MAT + "/SkyNight")
write(MAT + "/SkyNight.json", {"shader": "sky", "colors": {"_SkyColor": [0.01, 0.015, 0.05, 1],
                                                          "_HorizonColor": [0.06, 0.07, 0.13, 1],
                                                          "_GroundColor": [0.02, 0.02, 0.03, 1]},
                               "floats": {"_SunSize": 0.0}})
GLASS = asset("Prefabs/Cars/Materials/Glass")
TYRE = asset("Prefabs/Cars/Materials/Tyre")
HUB = asset("Prefabs/Cars/Materials/Hub")

# ---- Traffic wheel (model only; the physics wheel is a WheelCollider on the car) ---------------
write(TRAFFIC + "/TrafficWheel.json", {"prefab": "TrafficWheel", "objects": [{
    "id": "wheel", "name": "Wheel",
    "children": [
        {"id": "tyre", "name": "Tyre", "transform": {"rotation": [0, 0, 90]},
         "components": shape_mesh("cylinder", {"radius": 0.3, "height": 0.2, "segments": 16}, TYRE)},
        {"id": "hub", "name": "Hub", "transform": {"position": [0.101, 0, 0], "rotation": [0, 0, 90]},
         "components": shape_mesh("cylinder", {"radius": 0.17, "height": 0.02, "segments": 12}, HUB, shadows=False)},
    ]}]})

# ---- Traffic cars ------------------------------------------------------------------------------
# The car table is game_facts.TRAFFIC_CARS (imported above as CARS).


def traffic_car(name, paint_color, shell, shell_y, cabin, cabin_z, sign, cruise):
    paint = material("Paint" + name, "standard", paint_color, floats={"_Glossiness": 0.6})
    half_len = shell[2] / 2
    wx, wz = 0.78, min(1.35, half_len - 0.8)
    cabin_y = shell_y + shell[1] / 2 + cabin[1] / 2 - 0.02
    if name.startswith("Van"):
        cabin_y = shell_y + 0.15  # the van's windscreen band sits on the front of the box
    wheel_colliders, wheel_models = [], []
    for tag, x, z in (("FL", -wx, wz), ("FR", wx, wz), ("RL", -wx, -wz), ("RR", wx, -wz)):
        wheel_colliders.append({
            "id": "wc" + tag, "name": "Collider" + tag, "transform": {"position": [x, 0.4, z]},
            "components": [{"type": "WheelCollider", "fields": {
                "radius": 0.3, "mass": 15, "suspensionDistance": 0.2,
                "suspensionSpring": {"spring": 32000, "damper": 3200, "targetPosition": 0.5},
                "forwardFriction": {"extremumSlip": 0.2, "extremumValue": 1.0, "asymptoteSlip": 0.6,
                                    "asymptoteValue": 0.8, "stiffness": 1.0},
                "sidewaysFriction": {"extremumSlip": 0.2, "extremumValue": 1.0, "asymptoteSlip": 0.5,
                                     "asymptoteValue": 0.75, "stiffness": 1.0}}}]})
        model = {"id": "model" + tag, "prefab": TRAFFIC + "/TrafficWheel", "name": "Wheel" + tag,
                 "transform": {"position": [x, 0.3, z]}}
        if x < 0:  # hub on the outside
            model["overrides"] = {"hub": {"transform": {"position": [-0.101, 0, 0]}}}
        wheel_models.append(model)
    lamps = []
    front, back = half_len + 0.01, -half_len - 0.01
    lamp_y = shell_y + 0.1
    for side, x in (("L", -0.6), ("R", 0.6)):
        lamps.append({"id": "head" + side, "name": "HeadLamp" + side, "transform": {"position": [x, lamp_y, front]},
                      "components": box_mesh([0.34, 0.14, 0.04], M["head"])})
        lamps.append({"id": "tail" + side, "name": "TailLamp" + side, "transform": {"position": [x, lamp_y, back]},
                      "components": box_mesh([0.3, 0.12, 0.04], M["tail"])})
    # Night beam: one long faint cone ahead of the lamps, shown at night only.
    lamps.append({"id": "beam", "name": "_LightV",
                  "transform": {"position": [0, 0.4, front + 5.0], "rotation": [-88, 0, 0]},
                  "components": shape_mesh("cone", {"radius": 1.7, "height": 10.0, "segments": 14}, M["beam"],
                                           enabled=False, shadows=False)})
    body_children = [
        {"id": "shell", "name": "Shell", "transform": {"position": [0, shell_y, 0]},
         "components": box_mesh(shell, paint, "roundedBox", corner=0.12)},
        {"id": "cabin", "name": "Cabin", "transform": {"position": [0, cabin_y, cabin_z]},
         "components": [{"type": "BoxCollider", "fields": {"size": cabin}}] + box_mesh(cabin, GLASS, "roundedBox", corner=0.1)},
    ]
    if sign:
        body_children.append({"id": "sign", "name": "TaxiSign",
                              "transform": {"position": [0, cabin_y + cabin[1] / 2 + 0.1, cabin_z]},
                              "components": box_mesh([0.5, 0.18, 0.22], M["head"])})
    root = {
        "id": "car", "name": name, "tag": "TrafficCar",
        "comment": "Traffic car: a physics car near the player, kinematic along its lane far away. "
                   "Origin on the ground between the axles.",
        "components": [
            {"type": "Rigidbody", "fields": {"mass": 1100, "drag": 0.1, "angularDrag": 0.05}},
            {"type": "VehicleController2017", "fields": {
                "canControll": True,
                "Wheel_Colliders": [ref("wcFL"), ref("wcFR"), ref("wcRL"), ref("wcRR")],
                "Wheel_Transforms": [ref("modelFL"), ref("modelFR"), ref("modelRL"), ref("modelRR")],
                "enginePower": 1000, "brakePower": 1100,
                "gearsPower": [0.55, 0.45, 0.37, 0.31, 0.27, 0.24],
                "COM": [0, 0.4, 0.05], "maxSteer": 40, "maxSpeed": 74, "numberOfGears": 6,
                "nextGearSpeed": 180, "GearShiftDelay": 0.3}},
            {"type": "TrafficCar", "fields": {"cruiseSpeed": cruise, "halfLength": round(half_len, 3),
                                             "halfWidth": round(shell[0] / 2, 3)}},
            # A crash with the player counts like any obstacle's where a level referee exists.
            {"type": "CollisionItem"},
        ],
        "children": [
            {"id": "body", "name": "Body",
             "components": [{"type": "BoxCollider", "fields": {"center": [0, shell_y, 0], "size": shell}}],
             "children": body_children},
            {"id": "wheels", "name": "Wheels", "children": wheel_models},
            {"id": "wheelColliders", "name": "WheelColliders", "children": wheel_colliders},
            {"id": "lamps", "name": "Lamps", "children": lamps},
        ]}
    write(TRAFFIC + "/" + name + ".json", {"prefab": name, "objects": [root]})


for car in CARS:
    traffic_car(*car)

# ---- Traffic-light post ------------------------------------------------------------------------
# Local frame: the post faces +z (towards the cars it holds back), standing on the kerb to the
# right of their lane; that lane's centre is 3.25 m to the post's +x, and its stop volume lies
# across it just in front of the post. The stop volumes are StopVolume boxes, not physics
# colliders: a city switches hundreds of them with its lights.
POST_TO_LANE = (ROAD_HALF + 1.0) - LANE_OFFSET


def lamp(i, name, y, mat):
    return [
        {"id": i + "Off", "name": name + "Lens", "transform": {"position": [0, y, 0.19]},
         "components": shape_mesh("sphere", {"radius": 0.13, "segments": 12}, M["lensOff"], shadows=False)},
        {"id": i, "name": name, "active": False, "transform": {"position": [0, y, 0.2]},
         "components": shape_mesh("sphere", {"radius": 0.145, "segments": 12}, mat, shadows=False)},
    ]


head_y = 3.4


def post(name, stop_side, japan, comment):
    """A light post facing the cars it holds back. Its StopCollider lies across their lane in front
    of the post, on the post's right (stop_side 1: right-hand traffic, the post on the right kerb)
    or its left (-1: left-hand traffic, the post on the left kerb). The Japanese head is
    horizontal, green to red from left to right as the driver sees it (red nearest the road's
    centre in left-hand traffic)."""
    children = [
        {"id": "pole", "name": "Pole", "transform": {"position": [0, 1.6, 0]},
         "components": shape_mesh("cylinder", {"radius": 0.08, "height": 3.2, "segments": 10}, M["post"])},
    ]
    if japan:
        # Seen from the front (looking along -z) the driver's left is the post's +x.
        children.append({"id": "head", "name": "Head", "transform": {"position": [0, head_y, 0]},
                         "components": box_mesh([1.15, 0.42, 0.34], M["post"])})
        for k, (i, lamp_name, mat) in enumerate((("green", "Green", "green"), ("yellow", "Yellow", "yellow"),
                                                   ("red", "Red", "red"))):
            x = 0.36 - 0.36 * k
            children += [
                {"id": i + "Off", "name": lamp_name + "Lens", "transform": {"position": [x, head_y, 0.19]},
                 "components": shape_mesh("sphere", {"radius": 0.13, "segments": 12}, M["lensOff"], shadows=False)},
                {"id": i, "name": lamp_name, "active": False, "transform": {"position": [x, head_y, 0.2]},
                 "components": shape_mesh("sphere", {"radius": 0.145, "segments": 12}, M[mat], shadows=False)}]
    else:
        children.append({"id": "head", "name": "Head", "transform": {"position": [0, head_y, 0]},
                         "components": box_mesh([0.42, 1.15, 0.34], M["post"])})
        children += lamp("red", "Red", head_y + 0.36, M["red"])
        children += lamp("yellow", "Yellow", head_y, M["yellow"])
        children += lamp("green", "Green", head_y - 0.36, M["green"])
    children += [
        {"id": "walkBox", "name": "PedestrianBox", "transform": {"position": [0.14 * stop_side, 2.2, 0]},
         "components": box_mesh([0.2, 0.3, 0.3], M["post"])},
        {"id": "walk", "name": "Pedestrians", "active": False, "transform": {"position": [0.25 * stop_side, 2.2, 0]},
         "components": box_mesh([0.02, 0.22, 0.22], M["walkLamp"])},
        {"id": "stop", "name": "StopCollider", "transform": {"position": [POST_TO_LANE * stop_side, 1.0, 1.0]},
         "components": [{"type": "StopVolume", "fields": {"size": [3.4, 2.0, 3.0]}}]},
        {"id": "stopWalk", "name": "StopPedestrianCollider",
         "transform": {"position": [POST_TO_LANE * stop_side, 1.0, -2.5]},
         "components": [{"type": "StopVolume", "fields": {"size": [2 * ROAD_HALF, 2.0, 2.0]}}]},
    ]
    write(TRAFFIC + "/%s.json" % name, {"prefab": name, "objects": [{
        "id": "post", "name": name, "comment": comment,
        "components": [{"type": "TrafficLight", "fields": {
            "Green": ref("green"), "Yellow": ref("yellow"), "Red": ref("red"), "Pedestrians": ref("walk"),
            "StopCollider": ref("stop"), "StopPedestrianCollider": ref("stopWalk")}}],
        "children": children}]})


post("TrafficLightPost", 1, False,
     "Right-hand traffic: stands on the right kerb facing the cars it holds back; StopCollider lies across "
     "their lane in front of the post, to its right.")
post("TrafficLightPostLeft", -1, False,
     "Left-hand traffic: stands on the left kerb facing the cars it holds back; StopCollider lies across "
     "their lane in front of the post, to its left.")
post("TrafficLightPostJapan", -1, True,
     "Left-hand traffic with a horizontal head (green, yellow, red from the driver's left); StopCollider "
     "as on TrafficLightPostLeft.")

# ---- Street lamp (its glow named "_LightV" shows at night) -------------------------------------
write(TRAFFIC + "/Examples/StreetLamp.json", {"prefab": "StreetLamp", "objects": [{
    "id": "lamp", "name": "StreetLamp",
    "children": [
        {"id": "pole", "name": "Pole", "transform": {"position": [0, 3.0, 0]},
         "components": shape_mesh("cylinder", {"radius": 0.09, "height": 6.0, "segments": 8}, M["post"])},
        {"id": "arm", "name": "Arm", "transform": {"position": [0.7, 6.0, 0]},
         "components": box_mesh([1.6, 0.12, 0.25], M["post"])},
        {"id": "glow", "name": "_LightV", "transform": {"position": [1.35, 5.85, 0]},
         "components": shape_mesh("sphere", {"radius": 0.28, "segments": 12}, M["streetGlow"], enabled=False,
                                  shadows=False)},
        {"id": "pool", "name": "_LightV", "transform": {"position": [1.8, 0.03, 0]},
         "components": shape_mesh("plane", {"size": [9, 1, 9], "segments": 1}, M["pool"], enabled=False,
                                  shadows=False)},
    ]}]})


# ---- Example road pieces -----------------------------------------------------------------------
def lanes(i, name, points, **fields):
    comp = {"type": "GridwellWaypointsContainer"}
    if fields:
        comp["fields"] = fields
    return {"id": i, "name": name, "components": [comp],
            "children": [{"id": "%s_%d" % (i, k), "name": "P%d" % k, "transform": {"position": p}}
                         for k, p in enumerate(points)]}


def road_strip(i, length, along_z=True):
    """Asphalt, centre dashes and two sidewalks of a straight strip centred on the origin."""
    w = 2 * ROAD_HALF
    size = [w, 0.02, length] if along_z else [length, 0.02, w]
    objs = [{"id": i + "Asphalt", "name": "Asphalt", "transform": {"position": [0, -0.01, 0]},
             "components": box_mesh(size, M["asphalt"])}]
    dashes = int(length // 6)
    for k in range(dashes):
        c = -length / 2 + 3 + k * 6
        pos = [0, 0.002, c] if along_z else [c, 0.002, 0]
        objs.append({"id": "%sDash%d" % (i, k), "name": "Dash", "transform": {"position": pos},
                     "components": box_mesh([0.15, 0.004, 2.5] if along_z else [2.5, 0.004, 0.15], M["line"])})
    for s in (-1, 1):
        off = s * (ROAD_HALF + WALK / 2)
        pos = [off, 0.075, 0] if along_z else [0, 0.075, off]
        objs.append({"id": "%sWalk%d" % (i, s + 1), "name": "Sidewalk", "transform": {"position": pos},
                     "components": box_mesh([WALK, 0.15, length] if along_z else [length, 0.15, WALK], M["walk"])})
    return objs


half = STRAIGHT_LEN / 2
straight = {
    "id": "piece", "name": "RoadStraight",
    "comment": "60 m straight along z with one lane each way (lane points every 30 m).",
    "components": [quad_collider(-ROAD_HALF - WALK, -half, ROAD_HALF + WALK, half)],
    "children": road_strip("s", STRAIGHT_LEN) + [
        lanes("lanes", "Lanes", [[0, 0, -half], [0, 0, 0], [0, 0, half]]),
        {"id": "lamp0", "prefab": TRAFFIC + "/Examples/StreetLamp",
         "transform": {"position": [ROAD_HALF + 0.5, 0, 0], "rotation": [0, 180, 0]}},
    ]}
write(TRAFFIC + "/Examples/RoadStraight.json", {"prefab": "RoadStraight", "objects": [straight]})

J = JUNCTION / 2
ARMS = {"N": (0, "trafficLight_N"), "E": (90, "trafficLight_E"), "S": (180, "trafficLight_S"), "W": (270, "trafficLight_W")}


def junction_piece(name, arm_names, lights, comment):
    import math
    arms, posts = [], []
    for arm in arm_names:
        yaw, field = ARMS[arm]
        a = math.radians(yaw)
        ox, oz = math.sin(a), math.cos(a)

        def at(d, lat=0.0):
            # d along the arm's outward direction, lat to its right
            rx, rz = oz, -ox
            return [round(ox * d + rx * lat, 4), 0, round(oz * d + rz * lat, 4)]

        arms.append(lanes("arm" + arm, "Lanes" + arm, [at(JUNCTION_BOX), at(J)]))
        if lights:
            posts.append((field, {"id": "post" + arm, "prefab": TRAFFIC + "/TrafficLightPost", "name": "TrafficLight" + arm,
                                  "transform": {"position": at(JUNCTION_BOX + 1.0, -(ROAD_HALF + 1.0)),
                                                "rotation": [0, yaw, 0]}}))
    # Asphalt: the junction box and one strip per arm; sidewalks on the corners between arms.
    children = [{"id": "boxAsphalt", "name": "Asphalt", "transform": {"position": [0, -0.01, 0]},
                 "components": box_mesh([2 * JUNCTION_BOX, 0.02, 2 * JUNCTION_BOX], M["asphalt"])}]
    arm_len = J - JUNCTION_BOX
    for arm in arm_names:
        yaw, _ = ARMS[arm]
        import math
        a = math.radians(yaw)
        c = JUNCTION_BOX + arm_len / 2
        children.append({"id": "asphalt" + arm, "name": "Asphalt",
                         "transform": {"position": [round(math.sin(a) * c, 4), -0.009, round(math.cos(a) * c, 4)],
                                       "rotation": [0, yaw, 0]},
                         "components": box_mesh([2 * ROAD_HALF, 0.02, arm_len], M["asphalt"])})
    for cx in (-1, 1):
        for cz in (-1, 1):
            c = (ROAD_HALF + J) / 2
            children.append({"id": "corner%d%d" % (cx + 1, cz + 1), "name": "Sidewalk",
                             "transform": {"position": [cx * c, 0.075, cz * c]},
                             "components": box_mesh([J - ROAD_HALF, 0.15, J - ROAD_HALF], M["walk"])})
    children += arms + [p for _, p in posts]
    children.append({"id": "lampNE", "prefab": TRAFFIC + "/Examples/StreetLamp",
                     "transform": {"position": [ROAD_HALF + 1.5, 0, ROAD_HALF + 1.5], "rotation": [0, 225, 0]}})
    children.append({"id": "lampSW", "prefab": TRAFFIC + "/Examples/StreetLamp",
                     "transform": {"position": [-ROAD_HALF - 1.5, 0, -ROAD_HALF - 1.5], "rotation": [0, 45, 0]}})
    components = [quad_collider(-J, -J, J, J)]
    if lights:
        components.append({"type": "TrafficLights2", "fields": {f: ref(p["id"]) for f, p in posts}})
    piece = {"id": "piece", "name": name, "comment": comment, "components": components, "children": children}
    write(TRAFFIC + "/Examples/%s.json" % name, {"prefab": name, "objects": [piece]})


junction_piece("RoadJunction4", "NESW", True,
               "Four-way junction, 40 x 40: one lane container per arm (junction box edge to piece edge), "
               "a post per arm whose StopCollider lies across the arriving lane, and the controller.")
junction_piece("RoadJunction3", "NES", True, "T junction (no west arm), with lights; the controller skips the missing post.")
junction_piece("RoadCorner", "NE", False, "A corner (north and east arms), no lights.")


# ---- Demo scenes: a GRID x GRID grid of junctions joined by straights, with buildings ----------
def edge_piece(i, j, grid):
    """The junction piece and its turn at grid cell (i, j): corners and T junctions on the edge, so
    no street ends blind."""
    left, right, bottom, top = i == 0, i == grid - 1, j == 0, j == grid - 1
    if left and bottom:
        return "RoadCorner", 0
    if left and top:
        return "RoadCorner", 90
    if right and top:
        return "RoadCorner", 180
    if right and bottom:
        return "RoadCorner", 270
    if left:
        return "RoadJunction3", 0
    if right:
        return "RoadJunction3", 180
    if top:
        return "RoadJunction3", 90
    if bottom:
        return "RoadJunction3", 270
    return "RoadJunction4", 0


def demo_objects(grid, budget, monitor):
    GRID = grid
    rnd = random.Random(7)
    city = []
    span = (GRID - 1) * PITCH
    x0 = -span / 2
    for i in range(GRID):
        for j in range(GRID):
            x, z = x0 + i * PITCH, x0 + j * PITCH
            piece, yaw = edge_piece(i, j, GRID)
            city.append({"id": "j%d%d" % (i, j), "prefab": TRAFFIC + "/Examples/" + piece,
                         "transform": {"position": [x, 0, z], "rotation": [0, yaw, 0]}})
            if j < GRID - 1:
                city.append({"id": "sz%d%d" % (i, j), "prefab": TRAFFIC + "/Examples/RoadStraight",
                             "transform": {"position": [x, 0, z + PITCH / 2]}})
            if i < GRID - 1:
                city.append({"id": "sx%d%d" % (i, j), "prefab": TRAFFIC + "/Examples/RoadStraight",
                             "transform": {"position": [x + PITCH / 2, 0, z], "rotation": [0, 90, 0]}})
    # Buildings fill the blocks between the streets (they also hide the cars being placed).
    block = PITCH - 2 * (ROAD_HALF + WALK) - 4
    for i in range(-1, GRID):
        for j in range(-1, GRID):
            cx, cz = x0 + (i + 0.5) * PITCH, x0 + (j + 0.5) * PITCH
            for k, (dx, dz) in enumerate(((-1, -1), (-1, 1), (1, -1), (1, 1))):
                h = rnd.choice([8, 12, 16, 22, 30])
                s = block / 2 - 2
                city.append({"id": "b%d%d%d" % (i + 1, j + 1, k), "name": "Building",
                             "transform": {"position": [cx + dx * (s / 2 + 1), h / 2, cz + dz * (s / 2 + 1)]},
                             "components": [{"type": "BoxCollider", "fields": {"size": [s, h, s]}}] +
                             box_mesh([s, h, s], M["building"])})
    ground = span + 2 * PITCH
    objects = [
        {"id": "sun", "name": "Sun", "transform": {"rotation": [50, -30, 0]},
         "components": [{"type": "Light", "fields": {"type": "Directional", "intensity": 1.0, "color": [1, 0.96, 0.9],
                                                     "shadows": "Soft"}}]},
        {"id": "camera", "name": "JunctionCamera", "tag": "MainCamera",
         "transform": {"position": [x0 + PITCH + 15, 6.5, x0 + PITCH - 15], "rotation": [15, -45, 0]},
         "components": [{"type": "Camera", "fields": {"fieldOfView": 55, "farClipPlane": 800}}]},
        {"id": "ground", "name": "Ground", "transform": {"position": [0, -0.05, 0]},
         "components": [quad_collider(-ground / 2, -ground / 2, ground / 2, ground / 2)] +
         box_mesh([ground, 0.02, ground], M["grass"])},
        {"id": "cityMaker", "name": "City-Maker", "children": city},
        {"id": "dayNight", "name": "DayNight", "components": [{"type": "DayNight", "fields": {
            "materialDay": [M["building"]], "materialNight": [M["buildingNight"]],
            "skyboxDay": M["skyDay"], "skyboxNight": M["skyNight"],
            "directionalLight": ref("sun"), "setNightOnEnable": False}}]},
        {"id": "traffic", "name": "TrafficSystem", "components": [{"type": "TrafficSystem", "fields": {
            "player": ref("player"), "maxVehiclesWithPlayer": budget, "around": 260,
            "IaCars": traffic_car_assets()}}]},
        # The player: a traffic car tagged 'Player' drives itself and stays a physics car.
        {"id": "player", "prefab": TRAFFIC + "/SedanBlue", "name": "Player", "tag": "Player",
         "transform": {"position": [x0 + LANE_OFFSET, 0.05, x0 + PITCH / 2 - 10]}},
    ]
    if monitor:
        objects.append({"id": "monitor", "name": "TrafficMonitor", "components": [{"type": "TrafficMonitor"}]})
    return objects


# The demo city by day is a prefab; the night demo is the same city with its DayNight switched.
DEMO = TRAFFIC + "/Examples/TrafficDemoCity"
write(DEMO + ".json", cw.prefab("TrafficDemoCity", cw.obj("demo", name="TrafficDemoCity",
                                                          children=demo_objects(GRID, 40, True))))
write("scenes/TrafficDemo.json", cw.scene("TrafficDemo", [cw.place("demo", DEMO)]))
write("scenes/TrafficDemoNight.json", cw.scene("TrafficDemoNight", [cw.place("demo", DEMO, overrides={
    "dayNight": {"components": {"DayNight": {"fields": {"setNightOnEnable": True}}}}})]))
# The benchmark city: 10 x 10 junctions, room for 500 cars.
write("scenes/TrafficBench.json", cw.scene("TrafficBench", demo_objects(10, 500, False)))
