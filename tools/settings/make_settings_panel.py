#!/usr/bin/env python3
"""Writes the graphics and sound settings panel prefab.

    python3 tools/settings/make_settings_panel.py      (from the repository root)

Output: content/Prefabs/Menu/SettingsPanel.json. The panel is its own canvas layer above the
menu, inactive until a button shows it (GameObject.SetActive(true) on its root); its
"CloseButton" hides it again. The Settings component on the root wires the seven switches and
four drop-down lists; a scene that places the panel also needs a SettingsLoader.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import content_writer as cw  # noqa: E402

OUT = "Prefabs/Menu/SettingsPanel.json"

SWITCHES = [  # id, label, Settings field, handler
    ("ambientToggle", "Ambient sound", "AmbientSound", "Set_AmbientSound"),
    ("shaftToggle", "Sun shafts", "Shaft", "Set_Shaft"),
    ("gradingToggle", "Colour grading", "colorGrading", "Set_colorGrading"),
    ("bloomToggle", "Bloom", "bloom", "Set_bloom"),
    ("fpsToggle", "Show frame rate", "ShowFPS", "Set_ShowFPS"),
    ("vsyncToggle", "Vertical sync", "vSync", "Set_vSync"),
    ("ghostToggle", "Ghost of best", "Ghost", "Set_Ghost"),
]
RESOLUTIONS = [(1280, 720), (1600, 900), (1920, 1080)]
DROPS = [  # id, label, Settings field, handler, options
    ("qualityDrop", "Quality", "qualityDrop", "SetQualityLevel",
     ["Very Low", "Low", "Medium", "High", "Very High", "Ultra"]),
    ("resolutionDrop", "Resolution", "resolutionDrop", "SetResolution", ["%d x %d" % r for r in RESOLUTIONS]),
    ("aaDrop", "Anti-aliasing", "antiAliasing", "SetAntiAliasing", ["Off", "2x", "4x", "8x"]),
    ("textureDrop", "Texture size", "textureSampler", "SetTextureSampler", ["Full", "Half", "Quarter", "Eighth"]),
]
WHITE = [1, 1, 1, 1]


def rect(pos, size, anchor=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                                "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def fill():
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}


def text(value, size, align="MiddleLeft", color=WHITE):
    return {"type": "Text", "fields": {"text": value, "fontSize": size, "alignment": align, "color": color,
                                       "raycastTarget": False}}


def label(pid, value, pos, size=(260, 40), font=24):
    return {"id": pid, "name": pid[0].upper() + pid[1:], "components": [rect(pos, size), text(value, font)]}


def main(argv=None):
    cw.setup(__file__, argv)
    rows = []
    for i, (pid, caption, _, handler) in enumerate(SWITCHES):
        y = 150 - i * 62
        rows.append({"id": pid, "name": pid[0].upper() + pid[1:], "components": [
            rect((-200, y), (300, 44)),
            {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced", "color": [1, 1, 1, 0.06]}},
            {"type": "Toggle", "fields": {"isOn": False, "onValueChanged": [
                {"target": "panel", "component": "Settings", "method": handler, "args": []}]}}],
            "children": [{"id": pid + "Label", "name": "Label", "components": [
                rect((28, 0), (244, 44)), text(caption, 24)]}]})
    for i, (pid, caption, _, handler, options) in enumerate(DROPS):
        y = 150 - i * 92
        rows.append(label(pid + "Label", caption, (190, y + 30), (260, 30), 20))
        rows.append({"id": pid, "name": pid[0].upper() + pid[1:], "components": [
            rect((190, y - 8), (260, 44)),
            {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced",
                                         "color": [0.92, 0.93, 0.95, 1]}},
            {"type": "Dropdown", "fields": {"options": options, "captionText": {"ref": pid + "Caption"},
                                            "onValueChanged": [{"target": "panel", "component": "Settings",
                                                                "method": handler, "args": []}]}}],
            "children": [{"id": pid + "Caption", "name": "Caption", "components": [
                fill(), text(options[0], 22, align="MiddleCenter", color=[0.1, 0.1, 0.12, 1])]}]})
    close = {"id": "close", "name": "CloseButton", "components": [
        rect((-40, -40), (56, 56), anchor=(1, 1)),
        {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced", "color": [0.75, 0.22, 0.2, 1]}},
        {"type": "Button", "fields": {"targetGraphic": {"ref": "close"}, "onClick": [
            {"target": "panel", "component": "GameObject", "method": "SetActive", "args": [False]}]}}],
        "children": [{"id": "closeLabel", "name": "Label", "components": [fill(), text("X", 30, align="MiddleCenter")]}]}
    window = {"id": "window", "name": "Window", "components": [
        rect((0, 0), (820, 520)),
        {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced",
                                     "color": [0.12, 0.14, 0.19, 0.96]}}],
        "children": [label("title", "Settings", (0, 218), (400, 50), 34)] + rows + [close]}
    window["children"][0]["components"][1]["fields"]["alignment"] = "MiddleCenter"
    fields = {f: {"ref": pid} for pid, _, f, _ in SWITCHES}
    fields.update({f: {"ref": pid} for pid, _, f, _, _ in DROPS})
    fields["resolutionListWidth"] = [w for w, _ in RESOLUTIONS]
    fields["resolutionListHeight"] = [h for _, h in RESOLUTIONS]
    panel = {"id": "panel", "name": "SettingsPanel", "active": False,
             "comment": "Shown by the menu's settings button; CloseButton hides it.",
             "components": [
                 {"type": "Canvas", "fields": {"sortingOrder": 50, "overrideSorting": True, "scaleMode": "ScaleWithScreenSize",
                                               "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}},
                 fill(),
                 {"type": "Image", "fields": {"color": [0, 0, 0, 0.55]}},
                 {"type": "Settings", "fields": fields}],
             "children": [window]}
    cw.write_json(OUT, cw.prefab("SettingsPanel", panel))


if __name__ == "__main__":
    main()
