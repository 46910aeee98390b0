"""The race presentation and the look of each track, for tools/gen_tracks.py.

dress_track() takes a track's objects as gen_tracks.build() made them and adds what the player sees and
hears around the race:

- the race's HUD and panels (RaceUI on a canvas), the cameras (chase/fixed/first-person player camera,
  starting-grid orbit, trackside cinematic positions, the minimap) with their CameraManager, the
  SoundManager with the playlist and the race sounds, the waypoint arrow, and the racer marker templates
  the race manager instantiates;
- a place: each track its own sky, sun and scenery (a low evening sun and long shadows on SunsetOval,
  canyon walls and rock on CanyonLoop, water with quays, cranes and containers on HarbourCircuit), and on
  every track kerbs in the bends, a start gantry over the line and distance boards before the line;
- trigger volumes (checkpoints, speed traps) lose their drawn boxes: they are never seen in a race.

Scenery has no colliders and stands clear of the road and barriers, so the race itself (and the JSON line
of a headless run) is the same as without it.
"""
import math

# Layers every camera but the minimap draws; the minimap draws the ground and the racer pointers.
WORLD_LAYERS = ["Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "IgnoreCollision", "Ground"]
MINIMAP_LAYERS = ["Minimap"]
STANDINGS_ROWS = 12
RESULT_ROWS = 12

LOOKS = {
    "SunsetOval": {
        "render": {"skyColor": [0.20, 0.16, 0.38], "horizonColor": [1.0, 0.55, 0.28], "groundColor": [0.42, 0.30, 0.24],
                   "ambientSkyColor": [0.55, 0.42, 0.45], "ambientGroundColor": [0.30, 0.20, 0.16],
                   "ambientIntensity": 0.9, "fog": True, "fogColor": [0.92, 0.56, 0.36], "fogStart": 180,
                   "fogEnd": 1100, "sunDisc": True},
        # A low evening sun in the west: long shadows across the road.
        "sun": {"rotation": [9, 250, 0], "color": [1.0, 0.68, 0.42], "intensity": 1.25},
        "ground": [0.36, 0.42, 0.22],
    },
    "CanyonLoop": {
        "render": {"skyColor": [0.30, 0.52, 0.85], "horizonColor": [0.93, 0.80, 0.62], "groundColor": [0.62, 0.40, 0.26],
                   "ambientSkyColor": [0.62, 0.60, 0.62], "ambientGroundColor": [0.45, 0.28, 0.18],
                   "ambientIntensity": 1.0, "fog": True, "fogColor": [0.90, 0.74, 0.56], "fogStart": 220,
                   "fogEnd": 1300, "sunDisc": True},
        "sun": {"rotation": [48, 140, 0], "color": [1.0, 0.93, 0.82], "intensity": 1.2},
        "ground": [0.70, 0.47, 0.30],
    },
    "HarbourCircuit": {
        "render": {"skyColor": [0.36, 0.48, 0.64], "horizonColor": [0.78, 0.82, 0.86], "groundColor": [0.40, 0.45, 0.50],
                   "ambientSkyColor": [0.58, 0.64, 0.72], "ambientGroundColor": [0.28, 0.30, 0.33],
                   "ambientIntensity": 1.0, "fog": True, "fogColor": [0.70, 0.76, 0.82], "fogStart": 160,
                   "fogEnd": 1000, "sunDisc": True},
        "sun": {"rotation": [34, 20, 0], "color": [0.98, 0.96, 0.92], "intensity": 1.05},
        "ground": [0.46, 0.47, 0.48],
    },
}


def r3(v):
    return [round(float(x), 3) for x in v]


def rt(anchor_min, anchor_max, pos, size, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}


def label(name, oid, anchor, pos, size, text="", font=24, align="MiddleLeft", color=(1, 1, 1), bold=False,
          pivot=None, shadow=True):
    comp = {"type": "Text", "text": text, "fontSize": font, "alignment": align, "color": list(color),
            "horizontalOverflow": True}
    if bold:
        comp["fontStyle"] = "Bold"
    if shadow:
        comp["shadowColor"] = [0, 0, 0, 0.75]
    obj = {"name": name, "components": [rt(anchor, anchor, pos, size, pivot or anchor), comp]}
    if oid:
        obj["id"] = oid
    return obj


def panel(name, oid, anchor_min, anchor_max, pos, size, color, children, radius=0, active=True, pivot=(0.5, 0.5)):
    img = {"type": "Image", "color": list(color), "raycastTarget": False}
    if radius:
        img["cornerRadius"] = radius
    obj = {"name": name, "components": [rt(anchor_min, anchor_max, pos, size, pivot), img], "children": children}
    if oid:
        obj["id"] = oid
    if not active:
        obj["active"] = False
    return obj


def button(name, text, pos, size, calls, color=(0.12, 0.45, 0.85, 0.95), anchor=(0.5, 0.5), key=None):
    comps = [rt(anchor, anchor, pos, size), {"type": "Image", "color": list(color), "cornerRadius": 10},
             {"type": "Button", "onClick": calls}]
    if key:
        comps.append({"type": "KeyShortcut", "key": key, "button": name.lower() + "Btn"})
    return {"name": name, "id": name.lower() + "Btn", "components": comps,
            "children": [label("Label", None, (0.5, 0.5), (0, 0), size, text, 26, "MiddleCenter", bold=True)]}


def call(method, arg=None, target="raceUI"):
    c = {"target": target, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


# ---------------------------------------------------------------- the HUD and panels

def standings_rows():
    rows, refs = [], []
    for k in range(STANDINGS_ROWS):
        y = -6 - 27 * k
        row = panel("Row%02d" % (k + 1), "stdRow%d" % k, (0, 1), (0, 1), (0, y), (250, 25), (0, 0, 0, 0.38),
                    [label("Position", "stdPos%d" % k, (0, 0.5), (8, 0), (30, 24), "", 18, "MiddleLeft", bold=True),
                     label("Name", "stdName%d" % k, (0, 0.5), (40, 0), (200, 24), "", 18, "MiddleLeft")],
                    radius=4, pivot=(0, 1))
        rows.append(row)
        refs.append({"position": "stdPos%d" % k, "name": "stdName%d" % k})
    return rows, refs


def race_hud():
    rows, standings = standings_rows()
    info = panel("RaceInfoBox", "hudInfoBox", (0, 1), (0, 1), (16, -16), (270, 184), (0, 0, 0, 0.45), [
        label("Rank", "hudRank", (0, 1), (14, -10), (240, 44), "", 38, "UpperLeft", bold=True, pivot=(0, 1)),
        label("Lap", "hudLap", (0, 1), (14, -56), (240, 30), "", 26, "UpperLeft", bold=True, pivot=(0, 1)),
        label("CurrentLapTime", "hudCurrent", (0, 1), (14, -88), (240, 22), "", 19, "UpperLeft", pivot=(0, 1)),
        label("PreviousLapTime", "hudPrev", (0, 1), (14, -110), (240, 22), "", 19, "UpperLeft", pivot=(0, 1)),
        label("BestLapTime", "hudBest", (0, 1), (14, -132), (240, 22), "", 19, "UpperLeft", (1, 0.9, 0.4), pivot=(0, 1)),
        label("TotalTime", "hudTotal", (0, 1), (14, -154), (240, 22), "", 19, "UpperLeft", pivot=(0, 1)),
    ], radius=8, pivot=(0, 1))
    ladder = {"name": "Standings", "components": [rt((0, 1), (0, 1), (16, -214), (250, 330), (0, 1))], "children": rows}
    speedo = panel("Speedometer", "hudSpeedo", (1, 0), (1, 0), (-20, 20), (250, 150), (0, 0, 0, 0.45), [
        label("Speed", "hudSpeed", (1, 1), (-80, -8), (170, 80), "0", 72, "UpperRight", bold=True, pivot=(1, 1)),
        label("Unit", "hudUnit", (1, 1), (-16, -50), (60, 30), "KPH", 22, "UpperRight", (0.85, 0.85, 0.85), pivot=(1, 1)),
        label("GearCaption", None, (0, 0), (14, 44), (60, 24), "GEAR", 16, "MiddleLeft", (0.8, 0.8, 0.8), pivot=(0, 0)),
        label("Gear", "hudGear", (0, 0), (70, 36), (50, 40), "N", 34, "MiddleLeft", bold=True, pivot=(0, 0)),
        label("NitroCaption", None, (0, 0), (14, 12), (60, 20), "NITRO", 14, "MiddleLeft", (0.8, 0.8, 0.8), pivot=(0, 0)),
        panel("NitroBack", None, (0, 0), (0, 0), (74, 14), (160, 14), (1, 1, 1, 0.18), [
            {"name": "NitroBar", "id": "hudNitro",
             "components": [rt((0, 0), (1, 1), (0, 0), (0, 0)),
                            {"type": "Image", "color": [0.25, 0.75, 1.0, 1], "imageType": "Filled",
                             "fillMethod": "Horizontal", "raycastTarget": False}]}], radius=4, pivot=(0, 0)),
    ], radius=10, pivot=(1, 0))
    centre = [
        # 3, 2, 1 and "GO!" large in the upper middle, over the start lights and clear of the player's car.
        label("Countdown", "hudCountdown", (0.5, 0.5), (0, 120), (700, 260), "", 220, "MiddleCenter", (1, 0.85, 0.2), True),
        label("RaceInfo", "hudInfo", (0.5, 0.5), (0, 150), (900, 50), "", 36, "MiddleCenter", bold=True),
        label("WrongWay", "hudWrongway", (0.5, 0.5), (0, -70), (600, 60), "", 48, "MiddleCenter", (1, 0.25, 0.2), True),
        {"name": "WrongWayIcon", "id": "hudWrongwayImg",
         "components": [rt((0.5, 0.5), (0.5, 0.5), (0, -10), (70, 70)),
                        {"type": "Image", "enabled": False, "color": [1, 0.2, 0.15, 0.85], "cornerRadius": 35,
                         "raycastTarget": False}]},
        label("FinishedText", "hudFinished", (0.5, 0.5), (0, 40), (900, 100), "", 72, "MiddleCenter", (1, 0.85, 0.2), True),
    ]
    buttons = [
        # Escape and the controller's start button are the race UI's own (they toggle, from the pause panel too).
        # The row ends 8 units above the minimap's top (a tenth of the screen's height, 72 units on a canvas
        # that follows the height), whatever the screen's shape.
        button("Pause", "II", (-50, -38), (64, 52), [call("PauseResume")], anchor=(1, 1)),
        button("View", "VIEW", (-140, -38), (96, 52), [call("SwitchCamera")], anchor=(1, 1)),
    ]
    # The touch controls of the player's car come with the drivers; they go into this panel, under
    # "TouchControlsRoot", so they show and hide with the HUD.
    touch = {"name": "TouchControlsRoot", "id": "touchRoot", "components": [rt((0, 0), (1, 1), (0, 0), (0, 0))]}
    hud = {"name": "RacePanel", "id": "racePanel", "components": [rt((0, 0), (1, 1), (0, 0), (0, 0))],
           "children": [info, ladder, speedo] + centre + buttons + [touch]}
    # The minimap's frame, around the minimap camera's viewport (top right, see cameras()).
    mm = {"name": "MinimapFrame", "id": "minimapPanel",
          "components": [rt((0.79, 0.58), (0.985, 0.9), (0, 0), (0, 0))],
          "children": [
              panel("Top", None, (0, 1), (1, 1), (0, 0), (0, 3), (1, 1, 1, 0.9), [], pivot=(0.5, 1)),
              panel("Bottom", None, (0, 0), (1, 0), (0, 0), (0, 3), (1, 1, 1, 0.9), [], pivot=(0.5, 0)),
              panel("Left", None, (0, 0), (0, 1), (0, 0), (3, 0), (1, 1, 1, 0.9), [], pivot=(0, 0.5)),
              panel("Right", None, (1, 0), (1, 1), (0, 0), (3, 0), (1, 1, 1, 0.9), [], pivot=(1, 0.5)),
              label("Caption", None, (0, 0), (6, 4), (120, 20), "MAP", 16, "MiddleLeft", (1, 1, 1), True, pivot=(0, 0))]}
    return hud, mm, standings


def results_rows():
    rows, refs = [], []
    header = panel("Header", None, (0.5, 1), (0.5, 1), (0, -100), (900, 30), (0, 0, 0, 0), [
        label("Position", None, (0, 0.5), (10, 0), (40, 28), "#", 18, "MiddleLeft", (0.8, 0.8, 0.8), True),
        label("Name", None, (0, 0.5), (60, 0), (300, 28), "RACER", 18, "MiddleLeft", (0.8, 0.8, 0.8), True),
        label("Vehicle", None, (0, 0.5), (360, 0), (200, 28), "CAR", 18, "MiddleLeft", (0.8, 0.8, 0.8), True),
        label("Best", None, (0, 0.5), (560, 0), (160, 28), "BEST LAP", 18, "MiddleLeft", (0.8, 0.8, 0.8), True),
        label("Total", None, (0, 0.5), (730, 0), (160, 28), "TIME", 18, "MiddleLeft", (0.8, 0.8, 0.8), True),
    ])
    rows.append(header)
    for k in range(RESULT_ROWS):
        y = -134 - 30 * k
        tint = (1, 1, 1, 0.07) if k % 2 == 0 else (1, 1, 1, 0.02)
        rows.append(panel("Result%02d" % (k + 1), None, (0.5, 1), (0.5, 1), (0, y), (900, 28), tint, [
            label("Position", "resPos%d" % k, (0, 0.5), (10, 0), (40, 26), "", 20, "MiddleLeft", bold=True),
            label("Name", "resName%d" % k, (0, 0.5), (60, 0), (300, 26), "", 20, "MiddleLeft"),
            label("Vehicle", "resCar%d" % k, (0, 0.5), (360, 0), (200, 26), "", 18, "MiddleLeft", (0.85, 0.85, 0.85)),
            label("Best", "resBest%d" % k, (0, 0.5), (560, 0), (160, 26), "", 20, "MiddleLeft"),
            label("Total", "resTotal%d" % k, (0, 0.5), (730, 0), (160, 26), "", 20, "MiddleLeft"),
        ]))
        refs.append({"position": "resPos%d" % k, "name": "resName%d" % k, "vehicleName": "resCar%d" % k,
                     "bestLapTime": "resBest%d" % k, "totalTime": "resTotal%d" % k})
    return rows, refs


def grid_rows():
    rows, refs = [], []
    for k in range(12):
        col, line = k % 2, k // 2
        x = -230 + 460 * col
        y = -112 - 44 * line - (22 if col else 0)
        rows.append(panel("Slot%02d" % (k + 1), None, (0.5, 1), (0.5, 1), (x, y), (420, 38), (0, 0, 0, 0.4), [
            label("Position", "gridPos%d" % k, (0, 0.5), (10, 0), (40, 36), "", 22, "MiddleLeft", (1, 0.85, 0.2), True),
            label("Name", "gridName%d" % k, (0, 0.5), (56, 0), (220, 36), "", 22, "MiddleLeft"),
            label("Vehicle", "gridCar%d" % k, (0, 0.5), (270, 0), (150, 36), "", 18, "MiddleLeft", (0.8, 0.8, 0.8)),
        ], radius=6))
        refs.append({"position": "gridPos%d" % k, "name": "gridName%d" % k, "vehicleName": "gridCar%d" % k})
    return rows, refs


def result_continue():
    """The continue step under the results: it shows the race's interstitial and the rectangle banner, then
    the combined result panel with the ways on (panelremoval, on the button itself)."""
    b = button("Continue", "CONTINUE", (0, 72), (300, 64), [call("ContinueBtn", target="continueBtn")],
               anchor=(0.5, 0), color=(0.15, 0.6, 0.25, 0.95))
    b["components"].append({"type": "panelremoval", "LevelFailCompletePanel": "resultButtons"})
    return b


def result_buttons():
    """The combined result panel, drawn over the continue button once it is pressed: the passed or failed
    badge (failcompletepanel reads the race's mission flag when the panel shows), restart, menu and next."""
    badge = {"name": "ResultBadge", "components": [
        rt((0.5, 0.5), (0.5, 0.5), (-500, 0), (72, 72)),
        {"type": "Image", "sprite": "Ramp/result_failed", "color": [1, 0.85, 0.2, 1], "raycastTarget": False},
        {"type": "failcompletepanel", "completeimage": "Ramp/result_passed", "failimage": "Ramp/result_failed"}]}
    return panel("ResultButtons", "resultButtons", (0.5, 0), (0.5, 0), (0, 72), (1100, 100),
                 (0.02, 0.03, 0.06, 0.96), [
        badge,
        button("Again", "RESTART", (-300, 0), (260, 60), [call("Restart")]),
        button("Menu", "EXIT", (0, 0), (260, 60), [call("Exit")], color=(0.55, 0.15, 0.15, 0.95)),
        button("Next", "NEXT", (300, 0), (260, 60), [call("Next")], color=(0.15, 0.6, 0.25, 0.95)),
    ], radius=12, active=False)


def race_panels():
    dim = (0.02, 0.03, 0.06, 0.82)
    full = ((0, 0), (1, 1), (0, 0), (0, 0))
    grid_children, grid_refs = grid_rows()
    grid = panel("StartingGridPanel", "gridPanel", *full, (0.02, 0.03, 0.06, 0.55), [
        label("Title", None, (0.5, 1), (0, -40), (800, 60), "STARTING GRID", 44, "MiddleCenter", bold=True),
    ] + grid_children + [
        button("Start", "START", (0, 70), (260, 70), [call("StartCountDown", 1)], anchor=(0.5, 0), key="Return"),
    ], active=False)
    pause = panel("PausePanel", "pausePanel", *full, dim, [
        label("Title", None, (0.5, 0.5), (0, 150), (600, 80), "PAUSED", 64, "MiddleCenter", bold=True),
        button("Resume", "RESUME", (0, 40), (300, 64), [call("PauseResume")]),
        button("Restart", "RESTART", (0, -40), (300, 64), [call("Restart")]),
        button("Exit", "EXIT", (0, -120), (300, 64), [call("Exit")], color=(0.55, 0.15, 0.15, 0.95)),
    ], active=False)
    fail = panel("FailRacePanel", "failPanel", *full, dim, [
        label("Title", "failTitle", (0.5, 0.5), (0, 140), (900, 90), "", 70, "MiddleCenter", (1, 0.3, 0.25), True),
        label("Reason", "failReason", (0.5, 0.5), (0, 70), (900, 40), "", 28, "MiddleCenter"),
        button("Retry", "RESTART", (-170, -60), (300, 64), [call("Restart")]),
        button("Leave", "EXIT", (170, -60), (300, 64), [call("Exit")], color=(0.55, 0.15, 0.15, 0.95)),
    ], active=False)
    res_children, res_refs = results_rows()
    results = {"name": "RaceResultsPanel", "id": "resultsPanel", "components": [rt((0, 0), (1, 1), (0, 0), (0, 0))],
               "children": res_children}
    drift = {"name": "DriftResultsPanel", "id": "driftResultsPanel", "active": False,
             "components": [rt((0, 0), (1, 1), (0, 0), (0, 0))],
             "children": [
                 label("TotalPoints", "drTotal", (0.5, 1), (0, -110), (800, 50), "", 40, "MiddleCenter", bold=True),
                 label("RaceTime", "drTime", (0.5, 1), (0, -160), (800, 34), "", 26, "MiddleCenter"),
                 label("BestDrift", "drBest", (0.5, 1), (0, -200), (800, 34), "", 26, "MiddleCenter"),
                 label("LongestDrift", "drLongest", (0.5, 1), (0, -240), (800, 34), "", 26, "MiddleCenter"),
                 panel("Gold", "medalGold", (0.5, 1), (0.5, 1), (0, -330), (90, 90), (1.0, 0.8, 0.2, 1), [], radius=45, active=False),
                 panel("Silver", "medalSilver", (0.5, 1), (0.5, 1), (0, -330), (90, 90), (0.8, 0.82, 0.86, 1), [], radius=45, active=False),
                 panel("Bronze", "medalBronze", (0.5, 1), (0.5, 1), (0, -330), (90, 90), (0.8, 0.5, 0.25, 1), [], radius=45, active=False),
             ]}
    complete = panel("RaceCompletePanel", "completePanel", *full, dim, [
        label("Title", None, (0.5, 1), (0, -34), (800, 60), "RACE RESULTS", 44, "MiddleCenter", (1, 0.85, 0.2), True),
        results, drift,
        label("RewardCurrency", "rewardCurrency", (0.5, 0), (0, 196), (900, 34), "", 28, "MiddleCenter", (0.5, 1, 0.5), True),
        label("RewardVehicle", "rewardVehicle", (0.5, 0), (0, 164), (900, 30), "", 24, "MiddleCenter"),
        label("RewardTrack", "rewardTrack", (0.5, 0), (0, 134), (900, 30), "", 24, "MiddleCenter"),
        button("WatchReplay", "REPLAY", (-160, -40), (260, 56), [call("ViewReplay")], anchor=(1, 1)),
        button("SaveReplay", "SAVE REPLAY", (-160, -104), (260, 56), [call("SaveReplay")], anchor=(1, 1)),
        result_continue(),
        result_buttons(),
    ], active=False)
    replay = panel("ReplayPanel", "replayPanel", (0, 0), (1, 0), (0, 30), (-200, 16), (1, 1, 1, 0.2), [
        {"name": "Progress", "id": "replayProgress",
         "components": [rt((0, 0), (1, 1), (0, 0), (0, 0)),
                        {"type": "Image", "color": [1, 0.85, 0.2, 1], "imageType": "Filled", "fillMethod": "Horizontal",
                         "fillAmount": 0, "raycastTarget": False}]},
        # The replay's controls, in a row above the bar: pause, fast forward (each pressed twice is back to
        # normal), the view and the way back to the results.
        button("ReplayPause", "PAUSE", (-290, 74), (130, 56), [call("PauseReplay")], anchor=(0.5, 1)),
        button("ReplayFast", "x2", (-145, 74), (130, 56), [call("ReplaySpeed", 2)], anchor=(0.5, 1)),
        button("ReplayFaster", "x4", (0, 74), (130, 56), [call("ReplaySpeed", 4)], anchor=(0.5, 1)),
        button("ReplayView", "VIEW", (145, 74), (130, 56), [call("SwicthBetweenReplayCameras", target="cameraManager")],
               anchor=(0.5, 1)),
        button("ReplayExit", "EXIT", (290, 74), (130, 56), [call("ExitReplay")], anchor=(0.5, 1),
               color=(0.55, 0.15, 0.15, 0.95)),
    ], active=False, pivot=(0.5, 0))
    drift_hud = {"name": "DriftPanel", "id": "driftPanel", "active": False,
                 "components": [rt((0.5, 1), (0.5, 1), (0, -20), (600, 140), (0.5, 1))],
                 "children": [
                     label("Total", "dTotal", (0.5, 1), (0, 0), (600, 44), "", 36, "MiddleCenter", bold=True, pivot=(0.5, 1)),
                     label("Current", "dCurrent", (0.5, 1), (0, -46), (600, 34), "", 28, "MiddleCenter", (1, 0.85, 0.2), pivot=(0.5, 1)),
                     label("Multiplier", "dMult", (0.5, 1), (0, -80), (600, 30), "", 24, "MiddleCenter", pivot=(0.5, 1)),
                     label("Status", "dStatus", (0.5, 1), (0, -110), (600, 30), "", 24, "MiddleCenter", pivot=(0.5, 1)),
                     label("Gold", "dGold", (0, 1), (-120, 0), (100, 24), "", 16, "MiddleLeft", (1, 0.8, 0.2), pivot=(0, 1)),
                     label("Silver", "dSilver", (0, 1), (-120, -24), (100, 24), "", 16, "MiddleLeft", (0.8, 0.82, 0.86), pivot=(0, 1)),
                     label("Bronze", "dBronze", (0, 1), (-120, -48), (100, 24), "", 16, "MiddleLeft", (0.8, 0.5, 0.25), pivot=(0, 1)),
                 ]}
    fade = {"name": "ScreenFade", "id": "screenFade",
            "components": [rt((0, 0), (1, 1), (0, 0), (0, 0)), {"type": "Image", "color": [0, 0, 0, 0], "raycastTarget": False}]}
    return grid, grid_refs, pause, fail, complete, res_refs, replay, drift_hud, fade


def race_ui():
    hud, minimap_frame, standings = race_hud()
    grid, grid_refs, pause, fail, complete, res_refs, replay, drift_hud, fade = race_panels()
    ui = {"type": "RaceUI",
          "startingGridPanel": "gridPanel", "startingGrid": grid_refs,
          "racePanel": "racePanel", "pausePanel": "pausePanel",
          "racingUI": {"rank": "hudRank", "lap": "hudLap", "currentLapTime": "hudCurrent",
                       "previousLapTime": "hudPrev", "bestLapTime": "hudBest", "totalTime": "hudTotal",
                       "countdown": "hudCountdown", "raceInfo": "hudInfo", "finishedText": "hudFinished",
                       "inRaceStandings": standings, "wrongwayText": "hudWrongway", "wrongwayImage": "hudWrongwayImg"},
          "driftUI": {"driftPanel": "driftPanel", "totalDriftPoints": "dTotal", "currentDriftPoints": "dCurrent",
                      "driftMultiplier": "dMult", "driftStatus": "dStatus", "goldPoints": "dGold",
                      "silverPoints": "dSilver", "bronzePoints": "dBronze"},
          "vehicleUI": {"currentSpeed": "hudSpeed", "currentGear": "hudGear", "speedUnit": "hudUnit", "nitroBar": "hudNitro"},
          "failRacePanel": "failPanel", "failTitle": "failTitle", "failReason": "failReason",
          "raceCompletePanel": "completePanel", "raceResultsPanel": "resultsPanel",
          "driftResultsPanel": "driftResultsPanel", "raceResults": res_refs,
          "driftResults": {"totalPoints": "drTotal", "driftRaceTime": "drTime", "bestDrift": "drBest",
                           "longestDrift": "drLongest", "gold": "medalGold", "silver": "medalSilver",
                           "bronze": "medalBronze"},
          "rewardTexts": {"rewardCurrency": "rewardCurrency", "rewardVehicle": "rewardVehicle",
                          "rewardTrack": "rewardTrack"},
          "replayPanel": "replayPanel", "progressBar": "replayProgress", "screenFade": "screenFade",
          "minimapPanel": "minimapPanel", "canvasRoot": "raceCanvas", "menuScene": "CarMenu",
          # Name tags are left out where they would fall on these.
          "keepOut": ["hudInfoBox", "hudSpeedo", "minimapPanel", "pauseBtn", "viewBtn"]
                     + ["stdRow%d" % k for k in range(STANDINGS_ROWS)]}
    # The manager and its canvas are two objects, so that a headless race can switch the whole canvas off.
    # The canvas follows the screen's height: on 4:3 and on a phone's 19.5:9 the HUD keeps its size against
    # the minimap, whose viewport is a share of the screen, and only the free middle grows or shrinks.
    canvas = {"name": "RaceCanvas", "id": "raceCanvas",
              "components": [{"type": "Canvas", "sortingOrder": 10, "matchWidthOrHeight": 1}],
              "children": [hud, minimap_frame, drift_hud, grid, pause, fail, complete, replay, fade]}
    return [{"name": "RaceUI", "id": "raceUI", "components": [ui]}, canvas]


# ---------------------------------------------------------------- cameras, sound, markers

def cameras(route, line, L):
    objs = []
    p, f, r = route.frame(line - 40)
    objs.append({"name": "PlayerCamera", "id": "playerCam", "tag": "MainCamera",
                 "position": r3((p[0] - f[0] * 8, 4, p[2] - f[2] * 8)), "rotation": [12, round(route.yaw(line - 40), 3), 0],
                 "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 3000, "cullingMask": WORLD_LAYERS},
                                {"type": "PlayerCamera", "distance": 6.5, "height": 2.2, "lookAtHeight": 0.9}],
                 "children": [{"name": "WaypointArrow", "position": [0, 1.05, 3.2], "scale": [0.35, 0.06, 0.6], "active": False,
                               "children": [{"name": "Shaft", "position": [0, 0, -0.15], "scale": [0.35, 1, 0.7],
                                             "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0.85, 0.15],
                                                             "shader": "Unlit/Color", "castShadows": False}]},
                                            {"name": "Head", "position": [0, 0, 0.3], "rotation": [0, 45, 0], "scale": [0.6, 1, 0.6],
                                             "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0.85, 0.15],
                                                             "shader": "Unlit/Color", "castShadows": False}]}]}]})
    # The grid camera circles the player's car while the starting grid is shown.
    objs.append({"name": "StartingGridCamera", "id": "gridCam", "position": r3((p[0], 8, p[2])),
                 "components": [{"type": "Camera", "fieldOfView": 55, "farClipPlane": 3000, "cullingMask": WORLD_LAYERS,
                                 "enabled": False},
                                {"type": "OrbitAroundCamera", "distance": 11, "height": 3.5, "rotateSpeed": 12}]})
    # Trackside positions for the replay camera, alternating sides every 110 m.
    spots = []
    n = max(6, int(L / 110))
    for k in range(n):
        d = L * k / n
        q, _, rr = route.frame(d)
        side = 1 if k % 2 == 0 else -1
        off = 22
        spots.append({"name": "Spot%02d" % k, "position": r3((q[0] + side * off * rr[0], 6.5, q[2] + side * off * rr[2]))})
    objs.append({"name": "CinematicPositions", "id": "cinePositions", "children": spots})
    objs.append({"name": "CinematicCamera", "id": "cineCam", "position": spots[0]["position"],
                 "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 3000, "cullingMask": WORLD_LAYERS,
                                 "enabled": False},
                                {"type": "CinematicCamera", "CameraPositionsParent": "cinePositions"}]})
    # The minimap: straight down over the player's car, heading up, in the top right corner.
    objs.append({"name": "MinimapCamera", "id": "minimapCam", "position": r3((p[0], 100, p[2])), "rotation": [89.9, 0, 0],
                 "components": [{"type": "Camera", "orthographic": True, "orthographicSize": 95, "depth": 5,
                                 "nearClipPlane": 1, "farClipPlane": 200, "clearFlags": "SolidColor",
                                 "backgroundColor": [0.16, 0.30, 0.16, 1], "cullingMask": MINIMAP_LAYERS,
                                 "rect": {"x": 0.79, "y": 0.58, "width": 0.195, "height": 0.32}, "enabled": False},
                                {"type": "MinimapFollowTarget", "height": 100, "followPosition": True, "followRotation": True}]})
    objs.append({"name": "CameraManager", "id": "cameraManager", "components": [
        {"type": "CameraManager", "startingGridCamera": "gridCam", "playerCamera": "playerCam",
         "cinematicCamera": "cineCam", "minimapCamera": "minimapCam"}]})
    objs.append({"name": "WaypointGuide", "components": [{"type": "WaypointArrow", "rotateSpeed": 4}]})
    return objs


def sound():
    return {"name": "SoundManager", "components": [
        {"type": "AudioSource", "playOnAwake": False, "spatialBlend": 0, "volume": 0.9},
        {"type": "SoundManager", "musicStart": "BeforeCountdown", "playMode": "Random", "musicVolume": 0.3,
         "backgroundMusic": ["music/track1", "music/track2", "music/track3"],
         "defaultSounds": {"countdownSound": "countdown", "startRaceSound": "start",
                           "checkpointSound": "checkpoint", "speedTrapSound": "speedtrap"},
         "additionalGameSounds": [{"soundName": "crash", "sound": "crash"}, {"soundName": "click", "sound": "button"}]}]}


def pointer_template(color, name):
    """A flat arrow seen from above by the minimap. The race manager scales the root to about 150 x 0.1 x
    150; the children bring that back to a 9 m marker."""
    s = 1.0 / 150
    return {"name": name, "layer": "Minimap",
            "components": [{"type": "RacerPointer", "height": 25}],
            "children": [
                {"name": "Body", "layer": "Minimap", "position": [0, 0, -1.5 * s], "scale": r3((6 * s, 10, 8 * s)),
                 "components": [{"type": "MeshRenderer", "mesh": "box", "color": color, "shader": "Unlit/Color",
                                 "castShadows": False, "receiveShadows": False}]},
                {"name": "Nose", "layer": "Minimap", "position": [0, 0, 3.0 * s], "rotation": [0, 45, 0],
                 "scale": r3((5.5 * s, 10, 5.5 * s)),
                 "components": [{"type": "MeshRenderer", "mesh": "box", "color": color, "shader": "Unlit/Color",
                                 "castShadows": False, "receiveShadows": False}]}]}


def name_template():
    def line(name, oid, y, size, color, bold=False):
        comp = {"type": "TextMesh", "text": "", "characterSize": size, "fontSize": 10, "color": color,
                "anchor": "MiddleCenter", "alignment": "Center"}
        if bold:
            comp["fontStyle"] = "Bold"
        return {"name": name, "id": oid, "position": [0, y, 0], "active": False, "components": [comp]}
    return {"name": "RacerName",
            "components": [{"type": "RacerName", "displayMode": "OnlyRankAhead", "visibleDistance": 45,
                            "positionOffset": [0, 1.9, 0], "racerPosition": "pos", "racerName": "name",
                            "racerDistance": "dist"}],
            "children": [line("Position", "pos", 0.75, 0.5, [1, 0.85, 0.2], True),
                         line("Name", "name", 0.3, 0.4, [1, 1, 1], True),
                         line("Distance", "dist", -0.1, 0.3, [0.85, 0.85, 0.85])]}


def marker_templates():
    """The templates the race manager instantiates for each racer (path under assets/templates/)."""
    return {"Race/PlayerPointer": pointer_template([0.2, 1.0, 0.3], "PlayerPointer"),
            "Race/OpponentPointer": pointer_template([1.0, 0.3, 0.2], "OpponentPointer"),
            "Race/RacerName": name_template()}


# ---------------------------------------------------------------- a place

class Clearance:
    """Route samples, to keep scenery off the road wherever the loop passes."""

    def __init__(self, route, L, step=4.0):
        self.pts = []
        d = 0.0
        while d < L:
            p = route.position(d)
            self.pts.append((p[0], p[2]))
            d += step

    def distance(self, x, z):
        return min(math.hypot(x - a, z - b) for a, b in self.pts)


class Lcg:
    """A small fixed random sequence, so the scenery is the same on every run of the generator."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (1664525 * self.s + 1013904223) & 0xFFFFFFFF
        return self.s / 4294967296.0

    def range(self, a, b):
        return a + (b - a) * self.next()


def mesh(name, pos, scale, color, mesh_name="box", rot=(0, 0, 0), shadows=True, shader=None, extra=None):
    comp = {"type": "MeshRenderer", "mesh": mesh_name, "color": list(color), "castShadows": shadows}
    if shader:
        comp["shader"] = shader
    if extra:
        comp.update(extra)
    return {"name": name, "position": r3(pos), "rotation": r3(rot), "scale": r3(scale), "components": [comp]}


def kerbs(route, L):
    """Red and white kerbs on both edges wherever the road bends: one ribbon per bend and side."""
    out = []
    step = 2.0
    d = 0.0
    runs, run = [], []
    while d < L:
        if route.bend(d, 30.0) > 12:
            run.append(d)
        elif run:
            runs.append(run)
            run = []
        d += step
    if run:
        runs.append(run)
    for k, run in enumerate(runs):
        if len(run) < 3:
            continue
        for side in (-1, 1):
            pts = []
            for dd in run:
                p, f, r = route.frame(dd)
                off = 7.0 + 0.6
                pts.append(r3((p[0] + side * off * r[0], p[1] - 0.5 + 0.03, p[2] + side * off * r[2])))
            out.append({"name": "Kerb%02d%s" % (k, "L" if side < 0 else "R"), "layer": "Ground",
                        "components": [{"type": "RibbonMesh", "points": pts, "width": 1.2, "uvPerUnit": 0.25,
                                        "heightOffset": 0.06},
                                       {"type": "MeshRenderer", "color": [1, 1, 1], "texture": "stripes",
                                        "castShadows": False}]})
    return {"name": "Kerbs", "children": out}


def gantry(route, line, title):
    p, f, r = route.frame(line)
    yaw = route.yaw(line)
    half = 10.5
    parts = []
    for side in (-1, 1):
        parts.append(mesh("Pillar%s" % ("L" if side < 0 else "R"), (side * half, 4.0, 0), (0.8, 8.0, 0.8), [0.2, 0.2, 0.22]))
    parts.append(mesh("Beam", (0, 8.2, 0), (2 * half + 0.8, 1.6, 0.8), [0.12, 0.12, 0.14]))
    parts.append(mesh("Banner", (0, 8.2, -0.45), (2 * half - 2, 1.2, 0.05), [0.9, 0.15, 0.1], shadows=False,
                      shader="Unlit/Color"))
    parts.append({"name": "Title", "position": [0, 8.2, -0.5],
                  "components": [{"type": "TextMesh", "text": title.upper(), "characterSize": 1.0, "fontSize": 10,
                                  "color": [1, 1, 1], "fontStyle": "Bold", "anchor": "MiddleCenter", "alignment": "Center"}]})
    # Start lights on the beam, one for each second of the countdown: StartLights turns them red one by one
    # and all green at "GO!"; they are dark until then.
    lights = []
    for k in range(3):
        parts.append(mesh("Light%d" % k, (-2 + 2 * k, 7.0, -0.45), (0.8, 0.8, 0.1), [0.12, 0.12, 0.13], "sphere",
                          shadows=False))
        lights.append("startGantry/Light%d" % k)
    return {"name": "StartGantry", "id": "startGantry", "position": r3((p[0], 0, p[2])),
            "rotation": [0, round(yaw, 3), 0], "components": [{"type": "StartLights", "lights": lights}],
            "children": parts}


def distance_boards(route, line):
    """Boards at 300, 200 and 100 m before the line, on the right of the road."""
    out = []
    for metres in (300, 200, 100):
        d = line - metres
        p, f, r = route.frame(d)
        yaw = route.yaw(d)
        off = 12.5
        pos = (p[0] + off * r[0], 0, p[2] + off * r[2])
        out.append({"name": "Board%d" % metres, "position": r3(pos), "rotation": [0, round(yaw, 3), 0], "children": [
            mesh("Post", (0, 1.2, 0), (0.25, 2.4, 0.25), [0.3, 0.3, 0.3]),
            mesh("Plate", (0, 2.6, 0), (2.4, 1.4, 0.12), [0.96, 0.96, 0.96]),
            {"name": "Number", "position": [0, 2.6, -0.08],
             "components": [{"type": "TextMesh", "text": str(metres), "characterSize": 0.9, "fontSize": 10,
                             "color": [0.05, 0.05, 0.05], "fontStyle": "Bold", "anchor": "MiddleCenter",
                             "alignment": "Center"}]}]})
    return {"name": "DistanceBoards", "children": out}


def grandstand(route, line, side=-1, color=(0.25, 0.32, 0.55)):
    d = line - 60
    p, f, r = route.frame(d)
    yaw = route.yaw(d)
    off = 24.0 * side
    pos = (p[0] + off * r[0], 0, p[2] + off * r[2])
    steps = [mesh("Step%d" % k, (0, 0.6 + 1.2 * k, -side * 1.8 * k), (60, 1.2, 1.8 * (6 - k)), color) for k in range(6)]
    steps.append(mesh("Roof", (0, 10.5, -side * 5), (62, 0.4, 12), [0.85, 0.85, 0.88]))
    # The crowd: a band of mottled colour along each step.
    crowd = [[0.85, 0.35, 0.3], [0.35, 0.55, 0.85], [0.9, 0.8, 0.35], [0.5, 0.75, 0.45], [0.8, 0.5, 0.75]]
    for k in range(1, 6):
        steps.append(mesh("Crowd%d" % k, (0, 1.2 * k + 0.9, -side * (1.8 * k - 0.5)), (58, 0.9, 0.6), crowd[k - 1],
                          shadows=False, extra={"texture": "noise", "tiling": [12, 1]}))
    return {"name": "Grandstand", "position": r3(pos), "rotation": [0, round(yaw, 3), 0], "children": steps}


def scatter(clear, bounds, count, min_road, seed, make):
    x0, z0, x1, z1 = bounds
    rnd = Lcg(seed)
    out, tries = [], 0
    while len(out) < count and tries < count * 40:
        tries += 1
        x, z = rnd.range(x0, x1), rnd.range(z0, z1)
        if clear.distance(x, z) < min_road:
            continue
        out.append(make(len(out), x, z, rnd))
    return out


def mirror(quality):
    """The component that makes a surface reflect (on the "Water" layer, which the mirror image leaves out)."""
    return {"type": "Reflection", "reflectionQuality": quality}


def wet_strip(name, route, line, start, length, width=12.0, color=(0.16, 0.17, 0.19), quality="Medium"):
    """A wet stretch of road from `start` to `start + length` metres past the line: a flat reflective
    plane just above the asphalt, tilted with the road's slope, drawn only (no collider)."""
    a, _, _ = route.frame(line + start)
    b, _, _ = route.frame(line + start + length)
    mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2)
    run = math.hypot(b[0] - a[0], b[2] - a[2])
    pitch = -math.degrees(math.atan2(b[1] - a[1], run))
    yaw = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
    return {"name": name, "layer": "Water", "position": r3((mid[0], mid[1] - 0.5 + 0.08, mid[2])),
            "rotation": r3((pitch, yaw, 0)), "scale": r3((width, 1, math.hypot(run, b[1] - a[1]))),
            "components": [{"type": "MeshRenderer", "mesh": "plane", "color": list(color), "texture": "asphalt",
                            "smoothness": 0.85, "reflectivity": 0.5, "castShadows": False}, mirror(quality)]}


def sunset_scenery(route, L, line, bounds):
    clear = Clearance(route, L)
    def palm(k, x, z, rnd):
        h = rnd.range(6, 11)
        lean = rnd.range(-8, 8)
        return {"name": "Palm%02d" % k, "position": r3((x, 0, z)), "rotation": [0, round(rnd.range(0, 360), 1), lean],
                "children": [mesh("Trunk", (0, h / 2, 0), (0.45, h, 0.45), [0.42, 0.3, 0.2], "cylinder"),
                             mesh("Crown", (0, h + 0.4, 0), (4.5, 1.4, 4.5), [0.16, 0.36, 0.14], "sphere")]}
    trees = scatter(clear, bounds, 22, 22, 11, palm)
    x0, z0, x1, z1 = bounds
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    hills = []
    rnd = Lcg(5)
    for k in range(9):
        a = 2 * math.pi * k / 9 + rnd.range(-0.1, 0.1)
        rad = 700 + rnd.range(0, 200)
        hills.append(mesh("Hill%02d" % k, (cx + rad * math.cos(a), -10, cz + rad * math.sin(a)),
                          (rnd.range(220, 380), rnd.range(70, 140), rnd.range(200, 320)), [0.42, 0.26, 0.30], "sphere",
                          shadows=False))
    return [{"name": "Palms", "children": trees}, {"name": "Hills", "children": hills}, grandstand(route, line),
            wet_strip("WetStrip", route, line, -70.0, 60.0)]


def canyon_scenery(route, L, line, bounds):
    clear = Clearance(route, L)
    walls = []
    rnd = Lcg(23)
    d, k = 0.0, 0
    while d < L:
        p, f, r = route.frame(d)
        yaw = route.yaw(d)
        for side in (-1, 1):
            off = rnd.range(30, 46)
            x, z = p[0] + side * off * r[0], p[2] + side * off * r[2]
            if clear.distance(x, z) < 24:
                continue
            h = rnd.range(14, 42)
            c = rnd.range(0.0, 0.12)
            walls.append(mesh("Wall%03d" % k, (x, h / 2 - 1, z), (rnd.range(20, 30), h, rnd.range(30, 40)),
                              [0.66 + c, 0.38 + c * 0.6, 0.24 + c * 0.3], rot=(rnd.range(-4, 4), yaw + rnd.range(-25, 25), rnd.range(-5, 5))))
            k += 1
        d += 34.0
    def rock(k, x, z, rnd):
        s = rnd.range(1.5, 5.0)
        return mesh("Rock%02d" % k, (x, s * 0.3, z), (s * rnd.range(1, 1.8), s, s * rnd.range(1, 1.6)),
                    [0.55, 0.35, 0.24], "sphere", rot=(0, rnd.range(0, 360), 0))
    rocks = scatter(clear, bounds, 22, 14, 31, rock)
    x0, z0, x1, z1 = bounds
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    mesas = []
    for j in range(8):
        a = 2 * math.pi * j / 8 + rnd.range(-0.2, 0.2)
        rad = 650 + rnd.range(0, 250)
        h = rnd.range(60, 130)
        mesas.append(mesh("Mesa%02d" % j, (cx + rad * math.cos(a), h / 2, cz + rad * math.sin(a)),
                          (rnd.range(120, 260), h, rnd.range(120, 240)), [0.62, 0.36, 0.24], rot=(0, rnd.range(0, 90), 0),
                          shadows=False))
    return [{"name": "CanyonWalls", "children": walls}, {"name": "Rocks", "children": rocks},
            {"name": "Mesas", "children": mesas}, wet_strip("WetStrip", route, line, -70.0, 60.0)]


def harbour_scenery(route, L, line, bounds):
    clear = Clearance(route, L)
    x0, z0, x1, z1 = bounds
    # The basin lies beyond the north edge of the circuit: a quay wall along it, water past it.
    qz = max(z for _, z in clear.pts) + 40
    width = x1 - x0 + 600
    cx = (x0 + x1) / 2
    out = []
    # The water stands high in the basin, just below the quay's edge, so that the quay and what stands
    # on it show in it.
    out.append({"name": "Water", "layer": "Water", "position": r3((cx, -0.5, qz + 300)), "scale": r3((width, 1, 600)),
                "components": [{"type": "MeshRenderer", "mesh": "plane", "color": [0.10, 0.28, 0.40],
                                "smoothness": 0.9, "reflectivity": 0.55, "castShadows": False}, mirror("Medium")]})
    quay = [mesh("QuayWall", (cx, -0.6, qz), (width, 1.4, 2.0), [0.55, 0.55, 0.52]),
            mesh("QuayEdge", (cx, 0.15, qz - 0.6), (width, 0.3, 0.8), [0.85, 0.75, 0.2], shadows=False)]
    out.append({"name": "Quay", "children": quay})
    # Piers reaching into the water, with ships moored at them.
    rnd = Lcg(41)
    piers = []
    for k in range(3):
        px = x0 + (x1 - x0) * (k + 0.5) / 3
        piers.append(mesh("Pier%d" % k, (px, -0.4, qz + 60), (18, 1.2, 120), [0.5, 0.5, 0.48]))
        hull = [rnd.range(0.1, 0.7), rnd.range(0.1, 0.3), rnd.range(0.1, 0.3)]
        sx = px + 26
        piers.append(mesh("Ship%dHull" % k, (sx, 2.5, qz + 70), (16, 7, 90), hull))
        piers.append(mesh("Ship%dBridge" % k, (sx, 9.5, qz + 40), (12, 7, 14), [0.92, 0.92, 0.9]))
    out.append({"name": "Piers", "children": piers})
    # Cranes along the quay: legs, a boom out over the water, a counterweight.
    cranes = []
    for k in range(3):
        px = x0 + (x1 - x0) * (k + 0.8) / 3.6
        base = (px, 0, qz - 8)
        color = [0.9, 0.45, 0.1] if k % 2 == 0 else [0.15, 0.35, 0.75]
        parts = [mesh("LegL", (-5, 14, 0), (1.2, 28, 9), color), mesh("LegR", (5, 14, 0), (1.2, 28, 9), color),
                 mesh("Cross", (0, 27, 0), (12, 2, 10), color),
                 mesh("Boom", (0, 31, 16), (2.4, 2.4, 90), color),
                 mesh("Weight", (0, 29, -18), (6, 5, 5), [0.3, 0.3, 0.3]),
                 mesh("Cable", (0, 23, 40), (0.2, 16, 0.2), [0.1, 0.1, 0.1], shadows=False)]
        cranes.append({"name": "Crane%d" % k, "position": r3(base), "children": parts})
    out.append({"name": "Cranes", "children": cranes})
    # Container stacks inside the loop and along the quay.
    colors = [[0.75, 0.15, 0.12], [0.12, 0.35, 0.7], [0.15, 0.55, 0.3], [0.85, 0.6, 0.1], [0.5, 0.5, 0.55], [0.6, 0.2, 0.5]]
    def stack(k, x, z, rnd):
        yaw = 0 if rnd.next() < 0.5 else 90
        n = 1 + int(rnd.range(0, 3.99))
        return mesh("Stack%02d" % k, (x, 1.3 * n, z), (2.5 * 2, 2.6 * n, 12), colors[int(rnd.range(0, 5.99))],
                    rot=(0, yaw, 0), extra={"texture": "grid", "tiling": [2, n]})
    out.append({"name": "Containers", "children": scatter(clear, (x0, z0, x1, qz - 14), 26, 17, 53, stack)})
    # Lamp posts along the outside of the road.
    lamps = []
    d, k = 0.0, 0
    while d < L:
        p, f, r = route.frame(d)
        x, z = p[0] + 12 * r[0], p[2] + 12 * r[2]
        if clear.distance(x, z) > 10:
            lamps.append({"name": "Lamp%02d" % k, "position": r3((x, 0, z)), "children": [
                mesh("Pole", (0, 4, 0), (0.25, 8, 0.25), [0.3, 0.32, 0.35], "cylinder"),
                mesh("Head", (0, 8.1, 0), (1.2, 0.3, 0.6), [0.95, 0.92, 0.7], shadows=False, extra={"emission": [0.4, 0.38, 0.25]})]})
            k += 1
        d += 130.0
    out.append({"name": "Lamps", "children": lamps})
    # Sea water left on the road over the starting grid after a high tide.
    out.append(wet_strip("Puddle", route, line, -70.0, 60.0, color=(0.12, 0.2, 0.26), quality="Low"))
    return out


def minimap_road(route, L, line):
    """The map's picture of the track: a wide light ribbon and the finish line, on the "Minimap" layer that
    only the minimap camera draws (so the map costs a few draws, not the whole scene again)."""
    pts = []
    d = 0.0
    while d < L - 1.0:
        x, y, z = route.position(d)
        pts.append(r3((x, 20.0, z)))
        d += 6.0
    p, _, _ = route.frame(line)
    return {"name": "MinimapRoad", "layer": "Minimap",
            "components": [{"type": "RibbonMesh", "points": pts, "width": 20, "closed": True, "uvPerUnit": 0.05,
                            "heightOffset": 0},
                           {"type": "MeshRenderer", "color": [0.78, 0.80, 0.84], "shader": "Unlit/Color",
                            "castShadows": False, "receiveShadows": False}],
            "children": [{"name": "Line", "layer": "Minimap", "position": r3((p[0], 20.5, p[2])),
                          "rotation": [0, round(route.yaw(line), 3), 0], "scale": [22, 0.2, 4],
                          "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 1, 1],
                                          "shader": "Unlit/Color", "castShadows": False, "receiveShadows": False}]}]}


SCENERY = {"SunsetOval": sunset_scenery, "CanyonLoop": canyon_scenery, "HarbourCircuit": harbour_scenery}


def hide_editor_shapes(objects):
    """Trigger volumes and other editor-only shapes keep their colliders but are never drawn."""
    def walk(obj):
        comps = obj.get("components", [])
        trigger = any(c.get("type") == "BoxCollider" and c.get("isTrigger") for c in comps)
        if trigger:
            obj["children"] = [c for c in obj.get("children", []) if c.get("name") != "Visual"]
            if not obj["children"]:
                del obj["children"]
        for c in obj.get("children", []):
            walk(c)
    for o in objects:
        walk(o)


def dress_track(name, objects, route, line, L, nodes):
    """Adds the race presentation and the track's look to `objects` (changed in place)."""
    look = LOOKS.get(name)
    hide_editor_shapes(objects)
    # The presentation's cameras and light replace the plain ones.
    objects[:] = [o for o in objects if o.get("name") not in ("ChaseCamera", "Sun")]
    for o in objects:
        if o.get("name") == "RaceManager":
            rm = o["components"][0]
            rm["playerPointer"] = "Race/PlayerPointer"
            rm["opponentPointer"] = "Race/OpponentPointer"
            rm["racerName"] = "Race/RacerName"
        if look and o.get("name") == "Ground":
            for c in o.get("children", []):
                if c.get("name") == "Grass":
                    c["components"][0]["color"] = look["ground"]
    if look:
        sun = look["sun"]
        objects.append({"name": "Sun", "rotation": sun["rotation"],
                        "components": [{"type": "Light", "intensity": sun["intensity"], "color": sun["color"],
                                        "shadows": "Soft"}]})
        # First in the scene: the renderer looks the settings up several times a frame, from the top.
        objects.insert(0, {"name": "RenderSettings", "components": [dict({"type": "RenderSettings"}, **look["render"])]})
    xs = [p[0] for p in nodes]
    zs = [p[2] for p in nodes]
    bounds = (min(xs) - 120, min(zs) - 120, max(xs) + 120, max(zs) + 120)
    title = {"SunsetOval": "Sunset Oval", "CanyonLoop": "Canyon Loop", "HarbourCircuit": "Harbour Circuit"}.get(name, name)
    scenery = [kerbs(route, L), gantry(route, line, title), distance_boards(route, line)]
    if name in SCENERY:
        scenery += SCENERY[name](route, L, line, bounds)
    objects.append({"name": "Scenery", "children": scenery})
    objects.append(minimap_road(route, L, line))
    objects.extend(cameras(route, line, L))
    objects.append(sound())
    objects.extend(race_ui())


def marker_template_files(templates_dir):
    """(path, text) of every marker template, as written under assets/templates/."""
    import json
    import os
    return [(os.path.join(templates_dir, rel + ".json"), json.dumps(obj, indent=1) + "\n")
            for rel, obj in sorted(marker_templates().items())]
