#!/usr/bin/env python3
"""Builds assets/scenes/MegaRamp.json: the ramp scene with every level of both modes.

    tools/gen_megaramp.py            writes the scene
    tools/gen_megaramp.py --check    exits non-zero when the committed scene differs from what it would write

Layout. Every level has its own strip of the world, running along +Z from its start point, so the levels
never overlap: mega-ramp level k sits at x = 400 k, stunt level k at x = 3000 + 400 k. A level's root holds
its course pieces (static boxes), its checkpoints, its finish and its game-over zones; all roots start
inactive and the level handler switches the chosen one on. Courses float over the void or over water; the
game-over zones lie below.

Mega-ramp levels ("mode_1") are a long run-up, a steep kicker and a long flight onto a landing ramp; the
later ones jump further and twice. Stunt levels ("mode_2") are chains of small kickers, narrow planks,
landing pads and corners. The stunt list's entry 0 repeats its first level: the level buttons store their
index + 1, so entry 0 is only played when no button was pressed yet (or a stored index was out of range).

The scripted driver (RampAutopilot) drives through the checkpoints in hierarchy order and then to the
finish, at the speeds of the level's RampAutopilotRoute; every checkpoint sits where the course changes
direction or right after a landing, so the straight line between two targets stays on the course.
"""
import json
import math
import os
import sys

from uikit import button, label, panel, rect

HERE = os.path.dirname(os.path.abspath(__file__))
SCENE = os.path.join(HERE, "..", "assets", "scenes", "MegaRamp.json")

# The cars of the ramp scene: (object name, template, overrides of the template root's components). The
# level handler picks a car by the menu's vehicle name, so the first one carries the template's name.
CARS = [
    ("Rampster", "PlayerVehicles/Rampster", {}),
    ("RampsterSport", "PlayerVehicles/Rampster", {"PlayerCar": {"engineTorque": 3400, "topSpeed": 195}}),
    ("RampsterHeavy", "PlayerVehicles/Rampster",
     {"Rigidbody": {"mass": 1450}, "PlayerCar": {"engineTorque": 3500, "brakeTorque": 3000, "topSpeed": 170}}),
]

ROAD = [0.36, 0.37, 0.40]
RAMP = [0.95, 0.55, 0.10]
PAD = [0.25, 0.55, 0.85]
PLANK = [0.62, 0.45, 0.28]
WATER = [0.10, 0.35, 0.60, 0.85]
RED = [0.85, 0.15, 0.12]
GREEN = [0.15, 0.80, 0.25]

THICK = 1.0  # thickness of every course slab (m)
GROUND_Y = -5.2  # top of the park's grass: just under the game-over zones, so a fall ends before it
WHITE = [1.0, 1.0, 1.0]

# The surface of each kind of course piece: (texture, metres of course per texture tile). Painted pieces
# draw their texture's own colours (their renderer colour is white); the collider is the same box either way.
SURFACE = {
    "Road": ("ramp_deck", 10.0), "Ramp": ("ramp_kicker", 6.0), "LandingRamp": ("ramp_landing", 5.0),
    "LandingPad": ("ramp_pad", 8.0), "StepPad": ("ramp_pad", 8.0), "CornerPad": ("ramp_pad", 10.0),
    "Plank": ("ramp_plank", 6.0),
}


def r3(v):
    return [round(x, 4) for x in v]


class Level:
    """Collects the objects of one level in its own local frame (x across, y up, z along the course)."""

    def __init__(self, ident, name, origin):
        self.ident = ident
        self.name = name
        self.origin = origin
        self.pieces = []
        self.checkpoints = []
        self.finish = None
        self.zones = []
        self.speeds = []
        self.start = None
        self.n = 0
        self.scenery = []  # drawn only: nothing in it has a collider
        self.pool = None   # (x0, x1, z0, z1) of the water under the course, when there is one
        self.landings = []  # z of each landing target's sign, where the crowd sits

    def _id(self, what):
        self.n += 1
        return f"{self.ident}_{what}{self.n}"

    # ---- course pieces: static boxes whose scale is their size
    def slab(self, what, center, size, color, pitch=0.0, yaw=0.0, across=False, target=None):
        """A course piece. Its surface comes from SURFACE by `what`; `across` when the course runs along
        the piece's x axis. `target`: (from, to) fractions of the piece's length, from the end the car
        comes from, painted as the landing target."""
        renderer = {"type": "MeshRenderer", "mesh": "box", "color": color}
        length, width = (size[0], size[2]) if across else (size[2], size[0])
        if what in SURFACE:
            texture, tile = SURFACE[what]
            if across:
                texture += "_across" if texture == "ramp_deck" else ""
            repeats = round(max(1.0, length / tile), 3)
            renderer.update({"color": WHITE, "texture": texture, "tiling": [repeats, 1] if across else [1, repeats]})
        piece = {
            "name": what, "position": r3(center), "rotation": r3([pitch, yaw, 0]), "scale": r3(size),
            "components": [renderer, {"type": "BoxCollider"}],
        }
        if target:
            # A thin painted sheet 3 cm over the top face, in the piece's own unit frame (so it follows the
            # slope); it has no collider, so the car lands on the piece itself.
            a, b = target
            mid, span = (a + b) / 2 - 0.5, b - a
            bands = round(max(1.0, span * length / 8.0), 3)
            sheet = {"type": "MeshRenderer", "mesh": "box", "color": WHITE, "texture": "ramp_target",
                     "castShadows": False}
            if across:
                sheet["tiling"] = [bands, 1]
                pos, scale = [mid, 0.5 + 0.015, 0], [span, 0.03, 0.96]
            else:
                sheet["tiling"] = [1, bands]
                pos, scale = [0, 0.5 + 0.015, mid], [0.96, 0.03, span]
            piece["children"] = [{"name": "LandingTarget", "position": r3(pos), "scale": r3(scale),
                                  "components": [sheet]}]
        self.pieces.append(piece)
        self._supports(center, size, pitch, yaw, across)

    def _supports(self, center, size, pitch, yaw, across):
        """Concrete pillars from the grass up to the underside of a piece, at both edges every 24 m, so the
        course stands on something. Drawn only."""
        length, width = (size[0], size[2]) if across else (size[2], size[0])
        n = max(1, int(length // 24))
        cy, sy = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
        for i in range(n):
            t = (i + 0.5) / n - 0.5  # along the piece, in its unit frame
            along = t * length
            # The underside's height at that point: a pitched piece rises by -sin(pitch) per metre along.
            under = center[1] - THICK / 2 + along * -math.sin(math.radians(pitch))
            h = under - GROUND_Y
            if h < 1.0:
                continue
            for side in (-1, 1):
                off = side * (width / 2 - 0.8)
                lx, lz = (along, off) if across else (off, along)
                # The piece's yaw turns its local frame about y.
                wx = center[0] + lx * cy + lz * sy
                wz = center[2] - lx * sy + lz * cy
                self.scenery.append({"name": "Pillar", "position": r3([wx, GROUND_Y + h / 2, wz]),
                                     "scale": r3([0.9, h, 0.9]),
                                     "components": [{"type": "MeshRenderer", "mesh": "box",
                                                     "color": [0.62, 0.62, 0.6], "castShadows": False}]})

    def road(self, x, z0, z1, y, width, color=ROAD, what="Road", target=None):
        """A flat deck from z0 to z1 whose top is at height y."""
        self.slab(what, [x, y - THICK / 2, (z0 + z1) / 2], [width, THICK, z1 - z0], color, target=target)

    def road_x(self, z, x0, x1, y, width, color=ROAD, what="Road", target=None):
        """A flat deck across x (a course that turns to the side)."""
        self.slab(what, [(x0 + x1) / 2, y - THICK / 2, z], [x1 - x0, THICK, width], color, across=True,
                  target=target)

    def incline(self, x, z0, y0, length, angle, width, color=RAMP, what="Ramp", target=None):
        """A straight slope starting at (z0, y0) on its top surface, rising at `angle` degrees (falling when
        negative) over `length` metres of slope. Returns the (z, y) of its far top edge."""
        a = math.radians(angle)
        z1, y1 = z0 + length * math.cos(a), y0 + length * math.sin(a)
        # The top surface's middle, moved half a thickness along the surface's downward normal.
        mz, my = (z0 + z1) / 2, (y0 + y1) / 2
        nz, ny = -math.sin(a), math.cos(a)
        # A positive pitch turns +Z towards -Y, so a rising slope has a negative pitch.
        self.slab(what, [x, my - ny * THICK / 2, mz - nz * THICK / 2], [width, THICK, length], color, pitch=-angle,
                  target=target)
        return z1, y1

    # ---- what the car touches
    # `speed` of a checkpoint or the finish: km/h of the scripted driver on its way to it.
    def checkpoint(self, x, z, y, width, speed, yaw=0.0):
        cid = self._id("Checkpoint")
        post_h = 6.0
        def marker(name, color, active):
            return {
                "name": name, "active": active,
                "children": [
                    {"name": "PostLeft", "position": [-width / 2 - 0.4, post_h / 2, 0], "scale": [0.5, post_h, 0.5],
                     "components": [{"type": "MeshRenderer", "mesh": "box", "color": color, "castShadows": False}]},
                    {"name": "PostRight", "position": [width / 2 + 0.4, post_h / 2, 0], "scale": [0.5, post_h, 0.5],
                     "components": [{"type": "MeshRenderer", "mesh": "box", "color": color, "castShadows": False}]},
                    {"name": "Banner", "position": [0, post_h, 0], "scale": [width + 1.3, 0.8, 0.3],
                     "components": [{"type": "MeshRenderer", "mesh": "box", "color": color, "castShadows": False}]},
                ],
            }
        self.checkpoints.append({
            "name": f"Checkpoint{len(self.checkpoints) + 1}", "id": cid,
            "position": r3([x, y, z]), "rotation": [0, yaw, 0],
            "components": [
                {"type": "BoxCollider", "isTrigger": True, "center": [0, 4, 0], "size": [width + 2, 8, 3]},
                {"type": "Checkpoint_MegaRamp"},
            ],
            "children": [marker("NotPassed", RED, True), marker("Passed", GREEN, False)],
        })
        self.speeds.append(speed)

    def finish_at(self, x, z, y, width, speed, yaw=0.0):
        tiles = []
        n = 8
        for i in range(n):
            tiles.append({"name": f"Tile{i}", "position": r3([-width / 2 + (i + 0.5) * width / n, 0.03, 0]),
                          "scale": r3([width / n, 0.05, 2.0]),
                          "components": [{"type": "MeshRenderer", "mesh": "box",
                                          "color": [0.95, 0.95, 0.95] if i % 2 == 0 else [0.05, 0.05, 0.05],
                                          "castShadows": False}]})
        tiles.append({"name": "Arch", "position": [0, 7, 0], "scale": [width + 2, 1.2, 0.6],
                      "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.95, 0.95, 0.95]}]})
        for side in (-1, 1):
            tiles.append({"name": "ArchPost", "position": r3([side * (width / 2 + 0.6), 3.5, 0]), "scale": [0.6, 7, 0.6],
                          "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.95, 0.95, 0.95]}]})
        self.finish = {
            "name": "FinishPoint", "id": self._id("Finish"), "tag": "Finish",
            "position": r3([x, y, z]), "rotation": [0, yaw, 0],
            "components": [
                {"type": "BoxCollider", "isTrigger": True, "center": [0, 4, 0], "size": [width + 2, 8, 3]},
                {"type": "FinishPoint"},
            ],
            "children": tiles,
        }
        self.speeds.append(speed)

    def void(self, center, size):
        """A game-over zone: the car falling off the course ends up in it."""
        self.zones.append({
            "name": "GameOverZone", "position": r3(center),
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": r3(size)}, {"type": "Gameover"}],
        })

    def water(self, center, size):
        """Water below the course: drawn, and a game-over zone just under its surface."""
        # Drawn down to the grass, so the course's lake is a pool sunk in the park.
        top = center[1] + 0.1
        self.pool = (center[0] - size[0] / 2, center[0] + size[0] / 2, center[2] - size[2] / 2, center[2] + size[2] / 2)
        self.pieces.append({"name": "Water", "position": r3([center[0], (top + GROUND_Y) / 2, center[2]]),
                            "scale": r3([size[0], top - GROUND_Y, size[2]]),
                            "components": [{"type": "MeshRenderer", "mesh": "box", "color": WATER,
                                            "castShadows": False}]})
        self.void([center[0], center[1] - size[1] / 2 + 0.5, center[2]], size)

    # ---- the park around the course: drawn only, no colliders
    def sign(self, text, x, z, y, color=(0.12, 0.14, 0.2), height=5.0):
        """A board on two posts beside the course, its text facing a car that comes along +z, its lower
        edge `height` metres over `y`."""
        w = 2.2 + 1.3 * len(text)
        parts = [
            {"name": "Board", "position": [0, 0, 0], "scale": r3([w, 2.6, 0.3]),
             "components": [{"type": "MeshRenderer", "mesh": "box", "color": list(color), "castShadows": False}]},
            {"name": "Frame", "position": [0, -1.45, 0], "scale": r3([w, 0.3, 0.32]),
             "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1.0, 0.55, 0.08],
                             "castShadows": False}]},
            {"name": "Text", "position": [0, 0.05, -0.2],
             "components": [{"type": "TextMesh", "text": text, "characterSize": 1.5, "fontSize": 10,
                             "color": [1, 1, 1], "fontStyle": "Bold", "anchor": "MiddleCenter",
                             "alignment": "Center"}]},
        ]
        post_h = y + height + 1.3 - GROUND_Y
        for side in (-1, 1):
            parts.append({"name": "Post", "position": r3([side * (w / 2 - 0.4), -1.3 - post_h / 2, 0.3]),
                          "scale": r3([0.35, post_h, 0.35]),
                          "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.5, 0.5, 0.52],
                                          "castShadows": False}]})
        self.scenery.append({"name": "Sign", "position": r3([x, y + height + 1.3, z]), "children": parts})
        self.landings.append((z, y))

    def dress(self, banner, seed):
        """Grandstands by the run-up, a banner over the start, trees on the grass and hills far off, laid
        out around the course's extent. Deterministic: the same `seed` gives the same park."""
        rnd = Lcg(seed)
        # The course's extent on the ground plane, from its pieces' corners (a turned piece counts turned).
        xs, zs = [], []
        for p in self.pieces:
            yaw = math.radians(p["rotation"][1]) if "rotation" in p else 0.0
            hx, hz = p["scale"][0] / 2, p["scale"][2] / 2
            ex = abs(hx * math.cos(yaw)) + abs(hz * math.sin(yaw))
            ez = abs(hx * math.sin(yaw)) + abs(hz * math.cos(yaw))
            if p["name"] == "Water":
                continue  # the pool is not the course
            xs += [p["position"][0] - ex, p["position"][0] + ex]
            zs += [p["position"][2] - ez, p["position"][2] + ez]
        z0, z1 = min(zs) - 30, max(zs) + 60
        x0, x1 = min(xs), max(xs)
        deck = self.start["position"][1] - 0.6
        # The title over the start, across the course, high enough to drive under.
        self.scenery.append(gantry(banner, self.start["position"][0], self.start["position"][2] + 18, deck))
        # What stands on the grass keeps out of the pool (`margin` metres from its rim).
        def beside(side, gap, margin):
            edge = (x0 - gap) if side < 0 else (x1 + gap)
            if self.pool:
                edge = min(edge, self.pool[0] - margin) if side < 0 else max(edge, self.pool[1] + margin)
            return edge
        # Grandstands on both sides of the first landing (or of the run-up), their lowest row on scaffolding
        # 8 m under the course, so the crowd watches from near the course's height.
        stand_z, stand_y = self.landings[0] if self.landings else (60, deck)
        for side in (-1, 1):
            self.scenery.append(grandstand(beside(side, 30, 12), stand_z, side, max(0.0, stand_y - 8 - GROUND_Y)))
        # Trees on the grass, clear of the course by 45 m.
        for i in range(48):
            side = -1 if i % 2 == 0 else 1
            x = beside(side, 45, 6) + side * rnd.range(0, 110)
            z = rnd.range(z0, z1)
            self.scenery.append(tree(x, z, rnd))
        # Hills far off on both sides and beyond the finish; the fog softens them.
        for i in range(5):
            for side in (-1, 1):
                x = beside(side, 260, 140) + side * rnd.range(0, 80)
                z = z0 + (z1 - z0 + 400) * i / 4 - 150
                self.scenery.append(hill(x, z, rnd))
        self.scenery.append(hill((x0 + x1) / 2, z1 + 380, rnd, wide=2.5))

    def start_at(self, x, z, y, yaw=0.0):
        self.start = {"name": "StartPoint", "id": self._id("Start"), "position": r3([x, y + 0.6, z]),
                      "rotation": [0, yaw, 0]}

    def build(self):
        assert self.start and self.finish and len(self.checkpoints) >= 2 and self.zones, self.name
        children = [self.start] + self.pieces + self.checkpoints + [self.finish] + self.zones
        # Last, so that the course keeps its place in the hierarchy (the scripted driver reads it in order).
        children.append({"name": "Scenery", "children": self.scenery})
        return {
            "name": self.name, "id": self.ident, "active": False, "position": r3(self.origin),
            "components": [{"type": "RampAutopilotRoute", "speeds": self.speeds}],
            "children": children,
        }


# ------------------------------------------------------------------ the park's scenery (drawn only)
class Lcg:
    """A small repeatable random sequence for placing scenery (the scene file must not change between runs)."""

    def __init__(self, seed):
        self.state = seed * 2654435761 % 2 ** 32 or 1

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) % 2 ** 32
        return self.state / 2 ** 32

    def range(self, a, b):
        return a + (b - a) * self.next()


def box(name, pos, scale, color, rot=None, shadows=False, **extra):
    o = {"name": name, "position": r3(pos), "scale": r3(scale),
         "components": [dict({"type": "MeshRenderer", "mesh": extra.pop("mesh", "box"), "color": list(color),
                              "castShadows": shadows}, **extra)]}
    if rot:
        o["rotation"] = r3(rot)
    return o


def tree(x, z, rnd):
    h = rnd.range(6, 11)
    green = [0.18 + rnd.range(0, 0.1), 0.42 + rnd.range(0, 0.15), 0.16]
    return {"name": "Tree", "position": r3([x, GROUND_Y, z]), "children": [
        box("Trunk", [0, h * 0.25, 0], [0.7, h * 0.5, 0.7], [0.4, 0.28, 0.16], mesh="cylinder"),
        box("Crown", [0, h * 0.62, 0], [h * 0.55, h * 0.7, h * 0.55], green, mesh="sphere"),
    ]}


def hill(x, z, rnd, wide=1.0):
    w = rnd.range(160, 260) * wide
    h = rnd.range(50, 110)
    shade = rnd.range(0.0, 0.08)
    return box("Hill", [x, GROUND_Y, z], [w, h * 2, rnd.range(140, 220)], [0.30 + shade, 0.48 + shade, 0.30],
               mesh="sphere")


def grandstand(x, z, side, base):
    """Five stepped rows of seats facing the course (`side` -1: on its left), a roof and the crowd's colours,
    on a scaffold `base` metres high."""
    parts = []
    if base > 0:
        parts.append(box("Scaffold", [side * 5, -base / 2, 0], [12, base, 60], [0.45, 0.46, 0.5]))
    seat_colors = [[0.85, 0.2, 0.15], [0.15, 0.35, 0.85], [0.95, 0.75, 0.1], [0.9, 0.9, 0.9]]
    for row in range(5):
        h = 2.0 + row * 2.2
        parts.append(box("Row", [side * row * 2.2, h / 2, 0], [2.4, h, 60], seat_colors[row % len(seat_colors)],
                         shadows=True))
    parts.append(box("Back", [side * 10.2, 6.5, 0], [0.6, 13, 60], [0.3, 0.32, 0.36]))
    parts.append(box("Roof", [side * 5, 13.4, 0], [12, 0.5, 62], [0.9, 0.92, 0.95], shadows=True))
    for k in range(-3, 4):
        parts.append(box("Column", [side * 10, 6.7, k * 10], [0.5, 13.4, 0.5], [0.5, 0.5, 0.55]))
    return {"name": "Grandstand", "position": r3([x, GROUND_Y + base, z]), "children": parts}


def gantry(text, x, z, deck):
    """A start gantry across the course: two towers and a banner with the level's name, 9 m over the deck."""
    span = 22.0
    top = deck + 9.0
    parts = []
    for side in (-1, 1):
        h = top - GROUND_Y + 1.5
        parts.append(box("Tower", [side * span / 2, GROUND_Y + h / 2 - top, 0], [1.2, h, 1.2], [0.85, 0.2, 0.15]))
    parts.append(box("Banner", [0, 0.6, 0], [span + 1.2, 2.6, 0.4], [0.12, 0.14, 0.2]))
    parts.append(box("Stripe", [0, -0.9, 0], [span + 1.2, 0.35, 0.42], [1.0, 0.55, 0.08]))
    parts.append({"name": "Title", "position": [0, 0.6, -0.25],
                  "components": [{"type": "TextMesh", "text": text, "characterSize": 1.6, "fontSize": 10,
                                  "color": [1, 1, 1], "fontStyle": "Bold", "anchor": "MiddleCenter",
                                  "alignment": "Center"}]})
    return {"name": "StartGantry", "position": r3([x, top, z]), "children": parts}


# ------------------------------------------------------------------ mega-ramp levels
G = 9.81


def touchdown(v, angle, z_lip, y_lip, surface):
    """Where a car leaving a kicker's lip at v m/s and `angle` degrees meets `surface(z) -> y`: the first z
    beyond the lip at which the flight path is at or below the surface."""
    a = math.radians(angle)
    vz, vy = v * math.cos(a), v * math.sin(a)
    t = 0.0
    while t < 20.0:
        t += 0.005
        z, y = z_lip + vz * t, y_lip + vy * t - G * t * t / 2
        if y <= surface(z):
            return z
    raise ValueError("the flight never comes down")


def jump(lv, z, y, width, speed, kicker_len, kicker_angle, landing_len, landing_angle, drop):
    """A kicker from (z, y), a gap, and a landing ramp whose top edge is `drop` metres below the kicker's
    lip, placed so that a car leaving the lip at the planned `speed` (km/h) touches down 40 % of the way
    down the landing ramp; the ramp is long enough for a car well off that speed too. Returns (z, y)
    where the landing ramp meets the deck after it."""
    z_lip, y_lip = lv.incline(0, z, y, kicker_len, kicker_angle, width)
    y_top = y_lip - drop
    tan_l = math.tan(math.radians(landing_angle))
    along = landing_len * math.cos(math.radians(landing_angle))
    # The car loses some speed on the kicker and to the air; 0.9 of the planned speed matches the drives.
    v = speed / 3.6 * 0.9
    z_land = z_lip + 5.0
    for _ in range(60):
        hit = touchdown(v, kicker_angle, z_lip, y_lip,
                        lambda zz: y_top - max(0.0, zz - z_land) * tan_l if zz >= z_land else -1e9)
        z_land += (hit - (z_land + 0.4 * along)) * 0.5
    # The target is painted from 25 % to 55 % of the way down, around the planned touchdown at 40 %.
    z_end, y_end = lv.incline(0, z_land, y_top, landing_len, -landing_angle, width + 4, color=PAD,
                              what="LandingRamp", target=(0.25, 0.55))
    lv.sign("LAND", (width + 4) / 2 + 5, z_land + 0.4 * along, y_top - 0.4 * along * tan_l)
    return z_end, y_end


MEGA = [
    # run-up, kicker length and angle, landing ramp length and angle, drop from lip to landing ramp, the
    # scripted driver's speed (km/h), and a second jump after the first landing
    dict(run=140, klen=16, kang=14, llen=50, lang=9, drop=2, speed=100, second=None),
    dict(run=160, klen=18, kang=16, llen=56, lang=10, drop=3, speed=110, second=None),
    dict(run=180, klen=20, kang=17, llen=62, lang=11, drop=4, speed=118, second=None),
    dict(run=150, klen=16, kang=14, llen=50, lang=9, drop=2, speed=105,
         second=dict(run=90, klen=18, kang=16, llen=56, lang=10, drop=3)),
    dict(run=200, klen=22, kang=18, llen=70, lang=12, drop=6, speed=125,
         second=dict(run=110, klen=18, kang=15, llen=56, lang=10, drop=3)),
]


def mega_level(k, p):
    lv = Level(f"mega{k}", f"MegaLevel{k + 1}", [400 * k, 0, 0])
    deck = 30.0
    width = 14.0
    lv.start_at(0, 5, deck)
    lv.road(0, -25, p["run"], deck, width)
    lv.checkpoint(0, p["run"] * 0.55, deck, width, p["speed"])
    z, y = jump(lv, p["run"], deck, width, p["speed"], p["klen"], p["kang"], p["llen"], p["lang"], p["drop"])
    s = p["second"]
    if s:
        lv.road(0, z, z + s["run"], y, width)
        lv.checkpoint(0, z + 25, y, width, p["speed"])
        z, y = jump(lv, z + s["run"], y, width, p["speed"], s["klen"], s["kang"], s["llen"], s["lang"], s["drop"])
    lv.road(0, z - 1, z + 110, y, width)
    lv.checkpoint(0, z + 25, y, width, p["speed"])
    lv.finish_at(0, z + 70, y, width, 60)
    lv.void([0, -10, (z + 110) / 2], [400, 10, z + 400])
    lv.dress(f"MEGA RAMP {k + 1}", 100 + k)
    return lv.build()


# ------------------------------------------------------------------ stunt levels
def stunt_kickers(k):
    """A chain of small kickers with landing pads, then a narrow plank to the finish."""
    lv = Level(f"stunt{k}", f"StuntLevel{k}", [3000 + 400 * k, 0, 0])
    deck, width = 12.0, 10.0
    lv.start_at(0, 5, deck)
    lv.road(0, -25, 80, deck, width)
    lv.checkpoint(0, 40, deck, width, 75)
    z, y = 80.0, deck
    for i in range(3):
        z_lip, y_lip = lv.incline(0, z, y, 8, 12, width)
        pad0 = z_lip + 10
        lv.road(0, pad0, pad0 + 30, y_lip - 1.0, width + 2, color=PAD, what="LandingPad", target=(0.0, 0.4))
        z, y = pad0 + 30, y_lip - 1.0
    lv.checkpoint(0, z - 8, y, width + 2, 72)
    lv.road(0, z, z + 60, y, 5.0, color=PLANK, what="Plank")
    lv.road(0, z + 60, z + 115, y, width, color=PAD, what="LandingPad")
    lv.finish_at(0, z + 85, y, width, 40)
    lv.water([0, 0, (z + 100) / 2], [300, 6, z + 300])
    lv.dress(f"STUNT {k}", 200 + k)
    return lv.build()


def stunt_planks(k):
    """Narrow planks over water, a pad between them, and a jump onto the finish pad."""
    lv = Level(f"stunt{k}", f"StuntLevel{k}", [3000 + 400 * k, 0, 0])
    deck = 14.0
    lv.start_at(0, 5, deck)
    lv.road(0, -25, 50, deck, 10.0)
    lv.road(0, 50, 120, deck, 4.5, color=PLANK, what="Plank")
    lv.road(0, 120, 150, deck, 14.0, color=PAD, what="LandingPad")
    lv.checkpoint(0, 135, deck, 14.0, 45)
    lv.road(0, 150, 210, deck, 4.0, color=PLANK, what="Plank")
    lv.road(0, 210, 250, deck, 12.0, color=PAD, what="LandingPad")
    lv.checkpoint(0, 230, deck, 12.0, 45)
    z_lip, y_lip = lv.incline(0, 250, deck, 10, 13, 10.0)
    lv.road(0, z_lip + 16, z_lip + 100, y_lip - 1.5, 16.0, color=PAD, what="LandingPad", target=(0.0, 0.3))
    lv.sign("LAND", 13, z_lip + 28, y_lip - 1.5)
    lv.finish_at(0, z_lip + 60, y_lip - 1.5, 16.0, 75)
    lv.water([0, 0, 150], [300, 6, 600])
    lv.dress(f"STUNT {k}", 200 + k)
    return lv.build()


def stunt_corner(k):
    """A run-up, a corner on a wide pad, a kicker to the side, and a pad with the finish."""
    lv = Level(f"stunt{k}", f"StuntLevel{k}", [3000 + 400 * k, 0, 0])
    deck = 16.0
    lv.start_at(0, 5, deck)
    lv.road(0, -25, 100, deck, 10.0)
    lv.road(0, 100, 130, deck, 30.0, color=PAD, what="CornerPad")  # the corner: x -15..15, z 100..130
    lv.checkpoint(0, 115, deck, 10.0, 40)
    # Off to the right (+x): a deck, a kicker along +x, a pad.
    lv.road_x(115, 15, 75, deck, 10.0)
    lv.checkpoint(60, 115, deck, 10.0, 70, yaw=90)
    lip_x = 75 + 10 * math.cos(math.radians(12))
    lip_y = deck + 10 * math.sin(math.radians(12))
    lv.slab("Ramp", [75 + 5 * math.cos(math.radians(12)) + 0.5 * math.sin(math.radians(12)),
                     deck + 5 * math.sin(math.radians(12)) - 0.5 * math.cos(math.radians(12)), 115],
            [10.0, THICK, 10.0], RAMP, pitch=-12, yaw=90)
    lv.road_x(115, lip_x + 14, lip_x + 110, lip_y - 1.5, 18.0, color=PAD, what="LandingPad", target=(0.0, 0.3))
    lv.finish_at(lip_x + 70, 115, lip_y - 1.5, 18.0, 70, yaw=90)
    lv.void([60, -10, 115], [500, 10, 500])
    lv.dress(f"STUNT {k}", 200 + k)
    return lv.build()


def stunt_zigzag(k):
    """Planks that step left and right between pads: the car turns on every pad."""
    lv = Level(f"stunt{k}", f"StuntLevel{k}", [3000 + 400 * k, 0, 0])
    deck = 14.0
    lv.start_at(0, 5, deck)
    lv.road(0, -25, 40, deck, 10.0)
    pads = [(0, 40), (14, 100), (-6, 160), (8, 220)]
    for i, (px, pz) in enumerate(pads):
        lv.slab("LandingPad", [px, deck - THICK / 2, pz + 10], [16.0, THICK, 20.0], PAD)
        # The driver turns on each pad, so every pad has a checkpoint at its middle.
        lv.checkpoint(px, pz + 10, deck, 14.0, 40)
        if i + 1 < len(pads):
            # A plank from the middle of this pad to the middle of the next one (the pads cover its ends).
            nx, nz = pads[i + 1]
            x0, z0, x1, z1 = px, pz + 10, nx, nz + 10
            length = math.hypot(x1 - x0, z1 - z0)
            yaw = math.degrees(math.atan2(x1 - x0, z1 - z0))
            lv.slab("Plank", [(x0 + x1) / 2, deck - THICK / 2 - 0.01, (z0 + z1) / 2], [5.0, THICK, length], PLANK, yaw=yaw)
    lv.road(8, 240, 315, deck, 12.0, color=PAD, what="LandingPad")
    lv.finish_at(8, 285, deck, 12.0, 40)
    lv.water([0, 0, 150], [300, 6, 600])
    lv.dress(f"STUNT {k}", 200 + k)
    return lv.build()


def stunt_steps(k):
    """Kickers that climb from pad to pad, then one long drop onto a landing ramp."""
    lv = Level(f"stunt{k}", f"StuntLevel{k}", [3000 + 400 * k, 0, 0])
    deck, width = 10.0, 12.0
    lv.start_at(0, 5, deck)
    lv.road(0, -25, 70, deck, width)
    z, y = 70.0, deck
    for i in range(3):
        z_lip, y_lip = lv.incline(0, z, y, 12, 14, width)
        lv.road(0, z_lip, z_lip + 28, y_lip, width, color=PAD, what="StepPad")
        if i == 1:
            lv.checkpoint(0, z_lip + 14, y_lip, width, 70)
        z, y = z_lip + 28, y_lip
    lv.checkpoint(0, z - 10, y, width, 85)
    z_lip, y_lip = lv.incline(0, z, y, 10, 10, width)
    z_end, y_end = lv.incline(0, z_lip + 18, y_lip - 3, 40, -14, width + 4, color=PAD, what="LandingRamp",
                              target=(0.1, 0.5))
    lv.sign("LAND", (width + 4) / 2 + 5, z_lip + 30, y_lip - 6)
    lv.road(0, z_end - 1, z_end + 85, y_end, width)
    lv.checkpoint(0, z_end + 20, y_end, width, 85)
    lv.finish_at(0, z_end + 55, y_end, width, 40)
    lv.void([0, -10, 200], [400, 10, 800])
    lv.dress(f"STUNT {k}", 200 + k)
    return lv.build()


STUNTS = [stunt_kickers, stunt_planks, stunt_corner, stunt_zigzag, stunt_steps]


# ------------------------------------------------------------------ cars, cameras, UI
def car(name, template, overrides, index):
    return {
        "name": name, "id": f"car_{name}", "template": template, "tag": "Player", "active": False,
        "position": [-200 - 10 * index, 1, -200], "overrides": overrides,
        "components": [{"type": "PlayerCarUtil", "finishCamara": f"car_{name}/FinishCameraRig"}],
        "children": [{
            "name": "FinishCameraRig", "active": False, "position": [0, 0, 0],
            "children": [{
                "name": "FinishCamera", "tag": "MainCamera", "position": [6, 3.2, 10], "rotation": [12, 211, 0],
                # Circles the car in unscaled time, so it keeps turning behind the level's result panel,
                # which stops the game clock.
                "components": [{"type": "Camera", "fieldOfView": 55, "farClipPlane": 1500},
                               {"type": "AudioListener"},
                               {"type": "CameraRotateArround", "target": f"car_{name}", "speedMod": 18}],
            }],
        }],
    }


def speed_readout():
    """The speed in the top left corner, 2 m in front of the camera: a dark plate with an orange edge and
    the number large over "KMH". The view is 60 degrees high, so at 2 m it spans 1.15 m up from the middle
    and 1.54 m to the side on a 4:3 screen (2.05 m at 16:9): the plate stays inside both."""
    x, y, w, h = -1.17, 0.815, 0.62, 0.56
    def quad(name, pos, scale, color):
        return {"name": name, "position": r3(pos), "scale": r3(scale),
                "components": [{"type": "MeshRenderer", "mesh": "quad", "shader": "Unlit/Color", "color": color,
                                "castShadows": False, "receiveShadows": False}]}
    plate = quad("SpeedPlate", [x, y, 2.0], [w, h, 1], [0.06, 0.07, 0.11])
    edge = quad("SpeedPlateEdge", [x, y - h / 2 + 0.015, 1.995], [w, 0.03, 1], [1.0, 0.55, 0.08])
    text = {"name": "SpeedReadout", "position": r3([x, y + 0.01, 1.99]),
            "components": [{"type": "TextMesh", "text": "0\nKMH", "characterSize": 0.06, "fontSize": 40,
                            "fontStyle": "Bold", "color": [1, 1, 1], "anchor": "MiddleCenter",
                            "alignment": "Center"},
                           {"type": "SpeedCalculator"}]}
    return [plate, edge, text]


def ui_call(method):
    return [{"target": "uiManager", "method": method}]


# On-screen driving controls: (name, control, anchor, position, size, label). Each is held while a
# pointer (a finger, or the mouse on a desktop) is down on it.
PEDALS = [
    ("LeftPedal", "Left", (0, 0), (90, 80), (120, 110), "<"),
    ("RightPedal", "Right", (0, 0), (230, 80), (120, 110), ">"),
    ("BrakePedal", "Brake", (1, 0), (-230, 80), (120, 110), "BRAKE"),
    ("GasPedal", "Gas", (1, 0), (-90, 90), (120, 130), "GAS"),
]


def control_mode_button():
    """The control-mode button: the icon of the mode a tap switches to, and the same in words under a
    "SWITCH TO" caption. The icon is its own element, since ControlButton sets the sprite of the image on
    its object and the button's plate is an image too."""
    return {"name": "ControlModeButton", "components": [
        rect((1, 1), (1, 1), (-215, -60), (180, 80)),
        {"type": "Image", "color": [0.2, 0.2, 0.25, 1], "cornerRadius": 12},
        {"type": "Button", "onClick": [{"target": "controllerUI", "component": "TouchControls",
                                        "method": "ChangeControl"}]}],
        "children": [
            {"name": "Icon", "components": [
                rect((0, 0.5), (0, 0.5), (40, 0), (56, 56)),
                {"type": "Image", "sprite": "Ramp/control_tilt", "color": [1, 1, 1, 0.95], "raycastTarget": False},
                {"type": "ControlButton", "controls": ["Ramp/control_buttons", "Ramp/control_tilt", "Ramp/control_wheel"],
                 "captions": ["BUTTONS", "TILT", "WHEEL"], "caption": "controlModeName"}]},
            label("Caption", "SWITCH TO", (0, 0.5), (120, 16), (110, 24), 15, color=(0.8, 0.8, 0.85), bold=False),
            dict(label("Mode", "TILT", (0, 0.5), (120, -10), (110, 34), 24), id="controlModeName"),
        ]}


def pedal(name, control, anchor, pos, size, text):
    return {"name": name, "components": [
        rect(anchor, anchor, pos, size),
        {"type": "Image", "color": [1, 1, 1, 0.22], "cornerRadius": 20},
        {"type": "TouchPedal", "control": control}],
        "children": [label("Label", text, (0.5, 0.5), (0, 0), size, 28 if len(text) > 1 else 54)]}


def ui():
    center = (0.5, 0.5)
    controls = {"name": "PlayerControllerUI", "id": "controllerUI",
                "components": [rect((0, 0), (1, 1)), {"type": "TouchControls"}],
                "children": [
                    control_mode_button(),
                ] + [pedal(*p) for p in PEDALS]}
    pause_button = button("PauseButton", "II", (1, 1), (-70, -60), (80, 80), ui_call("PauseBtnCallback"),
                          color=(0.2, 0.2, 0.25), ident="pauseButton")
    # The sign over the word: "II" above, "PAUSE" below it.
    pause_button["children"][0]["components"][0]["anchoredPosition"] = [0, 10]
    pause_button["children"].append(label("Caption", "PAUSE", (0.5, 0.5), (0, -24), (80, 24), 16))
    # Escape presses the pause button while driving and the resume button while paused.
    pause_button["components"].append({"type": "KeyShortcut", "key": "Escape", "button": "pauseButton"})
    pause = panel("PausePanel", "pausePanel", "PAUSED", (0.16, 0.2, 0.3), [
        button("ResumeButton", "RESUME", center, (0, 40), (300, 70), ui_call("ResumeBtnCallback"),
               ident="resumeButton"),
        button("RestartButton", "RESTART", center, (0, -50), (300, 70), ui_call("RestartBtnCallback")),
        button("HomeButton", "HOME", center, (0, -140), (300, 70), ui_call("HomeBtnCallback")),
    ])
    pause["components"].append({"type": "KeyShortcut", "key": "Escape", "button": "resumeButton"})
    complete = panel("CompletePanel", "completePanel", "LEVEL COMPLETE", (0.1, 0.45, 0.2), [
        label("RewardTitle", "REWARD", center, (0, 90), (400, 40), 28, bold=False),
        {"name": "RewardAmount", "id": "rewardAmount", "components": [
            rect(center, center, (0, 40), (400, 60)),
            {"type": "Text", "text": "0", "fontSize": 52, "fontStyle": "Bold", "alignment": "MiddleCenter",
             "color": [1, 0.85, 0.2], "shadowColor": [0, 0, 0, 0.6]}]},
        button("NextButton", "NEXT", center, (0, -50), (300, 70), ui_call("NextBtnCallback")),
        button("RestartButton", "RESTART", center, (-125, -150), (220, 64), ui_call("RestartBtnCallback")),
        button("HomeButton", "HOME", center, (125, -150), (220, 64), ui_call("HomeBtnCallback")),
    ])
    failed = panel("FailedPanel", "failedPanel", "LEVEL FAILED", (0.5, 0.12, 0.1), [
        button("RestartButton", "RESTART", center, (0, 0), (300, 70), ui_call("RestartBtnCallback")),
        button("HomeButton", "HOME", center, (0, -100), (300, 70), ui_call("HomeBtnCallback")),
    ])
    loading = {"name": "LoadingPanel", "id": "loadingPanel", "active": False, "components": [
        rect((0, 0), (1, 1)), {"type": "Image", "color": [0.05, 0.06, 0.1, 1]}],
        "children": [label("Loading", "LOADING...", center, (0, 0), (600, 80), 48)]}
    return {
        "name": "GameUI", "id": "gameUI",
        "components": [{"type": "Canvas", "sortingOrder": 0},
                       {"type": "gameplayController", "PlayerControllerUI": "controllerUI"}],
        # Later siblings draw on top: the loading screen covers everything.
        "children": [controls, pause_button, pause, complete, failed, loading],
    }


def scene():
    mega = [mega_level(k, p) for k, p in enumerate(MEGA)]
    stunt = [f(k + 1) for k, f in enumerate(STUNTS)]
    first_stunt = stunt[0]["id"]

    def entry(level):
        return {"startPoint": f"{level['id']}/StartPoint", "levelObjs": level["id"]}

    stunt_entries = [entry(stunt[0])] + [entry(l) for l in stunt]
    objects = [
        # First in the scene: the renderer looks the settings up several times a frame, from the top.
        {"name": "RenderSettings", "components": [{
            "type": "RenderSettings", "skyColor": [0.22, 0.45, 0.85], "horizonColor": [0.80, 0.89, 0.97],
            "groundColor": [0.36, 0.52, 0.30], "ambientSkyColor": [0.58, 0.66, 0.78],
            "ambientGroundColor": [0.30, 0.34, 0.24], "fogColor": [0.78, 0.86, 0.95], "fogStart": 260,
            "fogEnd": 1400}]},
        {"name": "Sun", "rotation": [50, -30, 0],
         "components": [{"type": "Light", "intensity": 1.1}]},
        # The park's grass under every level, drawn only: the game-over zones end a fall before it.
        {"name": "Park", "position": [2400, GROUND_Y - 0.5, 300], "scale": [7200, 1, 2600],
         "components": [{"type": "MeshRenderer", "mesh": "box", "color": WHITE, "texture": "ramp_grass",
                         "tiling": [180, 65], "castShadows": False}]},
        {"name": "MegaRampHandler", "id": "handler", "components": [
            {"type": "MegaRampHandler",
             "playerCars": [f"car_{name}" for name, _, _ in CARS],
             "megaLvlsArr": [entry(l) for l in mega],
             "stuntLvlsArr": stunt_entries},
            {"type": "RampAutopilot", "targetSpeed": 90, "arriveRadius": 7}]},
        {"name": "UIManager", "id": "uiManager", "components": [
            {"type": "UI_Manager", "completePanel": "completePanel", "pausePanel": "pausePanel",
             "failedPanel": "failedPanel", "LoadingPanel": "loadingPanel", "rewardAmount": "rewardAmount"}]},
        {"name": "GameplayCameraRig", "id": "cameraRig", "position": [0, 34, -6],
         "components": [{"type": "FollowCamera", "distance": 10, "height": 4, "lookHeight": 1.2}],
         "children": [{"name": "CameraPivot", "children": [{
             "name": "Main Camera", "tag": "MainCamera",
             "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 1500},
                            {"type": "AudioListener"}],
             "children": speed_readout()}]}]},
    ]
    objects += [car(name, template, overrides, i) for i, (name, template, overrides) in enumerate(CARS)]
    objects += mega + stunt
    objects.append(ui())
    assert first_stunt
    return {"comment": "Generated by tools/gen_megaramp.py; edit the generator, not this file.", "objects": objects}


def main():
    text = json.dumps(scene(), indent=1) + "\n"
    if "--check" in sys.argv:
        with open(SCENE) as f:
            if f.read() != text:
                print("assets/scenes/MegaRamp.json is not what tools/gen_megaramp.py writes", file=sys.stderr)
                return 1
        return 0
    with open(SCENE, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
