#!/usr/bin/env python3
"""Writes the garage menu's content: the "Garage" scene, its camera rig animations and the
materials of the garage room.

    python3 tools/garage_scene.py            # from the repository root

Writes content/scenes/Garage.json, its level button content/Prefabs/Menu/LevelButton.json,
content/anim/GarageCamera.controller.json,
content/anim/GarageCamera<Viewpoint>.clip.json and content/materials/garage_*.json.
Edit the tables below (cars, viewpoints, levels, texts) and run it again; commit its output.
"""

import math

import content_writer as cw
from content_writer import asset, call, comp, obj, ref
from game_facts import ECONOMY, LEVEL_COUNT

# ---- the car list: same order as the templates in Prefabs/Cars (sorted by file name) -------
# Stats are 0..1 bars. The last car is the special car and the one before it the offer car:
# both are unlocked by a rewarded video; the others are bought with coins. Prices and unlock
# kinds are the economy's (game_facts.ECONOMY).
CARS = [
    {"name": "HATCHBACK", "speed": 0.55, "acceleration": 0.60, "handling": 0.80, "braking": 0.65},
    {"name": "PICKUP", "speed": 0.60, "acceleration": 0.55, "handling": 0.50, "braking": 0.60},
    {"name": "ROADSTER", "speed": 0.95, "acceleration": 0.90, "handling": 0.75, "braking": 0.80},
    {"name": "SALOON", "speed": 0.75, "acceleration": 0.65, "handling": 0.70, "braking": 0.75},
    {"name": "SUV", "speed": 0.70, "acceleration": 0.60, "handling": 0.55, "braking": 0.70},
    {"name": "VAN", "speed": 0.50, "acceleration": 0.45, "handling": 0.45, "braking": 0.55},
]
assert [c["name"] for c in CARS] == [t.upper() for t, _, _ in ECONOMY["cars"]], "car list and economy differ"
assert [u for _, u, _ in ECONOMY["cars"][-2:]] == ["video", "video"], "the last two cars are the video cars"
for _car, (_, _, _price) in zip(CARS, ECONOMY["cars"]):
    _car["price"] = _price
# Stable store keys of the two rewarded-unlock gates (never change them: players' unlocks
# are stored under these).
OFFER_GATE_KEY = "7d4c1a52-3e8f-4b6a-9c21-5f0e8d9b2a14"
SPECIAL_GATE_KEY = "c2a9e617-58d4-4f0b-a3e7-19b6d4c08f53"

DAILY_REWARD_COINS = ECONOMY["daily_reward"]
DAILY_REWARD_HOURS = 24
LEVELS = LEVEL_COUNT  # --levels N writes a garage for another count (tests)
# The levels window shows a page of LEVEL_COLUMNS x LEVEL_ROWS buttons; LevelsWindow turns the
# pages, so any count fits.
LEVEL_COLUMNS = 6
LEVEL_ROWS = 2
LEVELS_PER_PAGE = LEVEL_COLUMNS * LEVEL_ROWS

# ---- interface layout (canvas units of the 1280x720 reference; the canvas scales with the
# screen, matching width and height half and half). The right-hand button column stays inside
# the corner the top banner leaves free on a 4:3 screen (320 dp of banner centred on 960 px).
COLUMN_W = 160
COLUMN_X = 10 + COLUMN_W // 2

# ---- camera viewpoints: yaw and pitch of the camera (degrees), distance, looked-at point ---
CAR_TARGET = (0.0, 0.75, 0.0)
DRIVER_SPOT = (2.55, 0.2, -0.35)
VIEWPOINTS = {
    #            yaw    pitch  radius  look at
    "Launch":    (-35.0, 30.0, 11.0, CAR_TARGET),
    "Start":     (18.0, 13.0, 6.2, CAR_TARGET),
    "Orbit":     (78.0, 16.0, 6.4, CAR_TARGET),
    "Character": (-4.0, 6.0, 3.6, (DRIVER_SPOT[0], 1.05, DRIVER_SPOT[2])),
    "Finish":    (30.0, 6.0, 4.6, CAR_TARGET),
}
# Each move flies from the first viewpoint to the second.
MOVES = {"Launch": ("Launch", "Launch", 0.1), "Start": ("Launch", "Start", 1.6), "Orbit": ("Start", "Orbit", 1.2),
         "Character": ("Start", "Character", 1.2), "Finish": ("Start", "Finish", 1.0)}
# Level and mode buttons start the camera's move to the finish view; the driving scene loads
# once that move is over (GameLaunchDelay counts whole seconds).
LAUNCH = call("launchDelay", "GameLaunchDelay", "ActivateEvent")
LAUNCH_DELAY_SECONDS = math.ceil(MOVES["Finish"][2])

# ---- colours -------------------------------------------------------------------------------
WHITE = [1, 1, 1, 1]
PANEL = [0.10, 0.12, 0.16, 0.94]
PANEL_LIGHT = [0.18, 0.21, 0.27, 1]
ACCENT = [0.96, 0.76, 0.22, 1]
GREEN = [0.20, 0.72, 0.36, 1]
BLUE = [0.22, 0.52, 0.90, 1]
RED = [0.86, 0.26, 0.24, 1]
GREY = [0.42, 0.45, 0.50, 1]
DIM = [0.72, 0.76, 0.83, 1]
BACKDROP = [0.02, 0.03, 0.05, 0.72]


# ---- scene-file helpers ---------------------------------------------------------------------
def rt(amin, amax=None, pos=(0, 0), size=(0, 0), pivot=None):
    f = {"anchorMin": list(amin), "anchorMax": list(amax or amin), "anchoredPosition": list(pos),
         "sizeDelta": list(size)}
    if pivot:
        f["pivot"] = list(pivot)
    return comp("RectTransform", **f)


def stretch(inset=0):
    return rt((0, 0), (1, 1), (0, 0), (-2 * inset, -2 * inset))


def image(color, sprite=None, sliced=False, raycast=True, **extra):
    f = {"color": color}
    if sprite:
        f["sprite"] = asset("sprites/" + sprite)
    if sliced:
        f["type"] = "Sliced"
    if not raycast:
        f["raycastTarget"] = False
    f.update(extra)
    return comp("Image", **f)


def text(s, size, align="MiddleCenter", color=WHITE):
    return comp("Text", text=s, fontSize=size, alignment=align, color=color, raycastTarget=False)


def label(oid, s, size, rect=None, align="MiddleCenter", color=WHITE, name=None, active=True):
    return obj(oid, [rect or stretch(), text(s, size, align, color)], name=name, active=active)


def button(oid, rect, color, caption=None, size=30, onclick=None, name=None, sprite="roundedPanel", extra=None,
           children=None, active=True, caption_color=WHITE):
    comps = [rect, image(color, sprite, sliced=(sprite == "roundedPanel")),
             comp("Button", targetGraphic=ref(oid), onClick=onclick or [])]
    comps += extra or []
    kids = []
    if caption is not None:
        kids.append(label(oid + "Label", caption, size, color=caption_color))
    kids += children or []
    return obj(oid, comps, kids, name=name, active=active)


def panel(oid, rect, color=PANEL, children=None, name=None, active=True, extra=None, raycast=True):
    return obj(oid, [rect, image(color, "roundedPanel", sliced=True, raycast=raycast)] + (extra or []), children,
               name=name, active=active)


def window(oid, name, size, title, content, close_calls, active=True, extra=None, backdrop=True, pos=(0, 0),
           anchor=(0.5, 0.5), pivot=None):
    """A window (centred unless anchored elsewhere) over a dimmed backdrop, with a title and a
    close button."""
    kids = [
        label(oid + "Title", title, 40, rt((0.5, 1), pos=(0, -46), size=(size[0] - 120, 56))),
        button(oid + "Close", rt((1, 1), pos=(-44, -44), size=(64, 64)), RED, "X", 32, close_calls, name="CloseButton"),
    ] + content
    # On a phone in landscape the banner strip would cover the title and the close button.
    win = panel(oid + "Panel", rt(anchor, pos=pos, size=size, pivot=pivot), PANEL, kids, extra=[comp("BannerClearance")])
    comps = [stretch()] + ([image(BACKDROP)] if backdrop else []) + (extra or [])
    return obj(oid, comps, [win], name=name, active=active)


def write(path, doc):
    cw.write_json(path, doc)


# ---- the garage room ------------------------------------------------------------------------
def material(name, color, gloss=0.3, emission=None, shader="standard"):
    body = cw.material(color, shader, gloss=gloss if shader == "standard" else None, emission=emission)
    return cw.write_material("materials/garage_%s.json" % name, body)


def mesh(oid, primitive, shape, mat, position, rotation=None, shadows=True, name=None):
    t = {"position": list(position)}
    if rotation:
        t["rotation"] = list(rotation)
    return obj(oid, [comp("MeshFilter", primitive=primitive, shape=shape),
                     comp("MeshRenderer", materials=[mat], castShadows=shadows)], name=name, transform=t)


def room():
    floor = material("floor", [0.16, 0.17, 0.2, 1], 0.55)
    wall = material("wall", [0.22, 0.24, 0.29, 1], 0.1)
    stripe = material("stripe", [0.95, 0.72, 0.18, 1], 0.2, emission=[0.5, 0.36, 0.06, 1])
    platform = material("platform", [0.3, 0.32, 0.37, 1], 0.7)
    rim = material("rim", [0.3, 0.6, 1.0, 1], 0.2, emission=[0.25, 0.55, 1.0, 1])
    lamp = material("lamp", [1, 1, 1, 1], 0.1, emission=[1.6, 1.55, 1.4, 1])
    objs = [
        mesh("floor", "plane", {"size": [22, 1, 22]}, floor, (0, 0, -2), shadows=False, name="Floor"),
        # Walls are single quads facing the room: nothing behind them is ever seen.
        mesh("backWall", "quad", {"size": [22, 10, 1]}, wall, (0, 5, 9), shadows=False, name="BackWall"),
        mesh("leftWall", "quad", {"size": [22, 10, 1]}, wall, (-11, 5, -2), rotation=(0, -90, 0), shadows=False,
             name="LeftWall"),
        mesh("rightWall", "quad", {"size": [22, 10, 1]}, wall, (11, 5, -2), rotation=(0, 90, 0), shadows=False,
             name="RightWall"),
        mesh("wallStripe", "box", {"size": [22, 0.25, 0.1]}, stripe, (0, 2.2, 8.75), shadows=False, name="WallStripe"),
        mesh("platform", "cylinder", {"radius": 3.4, "height": 0.2, "segments": 48}, platform, (0, 0.1, 0),
             name="Platform"),
        mesh("platformRim", "cylinder", {"radius": 3.5, "height": 0.06, "segments": 48}, rim, (0, 0.03, 0),
             shadows=False, name="PlatformRim"),
        mesh("lampBar1", "box", {"size": [5, 0.08, 0.3]}, lamp, (0, 6.5, -1.5), shadows=False, name="LampBar"),
        mesh("lampBar2", "box", {"size": [5, 0.08, 0.3]}, lamp, (0, 6.5, 1.5), shadows=False, name="LampBar"),
        obj("sun", [comp("Light", type="Directional", intensity=0.55, color=[0.9, 0.93, 1.0], shadows="Soft")], name="RoomLight",
            transform={"rotation": [58, 25, 0]}),
        obj("spotFront", [comp("Light", type="Spot", intensity=2.2, range=16, spotAngle=55, color=[1, 0.96, 0.88])],
            name="SpotFront", transform={"position": [0, 6.4, -3.5], "rotation": [62, 0, 0]}),
        obj("spotBack", [comp("Light", type="Spot", intensity=1.6, range=16, spotAngle=60, color=[0.85, 0.9, 1])],
            name="SpotBack", transform={"position": [0, 6.4, 3.5], "rotation": [118, 0, 0]}),
        obj("rimLight", [comp("Light", type="Point", intensity=1.4, range=7, color=[0.3, 0.6, 1.0])], name="RimLight",
            transform={"position": [0, 0.4, 0]}),
    ]
    return objs


# ---- camera rig animation -------------------------------------------------------------------
def pose(vp):
    yaw, pitch, radius, look = VIEWPOINTS[vp]
    y, p = math.radians(yaw), math.radians(pitch)
    fwd = (math.sin(y) * math.cos(p), -math.sin(p), math.cos(y) * math.cos(p))
    pos = [round(look[i] - fwd[i] * radius, 4) for i in range(3)]
    drag_x = (yaw - 180) % 360
    return pos, [pitch, yaw, 0], radius, drag_x, -pitch


def camera_animation():
    states = []
    transitions = []
    for state, (a, b, length) in MOVES.items():
        p0, e0, _, _, _ = pose(a)
        p1, e1, r1, dx1, dy1 = pose(b)
        keys_p, keys_e = [], []
        steps = 8
        for i in range(steps + 1):
            t = i / steps
            s = t * t * (3 - 2 * t)  # ease in and out
            keys_p.append([round(length * t, 4), [round(p0[k] + (p1[k] - p0[k]) * s, 4) for k in range(3)]])
            keys_e.append([round(length * t, 4), [round(e0[k] + (e1[k] - e0[k]) * s, 4) for k in range(3)]])
        clip = {
            "name": "GarageCamera" + state, "length": length, "wrapMode": "Once",
            "curves": [
                {"path": "", "component": "Transform", "property": "localPosition", "keys": keys_p},
                {"path": "", "component": "Transform", "property": "localEulerAngles", "keys": keys_e},
                # The drag controller continues from where the move ends.
                {"path": "", "component": "CameraDrag", "property": "_radius", "step": True, "keys": [[0, r1]]},
                {"path": "", "component": "CameraDrag", "property": "_xAngle", "step": True,
                 "keys": [[0, round(dx1, 4)]]},
                {"path": "", "component": "CameraDrag", "property": "_yAngle", "step": True,
                 "keys": [[0, round(dy1, 4)]]},
            ],
        }
        write("anim/GarageCamera%s.clip.json" % state, clip)
        states.append({"name": state, "clip": "anim/GarageCamera" + state})
        # Once the move is over the rig holds still in a state without a clip, so a drag owns it.
        states.append({"name": state + "Hold"})
        transitions.append({"from": state, "to": state + "Hold", "hasExitTime": True, "exitTime": 1})
    write("anim/GarageCamera.controller.json", {"states": states, "defaultState": "Launch", "transitions": transitions})


# ---- interface ------------------------------------------------------------------------------
def stats_panels():
    panels = []
    rows = [("speed", "SPEED"), ("acceleration", "ACCELERATION"), ("handling", "HANDLING"), ("braking", "BRAKING")]
    for i, car in enumerate(CARS):
        kids = []
        for r, (key, caption) in enumerate(rows):
            y = -28 - r * 44
            pid = "stats%d%s" % (i, key)
            kids.append(label(pid + "Caption", caption, 18, rt((0, 1), pos=(20, y), size=(170, 30), pivot=(0, 0.5)),
                              align="MiddleLeft", color=DIM))
            kids.append(obj(pid + "Back", [rt((0, 1), pos=(190, y), size=(150, 14), pivot=(0, 0.5)),
                                           image(PANEL_LIGHT, "roundedPanel", True, False)],
                            [obj(pid + "Fill", [stretch(), image(ACCENT, raycast=False, type="Filled", fillMethod="Horizontal",
                                                                    fillAmount=car[key])], name="Fill")],
                            name=caption.title() + "Bar"))
        panels.append(panel("stats%d" % i, rt((0, 0), (1, 1)), [0, 0, 0, 0], kids, name="CarStats%d" % i,
                            raycast=False))
    return panels


def hud():
    main_buttons = [
        obj("play", [rt((0.5, 0), pos=(0, 70), size=(300, 92)), image(GREEN, "roundedPanel", True),
                     comp("Button", targetGraphic=ref("play"), onClick=[call("play", "PlayButton", "ShowTypeOfRace")]),
                     comp("PlayButton")],
            [label("playLabel", "PLAY", 46)], name="PlayButton"),
        button("prevCar", rt((0, 0.5), pos=(66, -45), size=(80, 80)), WHITE, None,
               onclick=[call("garage", "CarSelection", "SelectLeft")], name="PreviousCarButton", sprite="arrowLeft"),
        button("nextCar", rt((1, 0.5), pos=(-66, -45), size=(80, 80)), WHITE, None,
               onclick=[call("garage", "CarSelection", "SelectRight")], name="NextCarButton", sprite="arrowRight"),
        button("settingsButton", rt((1, 1), pos=(-COLUMN_X, -48), size=(COLUMN_W, 64)), PANEL_LIGHT, "SETTINGS", 24,
               [call("settings", "GameObject", "SetActive", True)], name="SettingsButton"),
        button("dailyButton", rt((1, 1), pos=(-COLUMN_X, -128), size=(COLUMN_W, 64)), PANEL_LIGHT, None,
               onclick=[call("dailyWindow", "GameObject", "SetActive", True)], name="DailyRewardButton",
               children=[label("dailyCaption", "DAILY", 24),
                         obj("dailyBadge", [rt((1, 1), pos=(-6, -6), size=(26, 26)), image(RED, "circle", raycast=False)],
                             [label("dailyBadgeText", "!", 18)], name="RewardBadge", active=False)]),
        button("characterButton", rt((1, 1), pos=(-COLUMN_X, -208), size=(COLUMN_W, 64)), PANEL_LIGHT, "DRIVER", 24,
               [call("characterButton", "CameraSwitcher", "SwitchTo"),
                call("menuEvents", "MenuUIEvents", "SendCanvasSelectionButtonClicked")], name="CharacterButton",
               extra=[comp("CameraSwitcher", _camerasEnum="Character")]),
        button("statisticsButton", rt((1, 1), pos=(-COLUMN_X, -288), size=(COLUMN_W, 64)), PANEL_LIGHT, "STATS", 24,
               [call("statistics", "GameObject", "SetActive", True)], name="StatisticsButton"),
        button("viewFront", rt((1, 0), pos=(-210, 50), size=(120, 52)), PANEL_LIGHT, "FRONT", 20,
               [call("viewFront", "CameraSwitcher", "SwitchTo")], name="FrontViewButton",
               extra=[comp("CameraSwitcher", _camerasEnum="Start")]),
        button("viewSide", rt((1, 0), pos=(-80, 50), size=(120, 52)), PANEL_LIGHT, "SIDE", 20,
               [call("viewSide", "CameraSwitcher", "SwitchTo")], name="SideViewButton",
               extra=[comp("CameraSwitcher", _camerasEnum="Orbit")]),
        # On the wall under the coins: below the banner's strip even at 4:3, off the platform.
        label("dragHint", "Drag to look around", 18, rt((0, 1), pos=(24, -160), size=(240, 30), pivot=(0, 0.5)),
              align="MiddleLeft", color=DIM, name="DragHint"),
        label("carName", "", 40, rt((0.5, 0), pos=(0, 222), size=(600, 56)), name="CarName"),
        panel("statsBox", rt((0, 0), pos=(190, 120), size=(360, 200)), PANEL, stats_panels(), name="CarStats"),
    ]
    coin = panel("coinPanel", rt((0, 1), pos=(100, -48), size=(160, 64)), PANEL,
                 [obj("coinIcon", [rt((0, 0.5), pos=(36, 0), size=(40, 40)), image(ACCENT, "circle", raycast=False)],
                      [label("coinIconText", "C", 24, color=[0.45, 0.3, 0, 1])], name="CoinIcon"),
                  label("coinBalance", "0", 28, rt((0, 0), (1, 1), (30, 0), (-70, 0)), align="MiddleLeft", name="CoinBalance")],
                 name="CoinPanel")
    # Over a car that is not owned the lock takes the place of Play, below the car.
    lock = obj("lockOverlay", [rt((0.5, 0), pos=(0, 110), size=(520, 150)), comp("CanvasGroup"), comp("Lock"),
                               comp("LockedCarOffer", _carSelection=ref("garage"), _nameText=ref("carName"),
                                    _priceText=ref("lockPrice"), _priceTemplate="{0} coins",
                                    _videoText="Watch a video to unlock it", _ownedText="",
                                    _buyButton=ref("buyCar"), _offerVideoButton=ref("watchOffer"),
                                    _specialVideoButton=ref("watchSpecial"))],
               [panel("lockPanel", stretch(), PANEL, [
                   obj("lockIcon", [rt((0, 0.5), pos=(62, 0), size=(76, 76)), image(ACCENT, "lock", raycast=False)],
                       name="LockIcon"),
                   label("lockTitle", "LOCKED", 32, rt((0, 0.5), pos=(120, 24), size=(200, 44), pivot=(0, 0.5)), align="MiddleLeft"),
                   label("lockPrice", "", 20, rt((0, 0.5), pos=(120, -22), size=(200, 40), pivot=(0, 0.5)), align="MiddleLeft",
                         color=DIM, name="LockPrice"),
                   button("buyCar", rt((1, 0.5), pos=(-110, 0), size=(190, 84)), ACCENT, "BUY", 32, [], name="BuyCarButton",
                          caption_color=[0.12, 0.1, 0.05, 1],
                          extra=[comp("BuyCarButton", _carSelection=ref("garage"))]),
                   button("watchOffer", rt((1, 0.5), pos=(-110, 0), size=(190, 84)), BLUE, "WATCH VIDEO", 22,
                          [call("watchOffer", "RewardedConstraint", "WatchAd")], name="WatchVideoButton",
                          extra=[comp("RewardedConstraint", _adInitializator=ref("transition", "AdInitializator"),
                                      _hash=OFFER_GATE_KEY,
                                      _adWatchFinished=[call("garage", "CarSelection", "UnlockOfferCar")])]),
                   button("watchSpecial", rt((1, 0.5), pos=(-110, 0), size=(190, 84)), BLUE, "WATCH VIDEO", 22,
                          [call("watchSpecial", "RewardedConstraint", "WatchAd")], name="WatchVideoButton",
                          extra=[comp("RewardedConstraint", _adInitializator=ref("transition", "AdInitializator"),
                                      _hash=SPECIAL_GATE_KEY,
                                      _adWatchFinished=[call("garage", "CarSelection", "UnlockSpecialCar")])]),
               ], raycast=True)], name="LockOverlay")
    menu_hud = obj("menuHud", [stretch(), comp("CanvasGroup"), comp("FadeInAnimation", _timeToActivate=0, _timeToFade=0.4)],
                   [coin, obj("mainButtons", [stretch()], main_buttons, name="MainButtons"), lock], name="MenuHud")
    return menu_hud


def race_types():
    def card(oid, name, x, color, title, subtitle, onclick, extra_children=None, extra=None):
        kids = [label(oid + "Title", title, 32, rt((0.5, 1), pos=(0, -150), size=(210, 44))),
                label(oid + "Sub", subtitle, 18, rt((0.5, 1), pos=(0, -190), size=(210, 60)), color=DIM)]
        kids += extra_children or []
        return obj(oid, [rt((0.5, 0.5), pos=(x, -30), size=(230, 330)), image(color, "roundedPanel", True),
                         comp("Button", targetGraphic=ref(oid), onClick=onclick)] + (extra or []),
                   [obj(oid + "Icon", [rt((0.5, 1), pos=(0, -70), size=(100, 100)),
                                       image([1, 1, 1, 0.9], "steeringWheel" if oid != "careerCard" else "star",
                                             raycast=False)], name="Icon")] + kids, name=name)

    finish = call("finishView", "CameraSwitcher", "SwitchTo")
    content = [
        card("careerCard", "CareerButton", -375, [0.2, 0.45, 0.75, 1], "CAREER", "%d parking levels" % LEVELS,
             [call("typeOfRace", "TypeOfRaceWindow", "ShowLevelsWindow")],
             [label("careerProgress", "0/%d" % LEVELS, 30, rt((0.5, 0), pos=(0, 40), size=(200, 40)), color=ACCENT,
                    name="CareerProgress")]),
        card("freeCard", "FreeDriveButton", -125, [0.2, 0.55, 0.4, 1], "FREE DRIVE", "The city with traffic",
             [finish, call("loader", "SceneLoader", "ActivateTraffic"), LAUNCH]),
        card("onlineCard", "OnlineButton", 125, [0.55, 0.3, 0.7, 1], "ONLINE", "Drive with others",
             [finish, call("onlineCard", "OnlineMode", "ActivateOnline"), call("loader", "SceneLoader", "ActivateOnline"),
              LAUNCH],
             [label("onlineCount", "", 20, rt((0.5, 0), pos=(0, 40), size=(230, 34)), color=ACCENT, name="OnlineCount")],
             extra=[comp("OnlineMode", _imageToChange=ref("onlineCardIcon"), _unlockedImage=asset("sprites/steeringWheel")),
                    comp("OnlineRandomizer", _minimumOnline=800, _maximumOnline=2400, _onlineTemplate="{0} playing",
                         _onlineText=ref("onlineCount"))]),
        card("nightCard", "NightButton", 375, [0.16, 0.2, 0.4, 1], "NIGHT", "Traffic after dark",
             [finish, call("loader", "SceneLoader", "ActivateNightTraffic"), LAUNCH]),
    ]
    return window("typeOfRace", "TypeOfRaceWindow", (1040, 520), "CHOOSE A MODE", content,
                  [call("typeOfRace", "TypeOfRaceWindow", "DisablePopUp")],
                  extra=[comp("TypeOfRaceWindow", _levelsProgress=ref("careerProgress"), _totalLevels=LEVELS)])


LEVEL_BUTTON = "Prefabs/Menu/LevelButton"


LEVEL_TILE = (150, 160)
# The top-right corner of a tile is kept free for one small button of the level's own (36 x 36
# at (-22, -22) from that corner); the circle and the stars stay clear of it.
LEVEL_TILE_CORNER = 36


def level_button():
    """One career level's button; the levels window places it once per level and overrides
    its number, place and click."""
    data = {"defaultForeground": asset("sprites/circle"), "lockedForeground": asset("sprites/lock"),
            "inProgressForeground": asset("sprites/circle"), "activeStar": asset("sprites/star"),
            "disabledStar": asset("sprites/star"), "completedColor": GREEN, "lockedColor": GREY,
            "inProgressColor": ACCENT, "activeStarColor": ACCENT, "disabledStarColor": [0.3, 0.33, 0.4, 1]}
    stars = [obj("star%d" % s, [rt((0.5, 0), pos=(-38 + 38 * s, 28), size=(34, 34)),
                                image([0.3, 0.33, 0.4, 1], "star", raycast=False)], name="Star%d" % (s + 1))
             for s in range(3)]
    root = obj("button", [
        rt((0.5, 0.5), size=LEVEL_TILE),
        image(PANEL_LIGHT, "roundedPanel", True),
        comp("Button", targetGraphic=ref("button")),
        comp("LevelGUI", _levelGUIData=data, _foreground=ref("fg"), _levelText=ref("number"),
             _stars=[ref(s["id"]) for s in stars], _showNumber=False, level=1, state="InProgress"),
        # The level's best recorded win, watched in the viewer: its corner button shows only
        # when there is one.
        comp("WatchBestReplay", level=1, _button=ref("watch")),
    ], [obj("fg", [rt((0.5, 1), pos=(0, -62), size=(80, 80)), image(ACCENT, "circle", raycast=False)],
            name="Foreground"),
        label("number", "1", 38, rt((0.5, 1), pos=(0, -62), size=(80, 80)), color=[0.1, 0.1, 0.12, 1],
              name="Number")] + stars + [
        button("watch", rt((1, 1), pos=(-32, -15), size=(58, 24)), [0.25, 0.42, 0.7, 1], "REPLAY", 13,
               onclick=[call("button", "WatchBestReplay", "Watch")], name="WatchBestButton", active=False)],
        name="LevelButton")
    write(LEVEL_BUTTON + ".json", cw.prefab("LevelButton", root))


def level_slot(n):
    """Where level n's button sits on its page (canvas units from the window's centre)."""
    slot = (n - 1) % LEVELS_PER_PAGE
    col, row = slot % LEVEL_COLUMNS, slot // LEVEL_COLUMNS
    return [-80 * (LEVEL_COLUMNS - 1) + col * 160, 95 - row * 172]


def levels_window():
    level_button()
    buttons = []
    for n in range(1, LEVELS + 1):
        buttons.append(cw.place("level%d" % n, LEVEL_BUTTON, name="Level%d" % n, overrides={
            "button": {"components": {
                "RectTransform": {"fields": {"anchoredPosition": level_slot(n)}},
                "Button": {"fields": {"onClick": [call("finishView", "CameraSwitcher", "SwitchTo"), LAUNCH]}},
                "LevelGUI": {"fields": {"level": n}}, "WatchBestReplay": {"fields": {"level": n}}}},
            "number": {"components": {"Text": {"fields": {"text": str(n)}}}}}))
    # The page row under the grid: previous, "page / pages", next. Shown only with two pages or more.
    # A game controller turns the pages with its shoulder buttons (named beside the arrows while
    # it is in use), so its focus skips the arrows and rests on the levels.
    pages = (LEVELS + LEVELS_PER_PAGE - 1) // LEVELS_PER_PAGE

    def arrow(oid, x, method, name, sprite, hint):
        b = button(oid, rt((0.5, 0), pos=(x, 56), size=(72, 60)), WHITE, None,
                   onclick=[call("levels", "LevelsWindow", method)], name=name, sprite=sprite)
        next(c for c in b["components"] if c["type"] == "Button")["fields"]["padNavigable"] = False
        return [b, label(oid + "PadHint", hint, 22, rt((0.5, 0), pos=(x + (-70 if x < 0 else 70), 56), size=(60, 40)),
                         color=DIM, name="PadHint", active=False)]

    pager = arrow("previousPage", -130, "PreviousPage", "PreviousPageButton", "arrowLeft", "LB") + [
        label("pageIndicator", "1 / %d" % pages, 30, rt((0.5, 0), pos=(0, 56), size=(160, 50)), color=DIM,
              name="PageIndicator"),
    ] + arrow("nextPage", 130, "NextPage", "NextPageButton", "arrowRight", "RB")
    return window("levels", "LevelsWindow", (160 * LEVEL_COLUMNS + 80, 560), "CAREER", buttons + pager,
                  [call("menuEvents", "MenuUIEvents", "SendCancelLevelsWindowButtonClicked")],
                  extra=[comp("LevelsWindow", _levels=[ref("level%d" % n, "LevelGUI") for n in range(1, LEVELS + 1)],
                              _levelsPerPage=LEVELS_PER_PAGE, _pageText=ref("pageIndicator"),
                              _pageTemplate="{0} / {1}", _previousPageButton=ref("previousPage", "Button"),
                              _nextPageButton=ref("nextPage", "Button"), _swipeArea=ref("levelsPanel", "RectTransform"),
                              _padHints=[ref("previousPagePadHint"), ref("nextPagePadHint")])])


def character_window():
    content = [
        label("driverName", "", 30, rt((0.5, 1), pos=(0, -90), size=(220, 44)), color=ACCENT, name="DriverName"),
        button("prevDriver", rt((0, 0), pos=(70, 52), size=(72, 72)), WHITE, None,
               onclick=[call("drivers", "CharacterSelection", "DecreaseIndex")], name="PreviousCharacterButton",
               sprite="arrowLeft"),
        button("nextDriver", rt((1, 0), pos=(-70, 52), size=(72, 72)), WHITE, None,
               onclick=[call("drivers", "CharacterSelection", "IncreaseIndex")], name="NextCharacterButton",
               sprite="arrowRight"),
        label("driverHint", "Choose who drives", 20, rt((0.5, 0), pos=(0, 52), size=(200, 60)), color=DIM),
    ]
    # Top left under the coins and the hint: clear of the car's name, the arrows and the banner
    # from 4:3 to 20:9.
    return window("characterWindow", "CharacterWindow", (400, 200), "DRIVER", content,
                  [call("menuEvents", "MenuUIEvents", "SendCancelCanvasSelectionButtonClicked"),
                   call("viewFront", "CameraSwitcher", "SwitchTo")],
                  extra=[comp("CanvasSelection")], backdrop=False, anchor=(0, 1), pivot=(0, 1), pos=(140, -185))


def daily_window():
    content = [
        obj("dailyIcon", [rt((0.5, 1), pos=(0, -150), size=(110, 110)), image(ACCENT, "circle", raycast=False)],
            [label("dailyIconText", "+%d" % DAILY_REWARD_COINS, 30, color=[0.45, 0.3, 0, 1])], name="RewardIcon"),
        label("dailyText", "Come back every day for %d free coins." % DAILY_REWARD_COINS, 24,
              rt((0.5, 1), pos=(0, -240), size=(560, 40)), color=DIM),
        label("dailyCountdown", "", 30, rt((0.5, 1), pos=(0, -290), size=(560, 44)), name="RewardCountdownText"),
        button("claimReward", rt((0.5, 0), pos=(0, 60), size=(280, 76)), GREEN, "CLAIM", 32,
               [call("dailyReward", "RewardCountdown", "ResetCountdown"),
                call("wallet", "CoinWallet", "AddCoins", DAILY_REWARD_COINS),
                call("claimReward", "GameObject", "SetActive", False),
                call("dailyBadge", "GameObject", "SetActive", False)], name="ClaimRewardButton", active=False),
    ]
    return window("dailyWindow", "DailyRewardWindow", (640, 460), "DAILY REWARD", content,
                  [call("dailyWindow", "GameObject", "SetActive", False)], active=False)


def purchase_dialog():
    content = [
        label("purchaseText", "", 28, rt((0.5, 1), pos=(0, -130), size=(520, 90)), name="PurchaseText"),
        button("confirmPurchase", rt((0.5, 0), pos=(-120, 60), size=(200, 72)), GREEN, "BUY", 30,
               [call("purchase", "PurchaseConfirmationDialog", "Confirm")], name="ConfirmPurchaseButton"),
        button("cancelPurchase", rt((0.5, 0), pos=(120, 60), size=(200, 72)), GREY, "CANCEL", 30,
               [call("purchase", "PurchaseConfirmationDialog", "Cancel")], name="CancelPurchaseButton"),
    ]
    win = window("purchaseWindow", "PurchaseWindow", (600, 330), "BUY CAR", content,
                 [call("purchase", "PurchaseConfirmationDialog", "Cancel")])
    return obj("purchase", [stretch(), comp("PurchaseConfirmationDialog", _window=ref("purchaseWindow"),
                                            _messageText=ref("purchaseText"),
                                            _messageTemplate="Buy this car for {0} coins?")], [win],
               name="PurchaseConfirmation")


def purchase_message():
    return panel("purchaseMessage", rt((0.5, 1), pos=(0, -175), size=(620, 70)), [0.55, 0.12, 0.12, 0.96],
                 [label("purchaseMessageText", "", 26, name="PurchaseMessageText")], name="PurchaseMessage",
                 raycast=False)


def rate_window():
    stars = []
    for s in range(1, 6):
        calls = [call("rateStar%d" % k, "Star", "SetActiveState" if k <= s else "SetDefaultState") for k in range(1, 6)]
        calls.append(call("rateStar%d" % s, "Star", "SendNumber"))
        stars.append(obj("rateStar%d" % s, [rt((0.5, 0.5), pos=(-160 + 80 * (s - 1), 10), size=(70, 70)),
                                            image([0.3, 0.33, 0.4, 1], "star"),
                                            comp("Button", targetGraphic=ref("rateStar%d" % s), onClick=calls),
                                            comp("Star", _defaultStar=asset("sprites/star"),
                                                 _activeStar=asset("sprites/star"), _defaultColor=[0.3, 0.33, 0.4, 1],
                                                 _activeColor=ACCENT, _starNumber=s)], name="RateStar%d" % s))
    content = [label("rateText", "Tell us how you like it", 24, rt((0.5, 1), pos=(0, -104), size=(520, 40)),
                     color=DIM)] + stars + [
        button("rateButton", rt((0.5, 0), pos=(0, 56), size=(300, 72)), GREEN, "RATE IN STORE", 28,
               [call("rateButton", "LinkButton", "OpenRatePage"), call("rateWindow", "RatePopUp", "MarkRated")],
               name="RateButton", extra=[comp("RateButton"), comp("LinkButton")])]
    return window("rateWindow", "RateWindow", (620, 380), "ENJOYING THE GAME?", content,
                  [call("rateWindow", "RatePopUp", "Close")],
                  extra=[comp("RatePopUp", GarageMainButton=ref("mainButtons"), _minimumReturns=2)])


def ad_warning():
    return panel("adWarn", rt((0.5, 1), pos=(0, -48), size=(360, 60)), PANEL,
                 [label("adWarnText", "", 24, name="AdWarnText")], name="AdWarnPanel", active=False, raycast=False)


def scene():
    cars = [{"Price": c["price"], "Name": c["name"]} for c in CARS]
    objects = [
        {"id": "transition", "prefab": "Prefabs/UI/SceneTransition"},
        obj("loader", [comp("SceneLoader")], name="SceneLoader"),
        obj("launchDelay", [comp("GameLaunchDelay", time=LAUNCH_DELAY_SECONDS,
                                 DoOnClick=[call("loader", "SceneLoader", "LoadCity")])], name="LaunchDelay"),
        obj("menuEvents", [comp("MenuUIEvents")], name="MenuUIEvents"),
        obj("camera", [comp("Camera", fieldOfView=50, farClipPlane=200, clearFlags="SolidColor", clearColor=[0.06, 0.07, 0.09, 1]),
                       comp("AudioListener"),
                       # Screen effects the settings panel switches.
                       {"type": "Bloom", "enabled": False, "fields": {"intensity": 0.9, "threshold": 0.7}},
                       {"type": "SunShafts", "enabled": False}, {"type": "ColorGrading", "enabled": False},
                       comp("Animator", controller=asset("anim/GarageCamera")),
                       comp("CameraCinematicMovement"), comp("MainCamera"),
                       comp("CameraDrag", _carTransform=ref("cameraTarget"), _ignorePointerOverInterface=True,
                            _rotationSpeed=180, _radius=VIEWPOINTS["Launch"][2])],
            name="Main Camera", tag="MainCamera", transform={"position": pose("Launch")[0], "rotation": pose("Launch")[1]},
            comment="The garage camera rig: viewpoint moves (animator states named after the viewpoints), drags orbit the car."),
        {"id": "settingsLoader", "prefab": "Prefabs/Settings/SettingsLoader"},
        obj("cameraTarget", [], name="CameraTarget", transform={"position": list(CAR_TARGET)}),
        obj("startup", [comp("CameraGameStart", CameraSwitch=[call("viewFront", "CameraSwitcher", "SwitchTo")],
                             ButtonEnabling=[call("menuHud", "FadeInAnimation", "ActivateAnimation")])],
            name="StartupSequence"),
        obj("finishView", [comp("CameraSwitcher", _camerasEnum="Finish")], name="FinishView"),
    ] + room() + [
        obj("carSpot", [], name="CarSpot", transform={"position": [0, 0.2, 0], "rotation": [0, 212, 0]}),
        obj("driverSpot", [], name="DriverSpot", transform={"position": list(DRIVER_SPOT), "rotation": [0, 195, 0]}),
        obj("garage", [comp("CarSelection", _carsTransform=ref("carSpot"), _carsFolder="Prefabs/Cars", _carsData=cars,
                            _carsStats=[ref("stats%d" % i) for i in range(len(CARS))])], name="CarSelection"),
        obj("drivers", [comp("CharacterSelection", _characterTransform=ref("driverSpot"),
                             _charactersFolder="Prefabs/Drivers",
                             _charactersPrefabs=[asset("Prefabs/Menu/DefaultDriver")], _nameText=ref("driverName"))],
            name="Drivers"),
        obj("wallet", [comp("CoinWallet", _balanceText=ref("coinBalance"), _balanceTemplate="{0}",
                            _messagePanel=ref("purchaseMessage"), _messageText=ref("purchaseMessageText"),
                            _notEnoughTemplate="Not enough coins: {0} more needed", _messageSeconds=3)],
            name="CoinWallet"),
        obj("dailyReward", [comp("RewardCountdown", _automaticStart=True, _firstRewardReady=True, _countdownHours=DAILY_REWARD_HOURS,
                                 _countdownText=ref("dailyCountdown"), _countdownTimeFormat="'Next reward in 'hh\\:mm\\:ss",
                                 _readyText="Your reward is ready!",
                                 RewardReady=[call("claimReward", "GameObject", "SetActive", True),
                                              call("dailyBadge", "GameObject", "SetActive", True)])],
            name="DailyReward"),
        obj("adBreak", [comp("AdBreak", _adInitializator=ref("transition", "AdInitializator"), _secondsToDisplayAdWarn=5,
                             _adWarnText=ref("adWarnText"), _adWarnTemplate="Advert in {0} s",
                             _adWarnPanel=ref("adWarn"), _initialDelay=60, _secondsInterval=180)], name="AdBreak"),
        obj("canvas", [comp("Canvas", scaleMode="ScaleWithScreenSize", referenceResolution=[1280, 720], matchWidthOrHeight=0.5),
                       comp("RectTransform")],
            [hud(), race_types(), levels_window(), character_window(), daily_window(), rate_window(),
             {"id": "settings", "prefab": "Prefabs/Menu/SettingsPanel"},
             {"id": "statistics", "prefab": "Prefabs/Menu/StatisticsPanel"},
             purchase_dialog(), purchase_message(), ad_warning()], name="MenuCanvas"),
    ]
    return {"scene": "Garage", "objects": objects}


def default_driver():
    suit = material("driver_suit", [0.85, 0.3, 0.15, 1], 0.3)
    skin = material("driver_skin", [0.93, 0.76, 0.62, 1], 0.2)
    dark = material("driver_dark", [0.12, 0.13, 0.16, 1], 0.3)
    kids = [
        mesh("legs", "cylinder", {"radius": 0.17, "height": 0.85}, dark, (0, 0.43, 0), name="Legs"),
        mesh("torso", "roundedBox", {"size": [0.48, 0.62, 0.28], "corner": 0.1}, suit, (0, 1.17, 0), name="Torso"),
        mesh("armL", "cylinder", {"radius": 0.07, "height": 0.6}, suit, (-0.31, 1.13, 0), name="ArmL"),
        mesh("armR", "cylinder", {"radius": 0.07, "height": 0.6}, suit, (0.31, 1.13, 0), name="ArmR"),
        mesh("head", "sphere", {"radius": 0.16}, skin, (0, 1.66, 0), name="Head"),
        mesh("cap", "cylinder", {"radius": 0.17, "height": 0.08}, suit, (0, 1.78, 0), name="Cap"),
    ]
    write("Prefabs/Menu/DefaultDriver.json",
          {"prefab": "DefaultDriver", "objects": [obj("driver", [], kids, name="ROOKIE",
                                                     comment="Stand-in driver until the driver figures land in Prefabs/Drivers.")]})


def main(argv=None):
    global LEVELS
    p = cw.parser(__doc__)
    p.add_argument("--levels", type=int, default=LEVEL_COUNT,
                   help="career levels to give buttons (default: game_facts.LEVEL_COUNT)")
    LEVELS = cw.setup_with(p, __file__, argv).levels
    if LEVELS < 1:
        p.error("--levels must be at least 1")
    default_driver()
    camera_animation()
    write("scenes/Garage.json", scene())


if __name__ == "__main__":
    main()
