#!/usr/bin/env python3
"""Writes the graphics and sound settings panel prefab.

    python3 tools/settings/make_settings_panel.py      (from the repository root)

Output: content/Prefabs/Menu/SettingsPanel.json. The panel is its own canvas layer above the
menu, inactive until a button shows it (GameObject.SetActive(true) on its root); its
"CloseButton" hides it again. The Settings component on the root wires the six switches and
five drop-down lists; a scene that places the panel also needs a SettingsLoader.

Each graphics option says what it costs (the "...Cost" texts): measured on the garage frame
drawn by a software rasteriser on one thread (BM_GarageFrame, LP_NUM_THREADS=1), as a share
of the frame; a machine with a GPU pays far less.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import content_writer as cw  # noqa: E402

OUT = "Prefabs/Menu/SettingsPanel.json"

SWITCHES = [  # id, label, Settings field, handler, cost
    ("ambientToggle", "Ambient sound", "AmbientSound", "Set_AmbientSound", ""),
    ("shaftToggle", "Sun shafts", "Shaft", "Set_Shaft", "+35 %"),
    ("gradingToggle", "Colour grading", "colorGrading", "Set_colorGrading", "+4 %"),
    ("bloomToggle", "Bloom", "bloom", "Set_bloom", "+20 %"),
    ("fpsToggle", "Show frame rate", "ShowFPS", "Set_ShowFPS", ""),
    ("vsyncToggle", "Vertical sync", "vSync", "Set_vSync", "60 at most"),
]
# Parking aids: their own component (ParkingAidSettings) on the panel.
# id, label, ParkingAidSettings field, handler
AIDS = [
    ("sensorsToggle", "Parking sensors", "sensorsToggle", "Set_ParkingSensors"),
    ("rearViewToggle", "Rear-view camera", "rearViewToggle", "Set_RearViewCamera"),
]
RESOLUTIONS = [(1280, 720), (1600, 900), (1920, 1080)]
DROPS = [  # id, label, Settings field, handler, options, cost
    ("qualityDrop", "Quality", "qualityDrop", "SetQualityLevel",
     ["Very Low", "Low", "Medium", "High", "Very High", "Ultra"], "shadows from Low"),
    ("resolutionDrop", "Resolution", "resolutionDrop", "SetResolution", ["%d x %d" % r for r in RESOLUTIONS],
     "pixels x1 / 1.6 / 2.3"),
    ("aaDrop", "Anti-aliasing", "antiAliasing", "SetAntiAliasing", ["Off", "2x", "4x", "8x"], "per sample"),
    ("textureDrop", "Texture size", "textureSampler", "SetTextureSampler", ["Full", "Half", "Quarter", "Eighth"],
     "memory"),
    ("renderScaleDrop", "3D resolution", "renderScaleDrop", "SetRenderScale", ["Auto", "100 %", "85 %", "70 %", "50 %"],
     "70 %: half"),
]
GREY = [0.7, 0.72, 0.78, 1]
WHITE = [1, 1, 1, 1]
TOP = 180  # y of the first row in the window (its centre is 0, its height 600)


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
    # The left column holds the switches and then the parking aids, one row every ROW units,
    # above the remapping row along the bottom.
    ROW = 54
    for i, (pid, caption, _, handler, cost) in enumerate(SWITCHES):
        y = TOP - i * ROW
        rows.append({"id": pid, "name": pid[0].upper() + pid[1:], "components": [
            rect((-200, y), (300, 44)),
            {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced", "color": [1, 1, 1, 0.06]}},
            {"type": "Toggle", "fields": {"isOn": False, "onValueChanged": [
                {"target": "panel", "component": "Settings", "method": handler, "args": []}]}}],
            "children": [{"id": pid + "Label", "name": "Label", "components": [
                rect((28, 0), (244, 44)), text(caption, 24)]}]
            + ([{"id": pid + "Cost", "name": "Cost", "components": [
                rect((88, 0), (110, 44)), text(cost, 16, align="MiddleRight", color=GREY)]}] if cost else [])})
    # The parking aids under the left column's switches.
    for i, (pid, caption, _, handler) in enumerate(AIDS):
        x, y, w = -200, TOP - (len(SWITCHES) + i) * ROW, 300
        rows.append({"id": pid, "name": pid[0].upper() + pid[1:], "components": [
            rect((x, y), (w, 44)),
            {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced", "color": [1, 1, 1, 0.06]}},
            {"type": "Toggle", "fields": {"isOn": False, "onValueChanged": [
                {"target": "panel", "component": "ParkingAidSettings", "method": handler, "args": []}]}}],
            "children": [{"id": pid + "Label", "name": "Label", "components": [
                rect((28, 0), (w - 56, 44)), text(caption, 24)]}]})
    for i, (pid, caption, _, handler, options, cost) in enumerate(DROPS):
        y = TOP - i * 92
        rows.append(label(pid + "Label", caption, (190, y + 30), (260, 30), 20))
        rows.append({"id": pid + "Cost", "name": pid[0].upper() + pid[1:] + "Cost", "components": [
            rect((190, y + 30), (260, 30)), text(cost, 16, align="MiddleRight", color=GREY)]})
        rows.append({"id": pid, "name": pid[0].upper() + pid[1:], "components": [
            rect((190, y - 8), (260, 44)),
            {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced",
                                         "color": [0.92, 0.93, 0.95, 1]}},
            {"type": "Dropdown", "fields": {"options": options, "captionText": {"ref": pid + "Caption"},
                                            "onValueChanged": [{"target": "panel", "component": "Settings",
                                                                "method": handler, "args": []}]}}],
            "children": [{"id": pid + "Caption", "name": "Caption", "components": [
                fill(), text(options[0], 22, align="MiddleCenter", color=[0.1, 0.1, 0.12, 1])]}]})
    # Remapping: one driving action at a time (BindingSettings), along the bottom.
    def remap_button(pid, pos, size, caption, method, font=22):
        return {"id": pid, "name": pid[0].upper() + pid[1:], "components": [
            rect(pos, size),
            {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced",
                                         "color": [0.92, 0.93, 0.95, 1]}},
            {"type": "Button", "fields": {"targetGraphic": {"ref": pid}, "onClick": [
                {"target": "panel", "component": "BindingSettings", "method": method, "args": []}]}}],
            "children": [{"id": pid + "Text", "name": pid[0].upper() + pid[1:] + "Text", "components": [
                fill(), text(caption, font, align="MiddleCenter", color=[0.1, 0.1, 0.12, 1])]}]}
    y = -250
    rows.append(remap_button("actionPrevButton", (-330, y), (44, 44), "<", "PreviousAction", 26))
    rows.append({"id": "actionName", "name": "ActionName", "components": [
        rect((-200, y), (200, 44)), text("Hand brake", 22, align="MiddleCenter")]})
    rows.append(remap_button("actionNextButton", (-70, y), (44, 44), ">", "NextAction", 26))
    rows.append(remap_button("padBindButton", (100, y), (170, 44), "Pad: A", "ListenPad"))
    rows.append(remap_button("keyBindButton", (280, y), (170, 44), "Key: Space", "ListenKey"))
    close = {"id": "close", "name": "CloseButton", "components": [
        rect((-40, -40), (56, 56), anchor=(1, 1)),
        {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced", "color": [0.75, 0.22, 0.2, 1]}},
        {"type": "Button", "fields": {"targetGraphic": {"ref": "close"}, "onClick": [
            {"target": "panel", "component": "GameObject", "method": "SetActive", "args": [False]}]}}],
        "children": [{"id": "closeLabel", "name": "Label", "components": [fill(), text("X", 30, align="MiddleCenter")]}]}
    window = {"id": "window", "name": "Window", "components": [
        rect((0, 0), (820, 600)),
        {"type": "Image", "fields": {"sprite": {"asset": "sprites/roundedPanel"}, "type": "Sliced",
                                     "color": [0.12, 0.14, 0.19, 0.96]}}],
        "children": [label("title", "Settings", (0, 258), (400, 50), 34)] + rows + [close]}
    window["children"][0]["components"][1]["fields"]["alignment"] = "MiddleCenter"
    fields = {f: {"ref": pid} for pid, _, f, _, _ in SWITCHES}
    fields.update({f: {"ref": pid} for pid, _, f, _, _, _ in DROPS})
    fields["resolutionListWidth"] = [w for w, _ in RESOLUTIONS]
    fields["resolutionListHeight"] = [h for _, h in RESOLUTIONS]
    panel = {"id": "panel", "name": "SettingsPanel", "active": False,
             "comment": "Shown by the menu's settings button; CloseButton hides it.",
             "components": [
                 {"type": "Canvas", "fields": {"sortingOrder": 50, "overrideSorting": True, "scaleMode": "ScaleWithScreenSize",
                                               "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}},
                 fill(),
                 {"type": "Image", "fields": {"color": [0, 0, 0, 0.55]}},
                 {"type": "Settings", "fields": fields},
                 {"type": "ParkingAidSettings", "fields": {f: {"ref": pid} for pid, _, f, _ in AIDS}},
                 {"type": "BindingSettings", "fields": {"actionText": {"ref": "actionName", "component": "Text"},
                                                        "padText": {"ref": "padBindButtonText", "component": "Text"},
                                                        "keyText": {"ref": "keyBindButtonText", "component": "Text"}}}],
             "children": [window]}
    cw.write_json(OUT, cw.prefab("SettingsPanel", panel))


if __name__ == "__main__":
    main()
