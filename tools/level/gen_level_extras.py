#!/usr/bin/env python3
"""Writes the coin, checkpoint and statistics-panel prefabs.

Run from the repository root:  python3 tools/level/gen_level_extras.py

Outputs (change this tool, not the files):
  content/Prefabs/Coins/Materials/Gold.json
  content/Prefabs/Coins/Coin.json            one coin: trigger, DestroyCoin, spinning disc
  content/Prefabs/Coins/CoinSparkle.json     the burst of sparks where a coin was taken
  content/Prefabs/Coins/Sounds/Collect.wav   the coin's chime (synthesised here)
  content/anim/CoinSparkle.clip.json         the sparks flying out and the flash fading
  content/Prefabs/Coins/CityCoins.json       50 numbered coins, the "n/50" counter and the
                                             coin icon "CoinIconAnim" with its clip
  content/anim/CoinAnimation.clip.json       the icon's pop when a coin is collected
  content/Prefabs/Checkpoints/Checkpoint.json
  content/Prefabs/Checkpoints/CheckpointChain.json
  content/Prefabs/Checkpoints/Arrow.json     the bobbing arrow over the next checkpoint
  content/Prefabs/Checkpoints/Materials/Arrow.json
  content/Prefabs/Menu/StatisticsPanel.json

Coin positions are world positions (the CityCoins root belongs at the world origin): a trail
along the road joining the career's parking area to the city (x from -160 to -440, the
road's lanes at z = +-3), switching lane every ten coins.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import content_writer as cw  # noqa: E402
from game_facts import ECONOMY  # noqa: E402

TOTAL_COINS = 50


def write(rel, data):
    cw.write_json(rel, data)


def rect(anchor, pos, size, pivot=None):
    fields = {"anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos, "sizeDelta": size}
    if pivot:
        fields["pivot"] = pivot
    return {"type": "RectTransform", "fields": fields}


def text(value, size, align="MiddleCenter", colour=(1, 1, 1, 1)):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "alignment": align,
                                       "color": list(colour), "raycastTarget": False}}


def panel_image(colour):
    return {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced", "color": colour}}


def canvas(order):
    return {"type": "Canvas", "fields": {"scaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
                                         "matchWidthOrHeight": 0.5, "sortingOrder": order}}


# ---- coins ------------------------------------------------------------------------------------

RATE = 22050
SPARKS = 8
CHIME = "Prefabs/Coins/Sounds/Collect"   # the coin's chime, also the gates' and the ground arrows'
SPARKLE = "Prefabs/Coins/CoinSparkle"


def collect_chime():
    """Two bright bell notes a fourth apart (B5 then E6), the second ringing out: 0.45 s."""
    out = []
    n = int(0.45 * RATE)
    for i in range(n):
        t = i / RATE
        v = 0.0
        for start, freq, decay in ((0.0, 987.77, 0.06), (0.07, 1318.51, 0.16)):
            if t < start:
                continue
            u = t - start
            env = min(1.0, u / 0.004) * math.exp(-u / decay)
            # A bell: the fundamental, a bright partial and a faint inharmonic shimmer.
            v += env * (0.55 * math.sin(2 * math.pi * freq * u) + 0.22 * math.sin(2 * math.pi * 2 * freq * u)
                        + 0.08 * math.sin(2 * math.pi * 2.76 * freq * u))
        out.append(v * 0.8)
    cw.write_wav("Prefabs/Coins/Sounds/Collect.wav", out, RATE)


def sparkle():
    """Sparks flying out and up from where the coin was, shrinking away, over a gold flash
    (0.6 s); the object removes itself after 0.7 s."""
    length = 0.6
    curves = []
    children = []
    for i in range(SPARKS):
        a = 2 * math.pi * i / SPARKS
        dx, dz = round(math.cos(a) * 1.6, 3), round(math.sin(a) * 1.6, 3)
        name = "Spark%d" % i
        children.append({"id": "spark%d" % i, "name": name, "transform": {"scale": [0.2, 0.2, 0.2]},
                         "components": [{"type": "MeshFilter", "fields": {"primitive": "sphere",
                                                                          "shape": {"radius": 0.5, "segments": 6}}},
                                        {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Coins/Materials/Spark"}],
                                                                            "castShadows": False}}]})
        for axis, keys in (("x", [[0, 0], [length, dx]]), ("y", [[0, 0], [0.25, 0.9], [length, 0.5]]),
                           ("z", [[0, 0], [length, dz]])):
            curves.append({"path": name, "component": "Transform", "property": "localPosition." + axis, "keys": keys})
        curves.append({"path": name, "component": "Transform", "property": "localScale",
                       "keys": [[0, [0.2, 0.2, 0.2]], [0.15, [0.34, 0.34, 0.34]], [length, [0, 0, 0]]]})
    children.append({"id": "flash", "name": "Flash",
                     "components": [{"type": "Light", "fields": {"type": "Point", "color": [1, 0.85, 0.35], "intensity": 2.5,
                                                                 "range": 4}}]})
    curves.append({"path": "Flash", "component": "Light", "property": "intensity", "keys": [[0, 2.5], [length, 0]]})
    write("anim/CoinSparkle.clip.json", {"name": "CoinSparkle", "length": length, "wrapMode": "Once", "curves": curves})
    write("Prefabs/Coins/CoinSparkle.json", {"prefab": "CoinSparkle", "objects": [{
        "id": "sparkle", "name": "CoinSparkle",
        "comment": "Created where a coin is taken; plays once and removes itself.",
        "components": [{"type": "Animation", "fields": {"clip": {"asset": "anim/CoinSparkle"}, "playAutomatically": True}},
                       {"type": "TimedObjectDetroyer", "fields": {"destroyTime": 0.7}}],
        "children": children}]})


def coins():
    write("Prefabs/Coins/Materials/Gold.json",
          {"shader": "standard", "colors": {"_Color": [1.0, 0.78, 0.15, 1]}, "floats": {"_Glossiness": 0.8}})
    write("Prefabs/Coins/Materials/Spark.json", {"shader": "unlit", "colors": {"_Color": [1.0, 0.9, 0.4, 1]}})
    collect_chime()
    sparkle()
    write("Prefabs/Coins/Coin.json", {"prefab": "Coin", "objects": [{
        "id": "coin", "name": "Coin",
        "comment": "Set MoneyIndex per placement; once collected the coin never comes back.",
        "components": [
            {"type": "SphereCollider", "fields": {"isTrigger": True, "radius": 0.9}},
            {"type": "DestroyCoin", "fields": {"MoneyIndex": 0, "_coinValue": ECONOMY["city_coin"],
                                               "collectSound": {"asset": CHIME},
                                               "collectEffect": {"asset": SPARKLE}}}],
        "children": [
            {"id": "disc", "name": "Disc", "transform": {"rotation": [90, 0, 0]},
             "components": [
                 {"type": "MeshFilter", "fields": {"primitive": "cylinder",
                                                   "shape": {"radius": 0.45, "height": 0.08, "segments": 24}}},
                 {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Coins/Materials/Gold"}]}}]},
            {"id": "glow", "name": "Glow",
             "components": [{"type": "Light", "fields": {"type": "Point", "color": [1, 0.8, 0.3], "intensity": 0.6,
                                                         "range": 2.5}}]}]}]})
    write("anim/CoinAnimation.clip.json", {
        "name": "CoinAnimation", "length": 0.4, "wrapMode": "Once",
        "curves": [{"path": "", "component": "Transform", "property": "localScale." + axis,
                    "keys": [[0, 1], [0.15, 1.5], [0.4, 1]]} for axis in ("x", "y")]})

    placed = []
    for i in range(TOTAL_COINS):
        lane = 3.0 if (i // 10) % 2 == 0 else -3.0
        placed.append({"id": "coin%d" % i, "name": "Coin%d" % i, "prefab": "Prefabs/Coins/Coin",
                       "transform": {"position": [round(-160.0 - i * 5.6, 2), 1.0, lane]},
                       "overrides": {"coin": {"components": {"DestroyCoin": {"fields": {"MoneyIndex": i}}}}}})
    hud = {"id": "hud", "name": "CoinHud", "components": [canvas(8), {"type": "RectTransform"}], "children": [
        {"id": "counterPanel", "name": "CoinCounter",
         "components": [rect([1, 1], [-110, -150], [180, 56]), panel_image([0.12, 0.14, 0.19, 0.75])],
         "children": [
             {"id": "icon", "name": "CoinIconAnim",
              "components": [rect([0, 0.5], [34, 0], [36, 36]),
                             {"type": "Image", "fields": {"color": [1.0, 0.78, 0.15, 1]}},
                             {"type": "Animation", "fields": {"clip": {"asset": "anim/CoinAnimation"},
                                                              "playAutomatically": False}}]},
             {"id": "count", "name": "CoinCount",
              "components": [rect([0.5, 0.5], [22, 0], [110, 44]), text("0/%d" % TOTAL_COINS, 26),
                             {"type": "CounterCityCoin",
                              "fields": {"ScoreCoinCityText": {"ref": "count"}, "_totalCoins": TOTAL_COINS}}]}]}]}
    write("Prefabs/Coins/CityCoins.json", {"prefab": "CityCoins", "objects": [{
        "id": "root", "name": "CityCoins",
        "comment": "Place at the world origin in the free-driving group; positions are world positions.",
        "children": [hud] + placed}]})


# ---- checkpoints ------------------------------------------------------------------------------

def checkpoints():
    write("Prefabs/Checkpoints/Checkpoint.json", {"prefab": "Checkpoint", "objects": [{
        "id": "checkpoint", "name": "Checkpoint",
        "comment": "A pulsing gate; its height (local y scale) eases between 4 and 1.4.",
        "transform": {"scale": [1, 1.4, 1]},
        "components": [{"type": "BoxCollider", "fields": {"isTrigger": True, "size": [6, 2, 1], "center": [0, 1, 0]}},
                       # Before the Checkpoint, which switches the gate off as the car passes.
                       {"type": "LvlsPoint", "fields": {"rotate": False, "collectSound": {"asset": CHIME},
                                                        "collectEffect": {"asset": SPARKLE}}},
                       {"type": "Checkpoint"}],
        "children": [
            {"id": "postL", "name": "Post", "transform": {"position": [-3, 0.5, 0]},
             "components": [{"type": "MeshFilter", "fields": {"primitive": "box", "shape": {"size": [0.2, 1, 0.2]}}},
                            {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Coins/Materials/Gold"}],
                                                                "castShadows": False}}]},
            {"id": "postR", "name": "Post", "transform": {"position": [3, 0.5, 0]},
             "components": [{"type": "MeshFilter", "fields": {"primitive": "box", "shape": {"size": [0.2, 1, 0.2]}}},
                            {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Coins/Materials/Gold"}],
                                                                "castShadows": False}}]},
            {"id": "bar", "name": "Bar", "transform": {"position": [0, 1, 0]},
             "components": [{"type": "MeshFilter", "fields": {"primitive": "box", "shape": {"size": [6.2, 0.05, 0.2]}}},
                            {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Coins/Materials/Gold"}],
                                                                "castShadows": False}}]}]}]})
    # The arrow over the next checkpoint: the chain's manager moves it there; it bobs and turns.
    # Unlit, so it reads against the sky from any side.
    write("Prefabs/Checkpoints/Materials/Arrow.json", {"shader": "unlit", "colors": {"_Color": [1.0, 0.55, 0.1, 1]}})
    write("Prefabs/Checkpoints/Arrow.json", {"prefab": "Arrow", "objects": [{
        "id": "arrow", "name": "HelpArrow", "tag": "GuidanceTarget",
        "comment": "Points down at what to drive to next; a CheckpointManager's arrow moves it there. "
                   "Tagged for the driving cameras, which keep it in the screen's free middle.",
        "components": [{"type": "ArrowPointer"}],
        "children": [{"id": "arrowHead", "name": "Head", "transform": {"rotation": [180, 0, 0]},
                      "components": [{"type": "MeshFilter", "fields": {"primitive": "cone",
                                                                       "shape": {"radius": 0.5, "height": 1, "segments": 12}}},
                                     {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Checkpoints/Materials/Arrow"}]}}]},
                     {"id": "arrowShaft", "name": "Shaft", "transform": {"position": [0, 0.9, 0]},
                      "components": [{"type": "MeshFilter", "fields": {"primitive": "box", "shape": {"size": [0.3, 0.9, 0.3]}}},
                                     {"type": "MeshRenderer", "fields": {"materials": [{"asset": "Prefabs/Checkpoints/Materials/Arrow"}]}}]}]}]})
    # A sample route of five gates; level files place it with overrides of the gates' poses.
    route = [[0, 0, 20], [0, 0, 45], [12, 0, 65], [30, 0, 75], [50, 0, 75]]
    gates = [{"id": "gate%d" % i, "name": "Checkpoint%d" % i, "prefab": "Prefabs/Checkpoints/Checkpoint",
              "transform": {"position": p, "rotation": [0, 0 if i < 2 else (45 if i == 2 else 90), 0]}}
             for i, p in enumerate(route)]
    write("Prefabs/Checkpoints/CheckpointChain.json", {"prefab": "CheckpointChain", "objects": [{
        "id": "chain", "name": "CheckpointChain",
        "comment": "Gates in route order; only the next one shows. Move the gates with overrides (gate0 ... gate4).",
        "components": [{"type": "CheckpointManager",
                        "fields": {"checkpoints": [{"ref": g["id"]} for g in gates], "arrow": {"ref": "arrow"}}}],
        "children": gates + [{"id": "arrow", "prefab": "Prefabs/Checkpoints/Arrow",
                              "transform": {"position": [0, 5.0, 20]}}]}]})


# ---- statistics panel -------------------------------------------------------------------------

def statistics():
    # Every won and lost attempt, then the career levels done once (a replayed level counts
    # again as a win, never again as done): distinct names, so no two rows read alike.
    rows = [("TotalPassed", "Wins"), ("TotalFailed", "Losses"), ("PassedLevels", "Career levels done"),
            ("TotalCollisions", "Collisions"), ("TotalScores", "Coins")]
    children = [{"id": "title", "name": "Title",
                 "components": [rect([0.5, 0.5], [0, 190], [400, 50]), text("Statistics", 34)]}]
    for i, (key, label) in enumerate(rows):
        y = 120 - i * 56
        children.append({"id": key + "Label", "name": label.replace(" ", ""),
                         "components": [rect([0.5, 0.5], [-120, y], [300, 44]), text(label, 24, "MiddleLeft")]})
        children.append({"id": key, "name": key,
                         "components": [rect([0.5, 0.5], [170, y], [200, 44]), text("0", 26, "MiddleRight", (1, 0.85, 0.3, 1))]})
    children += [
        {"id": "xpLabel", "name": "ExperienceLabel",
         "components": [rect([0.5, 0.5], [-120, -170], [300, 44]), text("Experience", 24, "MiddleLeft")]},
        {"id": "levelXP", "name": "LevelXP",
         "components": [rect([0.5, 0.5], [60, -170], [220, 20]),
                        {"type": "Image", "fields": {"color": [1, 1, 1, 0.12]}},
                        {"type": "Slider", "fields": {"minValue": 0, "maxValue": 1000, "wholeNumbers": True,
                                                      "interactable": False, "fillRect": {"ref": "xpFill"}}}],
         "children": [{"id": "xpFill", "name": "Fill",
                       "components": [{"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 1],
                                                                           "sizeDelta": [0, 0]}},
                                      {"type": "Image", "fields": {"color": [0.3, 0.75, 1, 1]}}]}]},
        {"id": "levelXpTXT", "name": "LevelXpText",
         "components": [rect([0.5, 0.5], [230, -170], [100, 44]), text("0", 24, "MiddleRight")]},
        {"id": "close", "name": "CloseButton",
         "components": [rect([0.5, 0.5], [0, -225], [200, 48]), panel_image([0.85, 0.25, 0.25, 1]),
                        {"type": "Button", "fields": {"onClick": [{"target": "panel", "component": "GameObject",
                                                                   "method": "SetActive", "args": [False]}]}}],
         "children": [{"id": "closeLabel", "name": "Label",
                       "components": [rect([0.5, 0.5], [0, 0], [200, 48]), text("Close", 24)]}]}]
    window = {"id": "window", "name": "Window",
              "components": [rect([0.5, 0.5], [0, 0], [640, 520]), panel_image([0.12, 0.14, 0.19, 0.96])],
              "children": children}
    fields = {k: {"ref": k} for k, _ in rows}
    fields.update({"levelXpTXT": {"ref": "levelXpTXT"}, "levelXP": {"ref": "levelXP"}})
    write("Prefabs/Menu/StatisticsPanel.json", {"prefab": "StatisticsPanel", "objects": [{
        "id": "panel", "name": "StatisticsPanel", "active": False,
        "comment": "Shown by the garage's StatisticsButton (GameObject.SetActive true); reads the counters each time it first shows.",
        "components": [canvas(50), {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                       {"type": "Image", "fields": {"color": [0, 0, 0, 0.55]}},
                       {"type": "Statistics", "fields": fields}],
        "children": [window]}]})


if __name__ == "__main__":
    cw.setup(__file__)
    coins()
    checkpoints()
    statistics()
