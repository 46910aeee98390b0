#!/usr/bin/env python3
"""Builds the game shell's scenes and their pictures:

    assets/scenes/Splash.json    build index 0: the splash, with the ad facade that lives from here on
    assets/scenes/CarMenu.json   build index 1: main menu, garage showroom, tracks, customisation, settings,
                                 the ramp game's mode and level panels, the loading panel
    assets/scenes/freeMode.json  the free-drive loop (a track scene without opponents)
    assets/materials/MenuBody_*.json, MenuRims_*.json   the showroom models' paint and rims
    assets/textures/paint_*.png, rim_*.png              the colour and rim options
    assets/sprites/Menu/*.png                           track pictures, padlock

    tools/gen_menu.py            writes them
    tools/gen_menu.py --check    exits non-zero when a committed file differs from what it would write

The garage's vehicles are the one table VEHICLES below; the tracks are TRACKS, one per shipped track
scene, in career order. Plain Python, no imaging library.
"""
import json
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tracks  # noqa: E402  (the track shapes: the track pictures and the free-drive loop)
from uikit import button, image, label, rect, stretch, text  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "assets"))

# ------------------------------------------------------------------ the garage's vehicles
# One row per menu vehicle. `resource` is the race template under "PlayerVehicles/" that Play stores
# (`meant` is the same name). `kind` picks the showroom model, `paint` its colour before any
# customisation, `stats` the bars (speed, acceleration, handling, braking; 0..1). Vehicles with price 0
# are owned from the start.
VEHICLES = [
    dict(name="Apex", resource="Apex", meant="Apex", price=0, kind="gt", paint="blue",
         stats=(0.62, 0.55, 0.80, 0.62)),
    dict(name="Slider", resource="Slider", meant="Slider", price=1500, kind="rampster", paint="orange",
         stats=(0.58, 0.66, 0.62, 0.70)),
    dict(name="Comet", resource="Comet", meant="Comet", price=4000, kind="sport", paint="red",
         stats=(0.92, 0.80, 0.72, 0.68)),
    dict(name="Brute", resource="Brute", meant="Brute", price=6500, kind="muscle", paint="black",
         stats=(0.56, 0.50, 0.54, 0.50)),
    dict(name="Viper", resource="Viper", meant="Viper", price=3000, kind="bike", paint="yellow",
         stats=(0.80, 0.92, 0.82, 0.74)),
    dict(name="Scrambler", resource="Scrambler", meant="Scrambler", price=5000, kind="dirtbike", paint="green",
         stats=(0.66, 0.86, 0.90, 0.72)),
]

# One row per shipped race track, in career order: (scene, shown name, race type, laps, AI opponents,
# difficulty 0 Custom / 1 Easy / 2 Medium / 3 Hard, price). Track 0 is unlocked from the start.
TRACKS = [
    ("SunsetOval", "Sunset Oval", "Circuit", 3, 3, 1, 0),
    ("CanyonLoop", "Canyon Loop", "LapKnockout", 4, 4, 2, 1500),
    ("HarbourCircuit", "Harbour Circuit", "Circuit", 3, 5, 3, 3000),
]

# Body colours and rims: (ID, name, price, texture colour). ID is part of the purchase key, so it never
# changes once shipped.
PAINTS = [
    (0, "Blue", 0, (0.12, 0.35, 0.90)),
    (1, "Red", 250, (0.85, 0.10, 0.10)),
    (2, "Orange", 250, (0.98, 0.50, 0.08)),
    (3, "Yellow", 300, (0.98, 0.82, 0.10)),
    (4, "Green", 400, (0.12, 0.65, 0.25)),
    (5, "Black", 500, (0.06, 0.06, 0.07)),
    (6, "White", 500, (0.92, 0.92, 0.94)),
]
RIMS = [
    (0, "Silver", 0, (0.75, 0.77, 0.80)),
    (1, "Black", 150, (0.08, 0.08, 0.09)),
    (2, "Gold", 450, (0.90, 0.70, 0.20)),
    (3, "Red", 300, (0.80, 0.12, 0.10)),
]

HINTS = [
    "Hold the brake at a standstill to reverse.",
    "A kicker taken too slowly drops you short of the landing ramp.",
    "Finish in the top three to unlock the next track.",
    "Winning races pays more currency than taking part.",
    "Tilt steering can be switched on in the settings.",
    "Drag the car in the garage to turn it round.",
    "Every level you complete opens the next one of that mode.",
    "Buy new paint and rims in the garage's customise screen.",
]

EMAIL = ("support@rampline.example", "Rampline feedback", "Hello Rampline team,")

ORANGE = (0.95, 0.55, 0.10)
DARK = (0.08, 0.10, 0.15, 0.88)
CARD = (0.12, 0.15, 0.22, 0.92)
GREY = (0.30, 0.33, 0.40)
GREEN = (0.16, 0.62, 0.30)
WHITE = (1, 1, 1)
GOLD = (1.0, 0.82, 0.25)


def r3(v):
    return [round(x, 4) for x in v]


# The calls that change the menu's panel; each also tells the menu controller, which keeps the rectangle
# banner off (no panel leaves its top-left place free of controls) and the second banner on.
PANEL_CHANGES = {"VehicleSelect", "TrackSelect", "Customize", "Settings", "Back"}


def menu(method, arg=None):
    call = {"target": "menu", "component": "MenuManager", "method": method}
    if arg is not None:
        call["arg"] = arg
    calls = [call]
    if method in PANEL_CHANGES:
        calls.append({"target": "menuCtl", "component": "menuController", "method": "BannerRectShow", "arg": False})
    return calls


# ------------------------------------------------------------------ pictures
def png_bytes(w, h, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def solid(color, n=8):
    c = tuple(round(255 * x) for x in color) + (255,)
    return png_bytes(n, n, [[c] * n for _ in range(n)])


def track_picture(scene):
    """A top-down picture of the track's route: grass, the road as a thick line, the start line."""
    shape = dict((s, (sh, st)) for s, sh, st, *_ in gen_tracks.TRACKS)[scene]
    (at, total), start = shape
    w, h = 320, 180
    pts = [at(start + total * k / 1200) for k in range(1200)]
    xs, zs = [p[0] for p in pts], [p[1] for p in pts]
    span = max(max(xs) - min(xs), (max(zs) - min(zs)) * w / h)
    scale = (w - 40) / span
    cx, cz = (max(xs) + min(xs)) / 2, (max(zs) + min(zs)) / 2
    px = [((x - cx) * scale + w / 2, h / 2 - (z - cz) * scale) for x, z in pts]
    road = set()
    for x, y in px:
        for dx in range(-4, 5):
            for dy in range(-4, 5):
                if dx * dx + dy * dy <= 16:
                    road.add((int(x) + dx, int(y) + dy))
    sx, sy = px[0]
    rows = []
    for j in range(h):
        row = []
        for i in range(w):
            if (i, j) in road:
                edge = any((i + a, j + b) not in road for a, b in ((2, 0), (-2, 0), (0, 2), (0, -2)))
                c = (235, 235, 235) if edge else (70, 72, 78)
                if abs(i - sx) < 2 and abs(j - sy) < 7:
                    c = (250, 250, 250)
            else:
                shade = 12 if ((i // 16) + (j // 16)) % 2 else 0
                c = (58 + shade, 120 + shade, 52 + shade)
            row.append(c + (255,))
        rows.append(row)
    return png_bytes(w, h, rows)


def padlock():
    n = 64
    rows = []
    for j in range(n):
        row = []
        for i in range(n):
            x, y = (i + 0.5) / n * 2 - 1, 1 - (j + 0.5) / n * 2
            body = -0.55 <= x <= 0.55 and -0.85 <= y <= 0.05
            r = math.hypot(x, y - 0.05)
            shackle = 0.28 <= r <= 0.44 and y >= 0.05
            hole = math.hypot(x, y + 0.35) < 0.12 or (abs(x) < 0.05 and -0.65 < y < -0.35)
            on = (body and not hole) or shackle
            row.append((255, 255, 255, 255 if on else 0))
        rows.append(row)
    return png_bytes(n, n, rows)


def files():
    """Every file this generator writes besides the scenes: path under assets/ -> bytes."""
    out = {}
    for _, name, _, c in PAINTS:
        out[f"textures/paint_{name.lower()}.png"] = solid(c)
    for _, name, _, c in RIMS:
        out[f"textures/rim_{name.lower()}.png"] = solid(c)
    for v in VEHICLES:
        out[f"materials/MenuBody_{v['name']}.json"] = (json.dumps(
            {"shader": "Standard", "color": [1, 1, 1], "texture": f"paint_{v['paint']}", "smoothness": 0.7},
            indent=1) + "\n").encode()
        out[f"materials/MenuRims_{v['name']}.json"] = (json.dumps(
            {"shader": "Standard", "color": [1, 1, 1], "texture": "rim_silver", "smoothness": 0.8},
            indent=1) + "\n").encode()
    for scene, _, _, _, _, _, _ in TRACKS:
        out[f"sprites/Menu/track_{scene}.png"] = track_picture(scene)
    out["sprites/Menu/padlock.png"] = padlock()
    return out


# ------------------------------------------------------------------ showroom models
def part(name, mesh, pos, scale, material=None, color=None, rot=(0, 0, 0)):
    r = {"type": "MeshRenderer", "mesh": mesh}
    if material:
        r["sharedMaterial"] = material
    else:
        r["color"] = list(color)
    o = {"name": name, "position": r3(pos), "scale": r3(scale), "components": [r]}
    if any(rot):
        o["rotation"] = r3(rot)
    return o


def showroom_vehicle(v, index):
    """The vehicle on show is its race template's looks (VehicleDisplay), dressed as the race dresses it."""
    size = (2.0, 1.6, 4.6) if v["kind"] not in ("bike", "dirtbike") else (0.8, 1.4, 2.3)
    return {
        "name": f"Showroom_{v['name']}", "id": f"show_{v['name']}", "active": index == 0,
        "components": [{"type": "BoxCollider", "center": [0, size[1] / 2, 0], "size": list(size)},
                       {"type": "VehicleDisplay", "vehicle": "PlayerVehicles/" + v["resource"]}],
        "children": [{
            "name": "DashboardCamera", "active": False, "position": [0, 1.15, 0.2] if size[0] > 1 else [0, 1.35, -0.2],
            "components": [{"type": "Camera", "fieldOfView": 70, "depth": 2}]}],
    }


def showroom():
    objs = [
        {"name": "Sun", "rotation": [45, -35, 0], "components": [{"type": "Light", "intensity": 0.9}]},
        {"name": "Settings", "components": [{"type": "RenderSettings", "skyColor": [0.10, 0.12, 0.20],
                                             "horizonColor": [0.22, 0.24, 0.32], "groundColor": [0.05, 0.05, 0.07],
                                             "ambientIntensity": 1.0}]},
        part("Floor", "cylinder", (0, -0.05, 0), (40, 0.1, 40), color=(0.13, 0.14, 0.17)),
        part("Turntable", "cylinder", (0, 0.0, 0), (7.2, 0.06, 7.2), color=(0.30, 0.32, 0.36)),
        part("TurntableRing", "cylinder", (0, -0.005, 0), (7.6, 0.05, 7.6), color=ORANGE),
        part("BackWall", "box", (0, 4, 9), (30, 8, 0.3), color=(0.16, 0.17, 0.21)),
        part("Stripe", "box", (0, 0.6, 8.8), (30, 0.2, 0.1), color=ORANGE),
    ]
    for i, x in enumerate((-6, 0, 6)):
        objs.append({"name": f"Spot{i}", "position": [x, 6, -2 + abs(x) * 0.3],
                     "components": [{"type": "Light", "lightType": "Point", "range": 14, "intensity": 1.2,
                                     "color": [1.0, 0.95, 0.88]}]})
    objs.append({"name": "carSpawnPoint", "id": "carSpawnPoint", "position": [0, 0.03, 0], "rotation": [0, 210, 0]})
    # The camera looks a little to the left of the car, so that the car stands right of the menu's buttons.
    objs.append({"name": "CamTarget", "id": "camTarget", "position": [-1.3, 0.8, 0]})
    objs.append({"name": "Main Camera", "tag": "MainCamera", "position": [0, 2.4, -7.5],
                 "components": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 200},
                                {"type": "AudioListener"},
                                {"type": "MenuCamera", "target": "camTarget", "distance": 7.4,
                                 "yMinLimit": 2, "yMaxLimit": 40, "distanceMin": 4.5, "distanceMax": 11}]})
    objs += [showroom_vehicle(v, i) for i, v in enumerate(VEHICLES)]
    # The turntable's polished top mirrors the car standing on it (its top face is 0.03 above its centre).
    turntable = next(o for o in objs if o["name"] == "Turntable")
    turntable["components"][0].update({"smoothness": 0.8, "reflectivity": 0.4})
    turntable["components"].append({"type": "Reflection", "reflectionQuality": "Medium", "m_ClipPlaneOffset": 0.03})
    return objs


# ------------------------------------------------------------------ the showroom's showcase
# The showroom's turntable: the disc, its ring and every showroom vehicle hang under one pivot that the
# player turns by dragging anywhere on the screen's free space (the full-screen drag area below every
# panel), and that turns slowly by itself otherwise. The menu manager's own turning is switched off in
# this scene, so the car and the disc it stands on always turn together.
TURNTABLE_PARTS = ("Turntable", "TurntableRing")
TURNTABLE_SPIN = 12        # degrees per second while nobody drags
TURNTABLE_DRAG = 150       # degrees per second while the pointer moves sideways


def showcase_showroom(objs):
    """Moves the disc, its ring and the showroom vehicles under the turntable pivot, and names the main
    camera for the view switcher."""
    keep, riders = [], []
    for o in objs:
        (riders if o["name"] in TURNTABLE_PARTS or o["name"].startswith("Showroom_") else keep).append(o)
        if o["name"] == "Main Camera":
            o["id"] = "mainCamera"
    keep.append({"name": "TurntablePivot", "id": "turntablePivot", "children": riders})
    # A display cube at the back of the showroom that keeps turning in the physics step.
    sign = part("ShowroomCube", "box", (2.6, 2.6, 8.2), (1.0, 1.0, 1.0), color=ORANGE, rot=(35, 0, 45))
    sign["components"].append({"type": "RotateObject", "rotationAngle": [0, 1, 0], "speed": 30})
    keep.append(sign)
    return keep


# The garage's three camera views: the menu's eased orbit (the main camera), the touch orbit with pinch
# zoom, and the idle-spin orbit with wheel zoom. Only one is on at a time; each has its listener.
SHOWCASE_VIEWS = ("Main Camera", "Camera-4-Orbit", "Camera-4-Spin")


def showcase_cameras():
    listener = {"type": "AudioListener"}
    lens = {"type": "Camera", "fieldOfView": 50, "farClipPlane": 200}
    return [
        {"name": "Camera-4-Orbit", "id": "camOrbit", "tag": "MainCamera", "active": False,
         "position": [0, 2.4, -7.5], "rotation": [12, 0, 0],
         "components": [lens, listener,
                        {"type": "CameraMove", "target": "camTarget", "isGarage": True, "canDrag": False,
                         "distance": 7.4, "minDistance": 4.5, "maxDistance": 11, "yMinLimit": 2, "yMaxLimit": 40,
                         "yOffset": 0.2}]},
        {"name": "Camera-4-Spin", "id": "camSpin", "tag": "MainCamera", "active": False,
         "position": [0, 2.6, -7.8], "rotation": [12, 0, 0],
         "components": [lens, listener,
                        {"type": "CameraRotate", "targetObject": "camTarget", "averageDistance": 7.8,
                         "minDistance": 4.5, "maxDistance": 12, "yMinLimit": 2, "yMaxLimit": 40,
                         "rotateOnOff": 1}]},
        {"name": "ShowcaseViews", "id": "showcaseViews", "components": [
            {"type": "CameraSwitcher", "cams": ["mainCamera", "camOrbit", "camSpin"]},
            {"type": "DragCamera", "cm": "camOrbit"}]},
    ]


def view(ind):
    """The calls of a view button: that camera on, and the touch orbit's drag only in its own view."""
    return [{"target": "showcaseViews", "component": "CameraSwitcher", "method": "SwitchCam", "arg": ind},
            {"target": "showcaseViews", "component": "DragCamera", "method": "EnableDrag", "arg": ind == 1}]


def showcase_drag_area():
    """The full-screen drag area under every panel: a press on the showroom (not on a button) turns the
    turntable."""
    area = stretch("TurntableDragArea", (0, 0, 0, 0), ident="turntableDrag")
    area["components"].append({"type": "Rotator", "objectToRotate": "turntablePivot",
                               "rotateSpeed": TURNTABLE_DRAG, "autoRotateSpeed": TURNTABLE_SPIN})
    return area


def showcase_garage(panel):
    """The garage panel with its view buttons and the blinking drag hint; leaving the garage goes back to
    the menu's own camera."""
    panel["children"] += [
        image("ViewBox", (1, 1), (-170, -215), (300, 150), DARK, radius=20, children=[
            label("ViewCaption", "VIEW", (0.5, 1), (0, -22), (280, 30), 20, bold=False),
            button("ViewMenuButton", "1", (0.5, 0.5), (-90, -12), (76, 60), view(0), color=GREY, font=26),
            button("ViewOrbitButton", "2", (0.5, 0.5), (0, -12), (76, 60), view(1), color=GREY, font=26),
            button("ViewSpinButton", "3", (0.5, 0.5), (90, -12), (76, 60), view(2), color=GREY, font=26)]),
        label("DragHint", "DRAG TO TURN", (1, 1), (-170, -315), (300, 36), 22, color=GOLD),
    ]
    hint = panel["children"][-1]
    hint["components"].append({"type": "TextAlpha", "fadeSpeed": 1})
    for ch in panel["children"]:
        if ch["name"] in ("GarageBackButton", "TrackSelectButton", "CustomizeButton", "DashboardButton"):
            for c in ch["components"]:
                if c.get("type") == "Button":
                    c["onClick"] = view(0) + c["onClick"]
    return panel


def showcase_settings(panel):
    """The settings panel's rating button, the plain rating component (the main panel's rate button also
    remembers that the player rated)."""
    panel["children"].append(button("SettingsRateButton", "RATE US", (0.5, 0.5), (290, -295), (300, 50),
                                    [{"target": "rateButton", "component": "rateUs", "method": "Rate"}],
                                    ident="rateButton", color=GREEN, font=20))
    panel["children"][-1]["components"].append({"type": "rateUs"})
    return panel


def showcase_menu_manager(manager):
    """The turntable turns the shown vehicle, so the menu manager leaves it alone."""
    manager["autoRotateVehicles"] = False
    manager["rotateVehicleByDrag"] = False
    return manager


# ------------------------------------------------------------------ widgets
def toggle(name, caption, anchor, pos, ident, calls=None, on_off=False):
    """A labelled switch: a box with a check mark child; `on_off` adds the ON / OFF label the code sets."""
    box = {"name": name, "id": ident, "components": [
        rect(anchor, anchor, pos, (360, 48)),
        {"type": "Image", "color": [1, 1, 1, 0.0]},
        {"type": "Toggle", "graphic": f"{ident}/Box/Check", **({"onValueChanged": calls} if calls else {})}],
        "children": [
            label("Caption", caption, (0, 0.5), (120, 0), (240, 44), 24, bold=False, align="MiddleLeft"),
            {"name": "Box", "components": [rect((1, 0.5), (1, 0.5), (-60, 0), (44, 44)),
                                           {"type": "Image", "color": [0.2, 0.23, 0.3], "cornerRadius": 8}],
             "children": [image("Check", (0.5, 0.5), (0, 0), (28, 28), ORANGE, radius=6, raycast=False)]}]}
    if on_off:
        box["children"].append(label("State", "ON", (1, 0.5), (-120, 0), (70, 40), 22))
    return box


def arrow_pair(prefix, y, method, value_ident, caption):
    """A setting adjusted by two arrows around its value (race type, laps, ...)."""
    return [
        label(f"{prefix}Caption", caption, (0.5, 0.5), (-150, y), (160, 40), 22, bold=False, align="MiddleLeft"),
        button(f"{prefix}Less", "<", (0.5, 0.5), (0, y), (44, 40), menu(method, -1), color=GREY, font=26),
        text(f"{prefix}Value", "", (0.5, 0.5), (100, y), (150, 40), 24, value_ident),
        button(f"{prefix}More", ">", (0.5, 0.5), (200, y), (44, 40), menu(method, 1), color=GREY, font=26),
    ]


def ctl(method):
    return [{"target": "menuCtl", "component": "menuController", "method": method}]


def share(method):
    return [{"target": "share", "component": "ShareManager", "method": method}]


def card(name, anchor, pos, size, children, color=CARD, ident=None, active=True):
    o = image(name, anchor, pos, size, color, radius=20, ident=ident, active=active, children=children)
    return o


# ------------------------------------------------------------------ the menu's panels
def top_bar():
    return [
        # Below the top banner's place (512 x 80 at the top middle of the screen).
        # 440 wide: the longest title ("VEHICLE SELECT") fits, and on a 4:3 screen it ends short of the
        # "WATCH AD" button on the right.
        text("MenuState", "", (0.5, 1), (0, -100), (440, 44), 38, "menuState"),
        image("CurrencyBox", (1, 1), (-170, -40), (300, 54), DARK, radius=27, children=[
            image("Coin", (0, 0.5), (30, 0), (34, 34), GOLD, radius=17, raycast=False),
            text("PlayerCurrency", "0 Currency", (0.5, 0.5), (18, 0), (240, 44), 24, "playerCurrency", color=GOLD)]),
        # A rewarded ad pays 250 into the currency above it, on every panel of the menu.
        button("FreeCoinsButton", "WATCH AD  +250", (1, 1), (-170, -100), (300, 48), ctl("showRewarded"),
               color=(0.55, 0.38, 0.05), font=22),
        button("SettingsButton", "SETTINGS", (0, 1), (110, -40), (180, 54), menu("Settings"), color=GREY, font=22),
    ]


def main_panel():
    return stretch("MainPanel", ident="mainPanel", raycast=False, children=[
        label("Logo", "RAMPLINE", (0, 1), (300, -150), (520, 100), 84, color=ORANGE),
        label("Tagline", "ramps, races and a garage full of rides", (0, 1), (300, -215), (520, 40), 22, bold=False),
        button("GarageButton", "GARAGE & RACE", (0, 1), (250, -310), (380, 72), menu("VehicleSelect"), font=30),
        button("RampLevelsButton", "RAMP LEVELS", (0, 1), (250, -400), (380, 72),
               [{"target": "modePanel", "method": "Open"}], color=(0.2, 0.5, 0.9), font=30),
        button("FreeModeButton", "FREE DRIVE", (0, 1), (250, -490), (380, 72), menu("playFreeMode"), color=GREEN,
               font=30),
        button("RateButton", "RATE", (0, 0), (110, 60), (160, 50), menu("OpenRateURL"), color=GREY, font=22),
        button("MoreGamesButton", "MORE GAMES", (0, 0), (290, 60), (180, 50), menu("OpenMoreGamesURL"), color=GREY,
               font=20),
        button("MailButton", "MAIL US", (0, 0), (470, 60), (160, 50), menu("SendMail"), color=GREY, font=22),
        button("ShareButton", "SHARE", (0, 0), (650, 60), (160, 50), share("ShareApp"), color=GREY, font=22),
        # The exit button shows an interstitial over the way out; the exit dialog behind it comes with the
        # rectangle banner and, once one has loaded, a small native ad.
        button("ExitButton", "EXIT", (1, 0), (-110, 60), (160, 50),
               ctl("ShowExitAd") + menu("ShowExitUI") + [{"target": "adsShowing", "method": "ShowNativeSmall"}],
               color=(0.6, 0.15, 0.12), font=22),
    ])


def stats_panel():
    rows = []
    for i, (cap, ident) in enumerate((("SPEED", "speedBar"), ("ACCELERATION", "accelBar"),
                                      ("HANDLING", "handlingBar"), ("BRAKING", "brakingBar"))):
        y = 95 - i * 62
        rows += [label(f"{cap.title()}Caption", cap, (0, 0.5), (130, y + 16), (220, 26), 18, bold=False,
                       align="MiddleLeft"),
                 image(f"{cap.title()}Back", (0, 0.5), (130, y - 10), (220, 16), (0.2, 0.22, 0.28), radius=8,
                       children=[image(f"{cap.title()}Fill", (0.5, 0.5), (0, 0), (220, 16), ORANGE, ident=ident,
                                       fill="Horizontal", radius=0)])]
    # Just below the middle of the left edge: clear of the paint panel above it on a 4:3 screen, which is
    # less wide, so the paint panel reaches over the stats' column there.
    return card("VehicleStats", (0, 0.5), (150, -10), (260, 270), rows, ident="vehicleStats")


def garage_panel():
    return stretch("VehicleSelectPanel", ident="vehicleSelectPanel", active=False, raycast=False, children=[
        image("Locked", (0.5, 0.5), (0, 60), (96, 96), (1, 1, 1, 0.9), sprite="Menu/padlock", ident="locked",
              raycast=False),
        image("NameBox", (0.5, 0), (0, 190), (470, 90), DARK, radius=20, children=[
            text("VehicleName", "", (0.5, 0.5), (0, 14), (450, 50), 40, "vehicleName"),
            text("ItemPrice", "", (0.5, 0.5), (0, -24), (450, 30), 24, "itemPrice", color=GOLD)]),
        button("BuyVehicleButton", "BUY", (0.5, 0), (0, 95), (240, 70), menu("Buy"), ident="buyVehicleButton",
               color=GREEN),
        button("SelectVehicleButton", "SELECT", (0.5, 0), (-250, 95), (220, 64), menu("ChooseVehicle"),
               ident="selectVehicleButton"),
        button("CustomizeButton", "CUSTOMIZE", (0.5, 0), (0, 95), (220, 64), menu("Customize"),
               ident="customizeButton", color=(0.2, 0.5, 0.9)),
        button("TrackSelectButton", "RACE >", (0.5, 0), (250, 95), (220, 64), menu("TrackSelect"), color=GREEN,
               ident="trackSelectButton"),
        # 180 wide from 25 units off the right edge: on a 4:3 screen they still end short of the ">" arrow.
        button("DashboardButton", "DRIVER VIEW", (1, 0), (-115, 190), (180, 50), menu("ShowDashboardView"),
               color=GREY, font=20),
        button("GarageCoinsButton", "FREE +250", (1, 0), (-115, 255), (180, 50), share("XReward"),
               color=(0.55, 0.38, 0.05), font=20),
        button("GarageBackButton", "BACK", (0, 0), (110, 60), (160, 54), menu("Back"), color=GREY, font=24),
    ])


def dashboard_panel():
    return stretch("DashboardViewPanel", ident="dashboardViewPanel", active=False, raycast=False, children=[
        button("DashboardBackButton", "BACK", (0, 0), (110, 60), (160, 54), menu("HideDashboardView"), color=GREY,
               font=24)])


def track_panel():
    info = (
        [text("TrackName", "", (0.5, 1), (0, -45), (440, 50), 36, "trackName"),
         text("ClearingRule", "", (0.5, 1), (0, -88), (440, 30), 22, "trackLength", color=GOLD)] +
        arrow_pair("RaceType", 55, "AdjustRaceType", "raceType", "RACE") +
        arrow_pair("Laps", 8, "AdjustLaps", "lapCount", "LAPS") +
        arrow_pair("AiCount", -39, "AdjustAiCount", "aiCount", "RIVALS") +
        arrow_pair("Difficulty", -86, "AdjustAiDifficulty", "aiDifficulty", "AI") +
        [label("BestCaption", "BEST LAP", (0.5, 0.5), (-150, -125), (160, 36), 22, bold=False, align="MiddleLeft"),
         text("BestTime", "--:--:--", (0.5, 0.5), (100, -125), (200, 36), 24, "bestTime"),
         text("TrackPrice", "", (0.5, 0), (0, 18), (300, 30), 22, "trackPrice", color=GOLD)])
    return stretch("TrackSelectPanel", ident="trackSelectPanel", active=False, raycast=False, children=[
        # Above the arrows, which stand either side of the bottom middle in both the garage and here.
        image("TrackImage", (0.5, 0.5), (-260, 60), (520, 292), WHITE, sprite="Menu/track_SunsetOval",
              ident="trackImage", radius=0, children=[
                  image("TrackLocked", (0.5, 0.5), (0, 0), (96, 96), (1, 1, 1, 0.9), sprite="Menu/padlock",
                        ident="trackLocked", raycast=False)]),
        card("TrackInfo", (0.5, 0.5), (300, 60), (470, 360), info),
        button("RaceButton", "RACE", (0.5, 0), (300, 75), (260, 70), menu("Play"), ident="raceButton", color=GREEN),
        button("BuyTrackButton", "BUY TRACK", (0.5, 0), (300, 75), (260, 70), menu("Buy"), ident="buyTrackButton",
               color=GREEN),
        button("TrackBackButton", "BACK", (0, 0), (110, 60), (160, 54), menu("Back"), color=GREY, font=24),
    ])


def swatches(kind, options, x0):
    """One group of option buttons in the colour panel, from `x0` (panel units from its left edge)."""
    out = [label(f"{kind}Caption", "PAINT" if kind == "Color" else "RIMS", (0, 1), (x0 + 70, -22), (120, 28), 20,
                 bold=False, align="MiddleLeft")]
    for k, (ident, name, price, c) in enumerate(options):
        out.append({"name": f"{kind}Option{ident}", "components": [
            rect((0, 1), (0, 1), (x0 + 36 + k * 76, -76), (64, 64)),
            {"type": "Image", "color": list(c) + [1], "cornerRadius": 32 if kind == "Rim" else 12},
            {"type": "Button", "onClick": menu("Select" + kind, ident)}],
            "children": [text("Price", "", (0.5, 0), (0, -14), (80, 22), 16, f"{kind.lower()}Price{ident}",
                              color=GOLD)]})
    return out


def customize_panels():
    # Above the car, so that the preview shows, and below the screen's title and the "WATCH AD" button
    # (both end 124 units from the top); right of the stats panel.
    colors = card("ColorsPanel", (0.5, 1), (100, -212), (900, 140),
                  swatches("Color", PAINTS, 10) + swatches("Rim", RIMS, 10 + 7 * 76 + 30), ident="colorsPanel",
                  active=False)
    custom = stretch("CustomizePanel", ident="customizePanel", active=False, raycast=False, children=[
        image("Cart", (1, 0), (-470, 110), (320, 64), DARK, radius=20, ident="cart", children=[
            text("CartTotal", "0 Currency", (0.5, 0.5), (0, 0), (300, 50), 26, "cartTotal", color=GOLD)]),
        button("BuyCustomButton", "BUY", (1, 0), (-200, 110), (180, 64), menu("Buy"), ident="buyCustom", color=GREEN),
        button("ApplyButton", "APPLY", (1, 0), (-200, 110), (180, 64), menu("ApplyCustomizationChanges"),
               ident="applyCustom"),
        button("CustomBackButton", "BACK", (0, 0), (110, 60), (160, 54), menu("Back"), color=GREY, font=24),
    ])
    return [colors, custom]


def settings_panel():
    """Two cards: the race and general settings on the left, the ramp game's steering on the right.
    Positions are from each card's centre."""
    quality = {"name": "GraphicLevel", "id": "graphicLevel", "components": [
        rect((0.5, 0.5), (0.5, 0.5), (110, 90), (220, 44)),
        {"type": "Image", "color": [0.2, 0.23, 0.3], "cornerRadius": 8},
        {"type": "Dropdown", "options": ["Low", "Medium", "High"], "value": 2, "captionText": "graphicLevel/Caption"}],
        "children": [label("Caption", "High", (0.5, 0.5), (0, 0), (210, 40), 22)]}
    slider = {"name": "MasterVolume", "id": "masterVolume", "components": [
        rect((0.5, 0.5), (0.5, 0.5), (110, 150), (200, 24)),
        {"type": "Image", "color": [0.2, 0.23, 0.3], "cornerRadius": 12},
        {"type": "Slider", "value": 1, "fillRect": "masterVolume/Fill", "handleRect": "masterVolume/Handle"}],
        "children": [
            {"name": "Fill", "components": [rect((0, 0), (1, 1)), {"type": "Image", "color": list(ORANGE),
                                                                    "cornerRadius": 12, "raycastTarget": False}]},
            {"name": "Handle", "components": [rect((1, 0.5), (1, 0.5), (0, 0), (30, 30)),
                                              {"type": "Image", "color": [1, 1, 1], "cornerRadius": 15,
                                               "raycastTarget": False}]}]}
    name = {"name": "PlayerName", "id": "playerName", "components": [
        rect((0.5, 0.5), (0.5, 0.5), (110, 210), (220, 44)),
        {"type": "Image", "color": [0.2, 0.23, 0.3], "cornerRadius": 8},
        {"type": "InputField", "characterLimit": 16, "contentType": "Standard", "textComponent": "playerName/Text",
         "placeholder": "playerName/Placeholder"}],
        "children": [label("Text", "", (0.5, 0.5), (0, 0), (200, 40), 22, bold=False, align="MiddleLeft"),
                     label("Placeholder", "Your name", (0.5, 0.5), (0, 0), (200, 40), 22, color=(0.6, 0.6, 0.65),
                           bold=False, align="MiddleLeft")]}
    left = [
        label("NameCaption", "NAME", (0.5, 0.5), (-140, 210), (200, 40), 24, bold=False, align="MiddleLeft"),
        name,
        label("VolumeCaption", "VOLUME", (0.5, 0.5), (-140, 150), (200, 40), 24, bold=False, align="MiddleLeft"),
        slider,
        label("QualityCaption", "GRAPHICS", (0.5, 0.5), (-140, 90), (200, 40), 24, bold=False, align="MiddleLeft"),
        quality,
        toggle("SoundToggle", "MUSIC", (0.5, 0.5), (0, 30), "soundToggle", menu("ToggleSound"), on_off=True),
        label("RaceCaption", "RACE STEERING", (0.5, 0.5), (0, -30), (400, 34), 20, color=GOLD),
        toggle("TouchSteerToggle", "TOUCH", (0.5, 0.5), (0, -75), "touchSteer", menu("ToggleTouchControl")),
        toggle("TiltSteerToggle", "TILT", (0.5, 0.5), (0, -125), "tiltSteer", menu("ToggleTiltControl")),
        toggle("AutoAccelToggle", "AUTO GAS", (0.5, 0.5), (0, -175), "autoAccel"),
    ]
    ctl = lambda m: [{"target": "menuCtl", "method": m}]  # noqa: E731
    right = [
        label("RampCaption", "RAMP LEVELS", (0.5, 0.5), (0, 170), (360, 34), 20, color=GOLD),
        toggle("RampTouchToggle", "BUTTONS", (0.5, 0.5), (0, 120), "rampTouch", ctl("touchCntrol")),
        toggle("RampTiltToggle", "TILT", (0.5, 0.5), (0, 70), "rampTilt", ctl("GyroControl")),
        toggle("RampWheelToggle", "WHEEL", (0.5, 0.5), (0, 20), "rampWheel", ctl("steerControl")),
        toggle("AutoDriveToggle", "AUTO DRIVE", (0.5, 0.5), (0, -40), "autoDrive", ctl("ToggleAutoDrive"), on_off=True),
    ]
    return stretch("SettingsPanel", (0, 0, 0, 0.5), ident="settingsPanel", active=False, children=[
        card("SettingsGeneral", (0.5, 0.5), (-260, -20), (520, 520), left),
        card("SettingsRamp", (0.5, 0.5), (290, 30), (440, 420), right),
        button("PrivacyPolicyButton", "PRIVACY POLICY", (0.5, 0.5), (290, -235), (300, 50),
               [{"target": "privacy", "component": "GDPRScript", "method": "PrivacyLink"}], color=GREY, font=20),
        button("SettingsBackButton", "BACK", (0, 0), (110, 60), (160, 54), menu("Settings"), color=GREY, font=24),
    ])


def mode_panel():
    def mode_card(name, title, sub, x, n, color):
        return {"name": name, "components": [
            rect((0.5, 0.5), (0.5, 0.5), (x, 0), (400, 300)),
            {"type": "Image", "color": list(color), "cornerRadius": 24},
            {"type": "Button", "onClick": [{"target": "modePanel", "method": "SelectMode", "arg": n}]}],
            "children": [label("Title", title, (0.5, 0.5), (0, 40), (380, 70), 48),
                         label("Sub", sub, (0.5, 0.5), (0, -30), (360, 60), 22, bold=False)]}
    p = stretch("ModePanel", (0, 0, 0, 0.7), ident="modePanel", active=False, children=[
        label("ModeTitle", "CHOOSE A MODE", (0.5, 1), (0, -70), (700, 70), 48),
        mode_card("MegaRampMode", "MEGA RAMP", "long run-ups, huge jumps", -230, 1, (0.85, 0.45, 0.08)),
        mode_card("StuntMode", "STUNTS", "planks, kickers and water", 230, 2, (0.15, 0.45, 0.85)),
        button("ModeBackButton", "BACK", (0, 0), (110, 60), (160, 54), [{"target": "modePanel", "method": "Back"}],
               color=GREY, font=24),
    ])
    p["components"].append({"type": "ModeSelection", "levelSelection": "levelPanel", "mainPanel": "mainPanel"})
    return p


def level_panel(levels_per_mode=5):
    def grid(mode, title):
        buttons = []
        for i in range(levels_per_mode):
            x = -360 + i * 180
            buttons.append(button(f"Mode{mode}Level{i + 1}", str(i + 1), (0.5, 0.5), (x, 0), (150, 150), [],
                                  ident=f"m{mode}l{i}", color=ORANGE if mode == 1 else (0.2, 0.5, 0.9), font=60))
        return {"name": f"Mode{mode}Grid", "id": f"mode{mode}Grid", "active": False,
                "components": [rect((0, 0), (1, 1))],
                "children": [label("GridTitle", title, (0.5, 0.5), (0, 150), (700, 60), 40)] + buttons}
    # A dark backdrop: the locked buttons are drawn see-through, and the showroom must not show through them.
    return {"name": "LevelPanel", "id": "levelPanel", "active": False, "components": [
        rect((0, 0), (1, 1)), {"type": "Image", "color": [0.03, 0.04, 0.07, 0.92]},
        {"type": "LevelSelection",
         "mode_1_levelButtons": [f"m1l{i}" for i in range(levels_per_mode)],
         "mode_2_levelButtons": [f"m2l{i}" for i in range(levels_per_mode)],
         "mode_1": "mode1Grid", "mode_2": "mode2Grid", "loadingPanel": "loadingPanel", "loadingBar": "loadingBar",
         "modePanel": "modePanel"}],
        "children": [grid(1, "MEGA RAMP LEVELS"), grid(2, "STUNT LEVELS"),
                     button("LevelBackButton", "BACK", (0, 0), (110, 60), (160, 54),
                            [{"target": "levelPanel", "method": "Back"}], color=GREY, font=24)]}


def prompt_panel():
    return stretch("PromptPanel", (0, 0, 0, 0.6), ident="promptPanel", active=False, children=[
        card("PromptCard", (0.5, 0.5), (0, 0), (600, 320), [
            text("PromptTitle", "", (0.5, 1), (0, -55), (560, 60), 38, "promptTitle"),
            text("PromptText", "", (0.5, 0.5), (0, 15), (540, 90), 24, "promptText", bold=False),
            button("AcceptButton", "ACCEPT", (0.5, 0), (-130, 65), (220, 64), menu("AcceptPrompt"), ident="accept",
                   color=GREEN),
            button("CancelButton", "CANCEL", (0.5, 0), (130, 65), (220, 64), menu("ClosePromptPanel"),
                   ident="cancel", color=GREY),
        ], color=(0.14, 0.17, 0.25, 0.98))])


def rate_panel():
    return stretch("RateUsPanel", (0, 0, 0, 0.6), ident="rateUsPanel", active=False, children=[
        card("RateCard", (0.5, 0.5), (0, 0), (600, 300), [
            label("RateTitle", "ENJOYING RAMPLINE?", (0.5, 1), (0, -60), (560, 60), 38),
            label("RateText", "A rating helps us make more levels.", (0.5, 0.5), (0, 10), (540, 60), 24, bold=False),
            button("RateNowButton", "RATE NOW", (0.5, 0), (-130, 60), (220, 64), menu("OpenRateURL"), color=GREEN),
            button("RateLaterButton", "LATER", (0.5, 0), (130, 60), (220, 64), menu("CloseRateUsUI"), color=GREY),
        ], color=(0.14, 0.17, 0.25, 0.98))])


def exit_panel():
    """The exit dialog, on the right half: the rectangle banner takes the top left and the small native ad
    the bottom left while it is open."""
    return stretch("ExitPanel", (0, 0, 0, 0.6), ident="exitPanel", active=False, children=[
        card("ExitCard", (0.5, 0.5), (300, 0), (560, 330), [
            label("ExitTitle", "LEAVE RAMPLINE?", (0.5, 1), (0, -60), (520, 60), 38),
            label("ExitText", "Your garage, tracks and levels are kept.", (0.5, 0.5), (0, 15),
                  (500, 70), 24, bold=False),
            button("QuitButton", "QUIT", (0.5, 0), (-130, 65), (220, 64), ctl("GameExit"), color=(0.6, 0.15, 0.12)),
            button("StayButton", "STAY", (0.5, 0), (130, 65), (220, 64), menu("NoInExitUI"), color=GREEN),
        ], color=(0.14, 0.17, 0.25, 0.98))])


def loading_panel(ident="loadingPanel", bar="loadingBar", percent="loadingPercent", hint="hintText"):
    return {"name": "LoadingPanel", "id": ident, "active": False, "components": [
        rect((0, 0), (1, 1)), {"type": "Image", "color": [0.05, 0.06, 0.10, 1]},
        {"type": "LoadingAd", "loadingBar": bar, "Loadingpercent": percent},
        {"type": "LoadingHints", "hints": HINTS, "hintText": hint}],
        "children": [
            label("LoadingTitle", "LOADING", (0.5, 0.5), (0, 80), (600, 80), 56, color=ORANGE),
            image("BarBack", (0.5, 0.5), (0, 0), (700, 24), (0.18, 0.2, 0.26), radius=12, children=[
                image("BarFill", (0.5, 0.5), (0, 0), (700, 24), ORANGE, ident=bar, fill="Horizontal")]),
            text("LoadingPercent", "0%", (0.5, 0.5), (0, -45), (200, 40), 28, percent),
            text("HintText", "", (0.5, 0), (0, 90), (1000, 60), 24, hint, bold=False, color=(0.8, 0.85, 0.95)),
        ]}


def menu_manager():
    vehicles = [{
        "name": v["name"], "resourceName": v["resource"], "vehicle": f"show_{v['name']}", "price": v["price"],
        "unlocked": v["price"] == 0, "vehicleBody": f"MenuBody_{v['name']}", "VehicleRims": f"MenuRims_{v['name']}",
        "speed": v["stats"][0], "acceleration": v["stats"][1], "handling": v["stats"][2], "braking": v["stats"][3],
    } for v in VEHICLES]
    tracks = [{
        "name": title, "trackLength": "", "sceneName": scene, "image": f"Menu/track_{scene}", "raceType": rtype,
        "aiDifficulty": diff, "laps": laps, "aiCount": ai, "price": price, "unlocked": i == 0,
    } for i, (scene, title, rtype, laps, ai, diff, price) in enumerate(TRACKS)]

    def upgrades(options, kind, texture):
        return [{"name": name, "ID": ident, "price": price, "priceText": f"{kind}Price{ident}", "unlocked": price == 0,
                 "visualUpgrade": [{"vehicle_name": v["name"], "texture": f"{texture}_{name.lower()}"}
                                   for v in VEHICLES]}
                for ident, name, price, _ in options]
    return {"type": "MenuManager", "menuVehicles": vehicles, "menuTracks": tracks,
            "bodyColors": upgrades(PAINTS, "color", "paint"), "rims": upgrades(RIMS, "rim", "rim"),
            "carSpawnPoint": "carSpawnPoint", "maxOpponents": 5, "rotateSpeed": 12,
            "emailAddress": EMAIL[0], "emailSubject": EMAIL[1], "emailBody": EMAIL[2],
            "mainPanel": "mainPanel", "vehicleSelectPanel": "vehicleSelectPanel", "trackSelectPanel": "trackSelectPanel",
            "customizePanel": "customizePanel", "vehicleStats": "vehicleStats",
            "dashboardViewPanel": "dashboardViewPanel", "settingsPanel": "settingsPanel", "promptPanel": "promptPanel",
            "loadingPanel": "loadingPanel", "colorsPanel": "colorsPanel", "rateUsUIPanel": "rateUsPanel",
            "exitUIPanel": "exitPanel",
            "playerCurrency": "playerCurrency", "menuState": "menuState", "vehicleName": "vehicleName",
            "trackName": "trackName", "raceType": "raceType", "lapCount": "lapCount", "aiCount": "aiCount",
            "aiDifficulty": "aiDifficulty", "bestTime": "bestTime", "trackLength": "trackLength",
            "promptTitle": "promptTitle", "promptText": "promptText", "itemPrice": "itemPrice",
            "trackPrice": "trackPrice", "cartTotal": "cartTotal", "trackLocked": "trackLocked",
            "selectVehicleButton": "selectVehicleButton", "buyVehicleButton": "buyVehicleButton",
            "customizeButton": "customizeButton", "trackSelectButton": "trackSelectButton", "raceButton": "raceButton", "buyTrackButton": "buyTrackButton",
            "apply": "applyCustom", "buy": "buyCustom", "accept": "accept", "cancel": "cancel",
            "nextArrow": "nextArrow", "prevArrow": "prevArrow",
            "speed": "speedBar", "accel": "accelBar", "handling": "handlingBar", "braking": "brakingBar",
            "trackImage": "trackImage", "locked": "locked", "cart": "cart", "loadingBar": "loadingBar",
            "trackImages": [f"Menu/track_{t[0]}" for t in TRACKS],
            "playerName": "playerName", "masterVolume": "masterVolume", "soundToggle": "soundToggle",
            "graphicLevel": "graphicLevel", "mobileTouchSteer": "touchSteer", "mobileTiltSteer": "tiltSteer",
            "mobileAutoAcceleration": "autoAccel"}


def menu_scene():
    ui_children = ([showcase_drag_area()] + top_bar() +
                   [main_panel(), stats_panel(), showcase_garage(garage_panel()), dashboard_panel(), track_panel()] +
                   customize_panels() + [
                       # Either side of the name: "< Rampster >", 10 units off the name's box.
                       button("PrevArrow", "<", (0.5, 0), (-290, 190), (90, 90), menu("PreviousArrow"),
                              ident="prevArrow", color=(0.1, 0.12, 0.18), font=56),
                       button("NextArrow", ">", (0.5, 0), (290, 190), (90, 90), menu("NextArrow"), ident="nextArrow",
                              color=(0.1, 0.12, 0.18), font=56),
                       showcase_settings(settings_panel()), mode_panel(), level_panel(), rate_panel(), prompt_panel(),
                       exit_panel(), loading_panel()])
    objects = showcase_showroom(showroom()) + showcase_cameras() + [
        # Before the menu manager: both start the menu's banners, and the manager's start, which hides the
        # bottom banner, must come last, since that banner would cover the menu's bottom row of buttons.
        # The top banner stays; the panel title sits below it.
        {"name": "MenuController", "id": "menuCtl", "components": [
            {"type": "menuController", "touchController": "rampTouch", "gyroController": "rampTilt",
             "steerController": "rampWheel", "autoDriveToggle": "autoDrive"}]},
        {"name": "MenuManager", "id": "menu", "components": [
            showcase_menu_manager(menu_manager()), {"type": "AudioSource", "playOnAwake": False, "spatialBlend": 0}]},
        # The share button and the garage's reward button; its sound toggle is the menu manager's in this scene.
        {"name": "ShareManager", "id": "share", "components": [
            {"type": "ShareManager", "emailAddress": EMAIL[0], "emailSubject": EMAIL[1], "emailBody": EMAIL[2]}]},
        # The settings' privacy policy button (the privacy question itself is asked on the splash).
        {"name": "Privacy", "id": "privacy", "components": [{"type": "GDPRScript"}]},
        # The exit dialog's native ad.
        {"name": "AdsShowing", "id": "adsShowing", "components": [{"type": "AdsShowing"}]},
        {"name": "MenuUI", "components": [{"type": "Canvas", "sortingOrder": 0},
                                          {"type": "MarketingIconScript", "marketingICONS": []}],
         "children": ui_children},
    ]
    return {"comment": "Generated by tools/gen_menu.py; edit the generator, not this file.", "objects": objects}


def ad_facade():
    """The ad facade object, kept across every scene load from the splash on: its settings, the consent
    controller, the payout of rewarded ads and the network handlers below it, laid out as in the ad layer's
    own scene (assets/scenes/AdsDemo.json), which is where they are tuned."""
    demo = json.load(open(os.path.join(ASSETS, "scenes", "AdsDemo.json")))
    facade = next(o for o in demo["objects"] if o["name"] == "AdManager")
    # The demo's currency label lives in the demo's own canvas; the menu refreshes itself.
    for c in facade["components"]:
        if c["type"] == "AdRewardPayout":
            c.pop("currencyText", None)
    # The small native ad shows in the menu's exit dialog: bottom left, under the rectangle banner's place
    # (top left) and beside the dialog (right half).
    native = next(ch for ch in facade["children"] if ch["name"] == "NativeAdCanvas")
    small = next(ch for ch in native["children"] if ch["name"] == "NativeAdvance_Small")
    small["components"][0] = rect((0, 0), (0, 0), (20, 20), (560, 300), pivot=(0, 0))
    return facade


def privacy_panel():
    """The privacy question of the first start, over the splash: accept or reject, once. Either answer
    goes on to the splash's loading bar; the policy button opens the privacy link of the ad settings."""
    gdpr = lambda m: [{"target": "splashUI", "component": "GDPRScript", "method": m}]  # noqa: E731
    return stretch("PrivacyPanel", (0, 0, 0, 0.45), ident="privacyPanel", children=[
        card("PrivacyCard", (0.5, 0.5), (0, -95), (860, 390), [
            label("PrivacyTitle", "YOUR PRIVACY", (0.5, 1), (0, -45), (800, 54), 38, color=ORANGE),
            label("PrivacyText", "Rampline is free because it shows ads. May our ad partners use data from this "
                  "device to pick ads that suit you? Whatever you answer, the whole game stays free; "
                  "if you reject, you still see ads, only not personalised ones.",
                  (0.5, 0.5), (0, 40), (780, 130), 24, bold=False),
            button("PrivacyAccept", "ACCEPT", (0.5, 0), (-200, 115), (340, 68), gdpr("AcceptGdprButton"),
                   color=GREEN, font=28),
            button("PrivacyReject", "REJECT", (0.5, 0), (200, 115), (340, 68), gdpr("RejectGdprButton"),
                   color=GREY, font=28),
            button("PrivacyPolicy", "Read our privacy policy", (0.5, 0), (0, 42), (360, 44), gdpr("PrivacyLink"),
                   color=(0.12, 0.15, 0.22, 0), font=20),
        ], color=(0.10, 0.12, 0.18, 0.96))])


def splash_scene():
    car = showroom_vehicle(VEHICLES[2], 0)
    car["position"] = [0, 0.03, 0]
    car["components"].append({"type": "RotateTanks", "speed": 18})
    objects = [
        ad_facade(),
        {"name": "Sun", "rotation": [40, -30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "Settings", "components": [{"type": "RenderSettings", "skyColor": [0.05, 0.07, 0.14],
                                             "horizonColor": [0.45, 0.25, 0.15], "groundColor": [0.03, 0.03, 0.05]}]},
        part("Floor", "cylinder", (0, -0.05, 0), (14, 0.1, 14), color=(0.12, 0.13, 0.16)),
        part("Ring", "cylinder", (0, -0.06, 0), (14.6, 0.1, 14.6), color=ORANGE),
        car,
        {"name": "Main Camera", "tag": "MainCamera", "position": [3.6, 1.7, -6.2], "rotation": [9, -30, 0],
         "components": [{"type": "Camera", "fieldOfView": 45, "farClipPlane": 200}, {"type": "AudioListener"}]},
        {"name": "SplashUI", "id": "splashUI", "components": [
            {"type": "Canvas"},
            # Skips the privacy question once it has been answered (in this run or an earlier one) and
            # starts the loading bar; until then the bar, and with it the menu, waits for the answer.
            {"type": "GDPRScript", "PrivacyPanel": "privacyPanel", "LoadingPanel": "splashLoading"}],
         "children": [
             label("Logo", "RAMPLINE", (0.5, 1), (0, -140), (900, 140), 120, color=ORANGE),
             label("Tagline", "RAMPS  -  RACES  -  GARAGE", (0.5, 1), (0, -230), (900, 50), 30, bold=False),
             {"name": "LoadingPanel", "id": "splashLoading", "active": False, "components": [
                 rect((0, 0), (1, 1)),
                 {"type": "Splash", "loadingBar": "splashBar", "Loadingpercent": "splashPercent"}],
              "children": [
                  image("BarBack", (0.5, 0), (0, 110), (760, 22), (0.18, 0.2, 0.26), radius=11, children=[
                      image("BarFill", (0.5, 0.5), (0, 0), (760, 22), ORANGE, ident="splashBar",
                            fill="Horizontal")]),
                  text("Percent", "0%", (0.5, 0), (0, 65), (200, 40), 28, "splashPercent")]},
             privacy_panel(),
         ]},
    ]
    return {"comment": "Generated by tools/gen_menu.py; edit the generator, not this file.", "objects": objects}


def free_mode_scene():
    scene, length = gen_tracks.build("freeMode", gen_tracks.rounded_rectangle(460, 300, 80), 0.0, laps=1,
                                     title="Free Drive")
    scene["comment"] = ("freeMode: the free-drive loop, generated by tools/gen_menu.py with the track builder "
                        "of tools/gen_tracks.py (route length %.1f m). Do not edit by hand." % length)
    # Free drive has no result screen, so its ad moment is its start: the second banner at once and an
    # interstitial two seconds in (nothing before the ads' release date).
    scene["objects"].append({"name": "FreeDriveAds", "components": [{"type": "ShowAd_Inter"}]})
    return scene


def outputs():
    out = {}
    for name, doc in (("Splash", splash_scene()), ("CarMenu", menu_scene()), ("freeMode", free_mode_scene())):
        out[f"scenes/{name}.json"] = (json.dumps(doc, indent=1) + "\n").encode()
    out.update(files())
    return out


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for rel, data in outputs().items():
        path = os.path.join(ASSETS, rel)
        if check:
            old = open(path, "rb").read() if os.path.exists(path) else b""
            if old != data:
                stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("not what tools/gen_menu.py writes: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
