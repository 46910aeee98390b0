#!/usr/bin/env python3
"""Builds the race track scenes assets/scenes/<Track>.json.

    tools/gen_tracks.py            writes every track
    tools/gen_tracks.py --check    exits non-zero when a committed track differs from what it would write

A track is a closed route: route nodes about 25 m apart under "Route" (which carries the WaypointCircuit),
and around them everything the race needs, all placed along the same Catmull-Rom spline the game follows
(positions by route distance, distances measured along the chords between nodes, exactly as
WaypointCircuit does):

- a flat ground on layer "Ground" and a road ribbon 14 m wide along the spline;
- barriers on both sides, short static boxes on layer "Ground" (knocked-out and respawning racers, on
  "IgnoreCollision", still hit them);
- the finish line, a trigger tagged "FinishLine" 50 m before node 0, so that a racer's look-ahead target
  (20 m and more ahead of it) reaches node 0 only after the racer has crossed the line at the start;
- a grid of 12 spawn points behind the line in two staggered columns (the benchmark track "BenchOval":
  100 in three, so that races of up to 100 racers can be run and measured);
- time checkpoints at a quarter, a half and three quarters of the loop and two speed traps on the
  straightest stretches, all triggers across the road;
- brake zones (triggers with a Brakezone) where the AI must be slower than its top speed: from the
  braking distance before each bend through the bend, in 15 m pieces, each capped at the speed the
  slowest bend ahead allows less the braking still possible before it;
- nitro zones (triggers tagged "NitroTrigger", where the AI may fire its nitro) where the road opens out
  into a straight after each slow bend;
- the race manager with its data loader (on "SunsetOval" opening on the starting grid, which waits for
  its start button), the rank manager, a sun and an overview camera;
- the input bindings (InputManager) and the on-screen controls of a phone (MobileControlManager over a
  touch-steering and a tilt-steering layout of UIButtons, and the respawn and pause buttons); the
  layouts start hidden and the player's control shows the stored one on a phone.

Triggers sit on "Ground" as well, so that a racer on "IgnoreCollision" (respawned, knocked out) still
crosses them.
"""
import json
import math
import os
import sys

from gen_tracks_presentation import dress_track, marker_template_files

HERE = os.path.dirname(os.path.abspath(__file__))
SCENES = os.path.join(HERE, "..", "assets", "scenes")

ROAD_WIDTH = 14.0
BARRIER_OFFSET = ROAD_WIDTH / 2 + 1.5  # from the centre line to the barrier's centre
BARRIER_STEP = 8.0                     # route metres per barrier box
LINE_BEFORE_NODE0 = 50.0
GRID_SLOTS = 12
NODE_SPACING = 25.0
NODE_HEIGHT = 0.5

ASPHALT = [0.30, 0.31, 0.33]
GRASS = [0.30, 0.52, 0.24]
BARRIER_COLORS = [[0.85, 0.15, 0.12], [0.95, 0.95, 0.95]]
WHITE = [0.95, 0.95, 0.95]
CHECKPOINT = [0.2, 0.6, 1.0, 0.35]
SPEEDTRAP = [1.0, 0.75, 0.1, 0.35]

# The AI's speed plan for brake zones (km/h, m/s², metres).
AI_TOP_SPEED = 170.0     # the race car's top speed
AI_LATERAL_GRIP = 8.0    # sideways acceleration allowed in a bend
AI_BRAKING = 6.0         # deceleration planned before a bend
BEND_WINDOW = 30.0       # route metres over which a bend's heading change is measured
ZONE_LENGTH = 15.0
ZONE_BELOW = 0.95        # a zone only where the plan is below this share of the top speed
SLOW_CORNER = 0.75       # a bend is slow where it allows less than this share of the top speed
NITRO_STRAIGHT = 60.0    # route metres of open road a nitro zone needs after a slow bend
NITRO_LENGTH = 20.0
CHECKPOINT_PACE = 1.75    # a checkpoint race's clock: the brake-zone plan's time for a stretch times this
CHECKPOINT_START = 15.0  # seconds more for the first checkpoint: a standing start, a crowded first bend

OPPONENTS = ["PlayerVehicles/Opponent_Red", "PlayerVehicles/Opponent_Blue", "PlayerVehicles/Opponent_Green",
             "PlayerVehicles/Opponent_Yellow", "PlayerVehicles/Opponent_Purple", "PlayerVehicles/Opponent_Orange",
             "PlayerVehicles/Opponent_Teal"]
REWARDS = [
    {"currency": 1500, "vehicleUnlock": "", "trackUnlock": ""},
    {"currency": 900, "vehicleUnlock": "", "trackUnlock": ""},
    {"currency": 500, "vehicleUnlock": "", "trackUnlock": ""},
    {"currency": 250, "vehicleUnlock": "", "trackUnlock": ""},
]


def r3(v):
    return [round(float(x), 3) for x in v]


# ---------------------------------------------------------------- shapes (x, z in metres)

def stadium(straight, radius):
    """Two straights joined by half circles, counter-clockwise seen from above (+y)."""
    def at(s):
        total = 2 * straight + 2 * math.pi * radius
        s %= total
        if s < straight:
            return (-straight / 2 + s, -radius)
        s -= straight
        if s < math.pi * radius:
            a = -math.pi / 2 + s / radius
            return (straight / 2 + radius * math.cos(a), radius * math.sin(a))
        s -= math.pi * radius
        if s < straight:
            return (straight / 2 - s, radius)
        s -= straight
        a = math.pi / 2 + s / radius
        return (-straight / 2 + radius * math.cos(a), radius * math.sin(a))
    return at, 2 * straight + 2 * math.pi * radius


def polar(r_of_theta, samples=4000):
    """A closed curve r(theta), re-parameterised by arc length."""
    pts = []
    for k in range(samples):
        t = 2 * math.pi * k / samples
        r = r_of_theta(t)
        pts.append((r * math.cos(t), r * math.sin(t)))
    return by_arc_length(pts)


def rounded_rectangle(width, height, radius, chicane=None):
    """A rectangle with round corners; `chicane` = (depth, length) bends the top straight inwards."""
    pts = []
    hw, hh = width / 2 - radius, height / 2 - radius
    corners = [(hw, -hh, -math.pi / 2), (hw, hh, 0.0), (-hw, hh, math.pi / 2), (-hw, -hh, math.pi)]
    for cx, cz, a0 in corners:
        for k in range(60):
            a = a0 + (math.pi / 2) * k / 60
            pts.append((cx + radius * math.cos(a), cz + radius * math.sin(a)))
    dense = densify(pts, 1.0)
    if chicane:
        depth, length = chicane
        out = []
        for x, z in dense:
            if z > hh and abs(x) < length / 2:
                u = x / (length / 2)
                z -= depth * 0.5 * (1 + math.cos(math.pi * u))
            out.append((x, z))
        dense = out
    return by_arc_length(dense)


def densify(pts, step):
    out = []
    n = len(pts)
    for k in range(n):
        a, b = pts[k], pts[(k + 1) % n]
        d = math.dist(a, b)
        m = max(1, int(d / step))
        for j in range(m):
            t = j / m
            out.append((a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
    return out


def by_arc_length(pts):
    n = len(pts)
    acc = [0.0]
    for k in range(n):
        acc.append(acc[-1] + math.dist(pts[k], pts[(k + 1) % n]))
    total = acc[-1]

    def at(s):
        s %= total
        lo, hi = 0, n
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if acc[mid] <= s:
                lo = mid
            else:
                hi = mid
        a, b = pts[lo], pts[(lo + 1) % n]
        seg = acc[lo + 1] - acc[lo]
        t = 0 if seg == 0 else (s - acc[lo]) / seg
        return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
    return at, total


# ---------------------------------------------------------------- the game's route maths

class Route:
    """WaypointCircuit's tables and queries, float for float in spirit (Python doubles here)."""

    def __init__(self, nodes):
        self.points = nodes + [nodes[0]]
        self.n = len(nodes)
        self.distances = [0.0]
        for k in range(self.n):
            a, b = nodes[k], nodes[(k + 1) % self.n]
            self.distances.append(self.distances[-1] + math.dist(a, b))
        self.length = self.distances[-1]

    def position(self, dist):
        L, n = self.length, self.n
        dist = dist - math.floor(dist / L) * L
        dist = min(max(dist, 0.0), L)
        point = 0
        while point < n and self.distances[point] < dist:
            point += 1
        p0n, p1n, p2n, p3n = (point - 2) % n, (point - 1) % n, point % n, (point + 1) % n
        lo, hi = self.distances[p1n], self.distances[point]
        i = 0.0 if hi == lo else min(max((dist - lo) / (hi - lo), 0.0), 1.0)
        P0, P1, P2, P3 = (self.points[p] for p in (p0n, p1n, p2n, p3n))
        return tuple(
            0.5 * (2 * P1[c] + (P2[c] - P0[c]) * i + (2 * P0[c] - 5 * P1[c] + 4 * P2[c] - P3[c]) * i * i +
                   (-P0[c] + 3 * P1[c] - 3 * P2[c] + P3[c]) * i * i * i) for c in range(3))

    def frame(self, dist):
        """Position, unit forward and unit right (on the ground plane) at a route distance."""
        p = self.position(dist)
        q = self.position(dist + 0.1)
        fx, fz = q[0] - p[0], q[2] - p[2]
        m = math.hypot(fx, fz) or 1.0
        fx, fz = fx / m, fz / m
        # With y up and z forward, right is (z, 0, -x) of forward.
        return p, (fx, 0.0, fz), (fz, 0.0, -fx)

    def yaw(self, dist):
        _, f, _ = self.frame(dist)
        return math.degrees(math.atan2(f[0], f[2]))

    def bend(self, dist, ahead=40.0):
        """Heading change in degrees over the next `ahead` metres."""
        a, b = self.yaw(dist), self.yaw(dist + ahead)
        return abs((b - a + 180) % 360 - 180)


def plan_time(plan, step, a, b, length):
    """Seconds to drive from route distance a forward to b (round the line when b is behind a) at the
    speed plan `plan` (km/h, one entry per `step` metres from the route's start)."""
    span = (b - a) % length
    n = len(plan)
    t, d = 0.0, 0.0
    while d < span:
        piece = min(step, span - d)
        t += piece / (plan[int(((a + d) % length) / step) % n] / 3.6)
        d += piece
    return t


# ---------------------------------------------------------------- scene pieces

def box(name, pos, yaw, size, color, layer="Ground", trigger=False, tag=None, extra=None, visible=True):
    obj = {"name": name, "layer": layer, "position": r3(pos), "rotation": [0, round(yaw, 3), 0]}
    if tag:
        obj["tag"] = tag
    comps = [{"type": "BoxCollider", "size": r3(size), "isTrigger": trigger}]
    if extra:
        comps.extend(extra)
    obj["components"] = comps
    if visible:
        shader = "Transparent/Diffuse" if len(color) == 4 else "Standard"
        obj["children"] = [{"name": "Visual", "layer": layer, "scale": r3(size),
                            "components": [{"type": "MeshRenderer", "mesh": "box", "color": color, "shader": shader,
                                            "castShadows": not trigger}]}]
    return obj


def build(name, shape, start, laps=3, title="", slots=GRID_SLOTS, columns=2, starting_grid=False):
    at, total = shape
    count = max(8, int(round(total / NODE_SPACING)))
    step = total / count
    nodes = []
    for k in range(count):
        x, z = at(start + k * step)
        # Nodes ride at the height of a car's root on the road: a respawn puts the car on its node.
        nodes.append((x, NODE_HEIGHT, z))
    route = Route(nodes)
    L = route.length

    objects = []
    line = L - LINE_BEFORE_NODE0

    rm = {"type": "RaceManager",
          "loadRacePreferences": True,
          "_raceType": "Circuit",
          "_playerSpawnPosition": "Randomized",
          "_aiSpawnType": "Randomized",
          "totalRacers": 8,
          "totalLaps": laps,
          "playerStartRank": 8,
          "initialCheckpointTime": None,  # set with the time checkpoints below
          "eliminationTime": 30,
          "pathContainer": "route",
          "spawnpointContainer": "grid",
          "checkpointContainer": "checkpoints",
          "playerCar": "PlayerVehicles/RaceCar",
          "opponentCars": OPPONENTS,
          "raceRewards": REWARDS}
    if starting_grid:
        # The race opens on the starting grid (its panel and the camera circling the player's car) and
        # waits for the start button.
        rm["showStartingGrid"] = True
    objects.append({"name": "RaceManager", "components": [rm, {"type": "DataLoader"}]})
    objects.append({"name": "RankManager", "components": [{"type": "RankManager"}]})

    node_objs = [{"name": "Node%02d" % k, "id": "node%d" % k, "position": r3(p)} for k, p in enumerate(nodes)]
    objects.append({"name": "Route", "id": "route",
                    "components": [{"type": "WaypointCircuit",
                                    "waypointList": {"items": ["node%d" % k for k in range(count)]}}],
                    "children": node_objs})

    # Ground and road.
    xs = [p[0] for p in nodes]
    zs = [p[2] for p in nodes]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    gw, gd = max(xs) - min(xs) + 400, max(zs) - min(zs) + 400
    objects.append({"name": "Ground", "layer": "Ground", "position": r3((cx, -0.5, cz)),
                    "components": [{"type": "BoxCollider", "size": r3((gw, 1, gd))}],
                    "children": [{"name": "Grass", "layer": "Ground", "position": [0, 0.5, 0], "scale": r3((gw, 1, gd)),
                                  "components": [{"type": "MeshRenderer", "mesh": "plane", "color": GRASS,
                                                  "castShadows": False}]}]})
    ribbon = []
    d = 0.0
    while d < L - 1.0:
        x, y, z = route.position(d)
        ribbon.append(r3((x, y - NODE_HEIGHT, z)))
        d += 3.0
    objects.append({"name": "Road", "layer": "Ground",
                    "components": [{"type": "RibbonMesh", "points": ribbon, "width": ROAD_WIDTH, "closed": True,
                                    "uvPerUnit": 0.1, "heightOffset": 0.05},
                                   {"type": "MeshRenderer", "color": ASPHALT, "texture": "asphalt",
                                    "castShadows": False}]})

    # Barriers: short boxes centred on the offset line, one per BARRIER_STEP of route.
    barriers = []
    k = 0
    d = 0.0
    while d < L - 0.5:
        d1 = min(d + BARRIER_STEP, L)
        for side in (-1, 1):
            p0, _, r0 = route.frame(d)
            p1, _, r1 = route.frame(d1)
            a = (p0[0] + side * BARRIER_OFFSET * r0[0], p0[2] + side * BARRIER_OFFSET * r0[2])
            b = (p1[0] + side * BARRIER_OFFSET * r1[0], p1[2] + side * BARRIER_OFFSET * r1[2])
            length = math.dist(a, b)
            if length < 0.2:
                continue
            yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
            mid = ((a[0] + b[0]) / 2, 0.6, (a[1] + b[1]) / 2)
            barriers.append(box("Barrier%03d" % k, mid, yaw, (0.8, 1.2, length + 0.4),
                                BARRIER_COLORS[int(d / BARRIER_STEP) % 2]))
            k += 1
        d = d1
    objects.append({"name": "Barriers", "children": barriers})

    # The grid behind the line: staggered columns facing along the route (two 7 m apart, or three 4.5 m
    # apart); each slot 7 m behind the one before (3.5 m with three columns).
    spawns = []
    row = 7.0 if columns == 2 else 3.5
    for s in range(slots):
        dist = line - 10.0 - row * s
        p, f, r = route.frame(dist)
        side = (-3.5 if s % 2 == 0 else 3.5) if columns == 2 else (-4.5, 0.0, 4.5)[s % 3]
        pos = (p[0] + side * r[0], 0.5, p[2] + side * r[2])
        spawns.append({"name": "Spawnpoint%02d" % (s + 1), "position": r3(pos), "rotation": [0, round(route.yaw(dist), 3), 0]})
    objects.append({"name": "Spawnpoints", "id": "grid",
                    "components": [{"type": "SpawnpointContainer", "spawnpointColor": [1, 0, 0, 0.5]}],
                    "children": spawns})

    # Finish line and checkpoints: triggers across the road, 3 m deep, 6 m high.
    gate = (ROAD_WIDTH + 4.0, 6.0, 3.0)
    p, _, _ = route.frame(line)
    finish = box("FinishLine", (p[0], 3.0, p[2]), route.yaw(line), gate, WHITE, trigger=True, tag="FinishLine",
                 visible=False)
    finish["children"] = [{"name": "Stripe", "layer": "Ground", "position": [0, -2.95, 0], "scale": r3((ROAD_WIDTH, 0.05, 2.0)),
                           "components": [{"type": "MeshRenderer", "mesh": "box", "color": WHITE, "castShadows": False}]}]
    objects.append(finish)
    add_time_trial_start(objects, rm, route, line)

    # Brake zones: the speed each stretch allows (v = sqrt(grip x radius), radius = window / heading
    # change), then the plan that brakes in time for every slower stretch ahead.
    step = 5.0
    samples = [j * step for j in range(int(L / step))]
    allowed = []
    for dist in samples:
        angle = math.radians(route.bend(dist, BEND_WINDOW))
        v = AI_TOP_SPEED if angle < 1e-4 else min(AI_TOP_SPEED, math.sqrt(AI_LATERAL_GRIP * BEND_WINDOW / angle) * 3.6)
        allowed.append(v)
    plan = list(allowed)
    for _ in range(2):  # twice round, so the bends after the line plan the braking before it
        for j in range(len(samples) - 1, -1, -1):
            nxt = plan[(j + 1) % len(samples)] / 3.6
            plan[j] = min(plan[j], math.sqrt(nxt * nxt + 2 * AI_BRAKING * step) * 3.6)
    # Time checkpoints and the checkpoint race's clock. A racer starts with the time to reach the first
    # checkpoint from the back of the grid, and each checkpoint adds the time to reach the next one (the
    # third: round the line to the first of the next lap). Each stretch's time is what the brake-zone plan
    # needs for it, stretched by CHECKPOINT_PACE so that a slow driver still makes it; the start adds
    # CHECKPOINT_START for getting away from a standstill in a crowd. So the clock follows the track: a
    # long lap with slow bends gives more time than a short fast one.
    fracs = (0.25, 0.5, 0.75)
    back_of_grid = line - 10.0 - row * (slots - 1)
    rm["initialCheckpointTime"] = math.ceil(plan_time(plan, step, back_of_grid, fracs[0] * L, L) * CHECKPOINT_PACE
                                            + CHECKPOINT_START)
    checkpoints = []
    for k, frac in enumerate(fracs):
        dist = frac * L
        nxt = fracs[(k + 1) % len(fracs)] * L
        budget = math.ceil(plan_time(plan, step, dist, nxt, L) * CHECKPOINT_PACE)
        p, _, _ = route.frame(dist)
        checkpoints.append(box("Checkpoint%d" % (k + 1), (p[0], 3.0, p[2]), route.yaw(dist), gate, CHECKPOINT,
                               trigger=True,
                               extra=[{"type": "Checkpoint", "checkpointType": "TimeCheckpoint", "timeToAdd": budget}]))

    zones = []
    d = 0.0
    while d + ZONE_LENGTH <= L:
        j0, j1 = int(d / step), int((d + ZONE_LENGTH) / step)
        cap = min(plan[j % len(samples)] for j in range(j0, j1 + 1))
        if cap < ZONE_BELOW * AI_TOP_SPEED:
            mid = d + ZONE_LENGTH / 2
            p, _, _ = route.frame(mid)
            zones.append(box("Brakezone%03d" % len(zones), (p[0], 3.0, p[2]), route.yaw(mid),
                             (ROAD_WIDTH + 4.0, 6.0, ZONE_LENGTH), WHITE, trigger=True, visible=False,
                             extra=[{"type": "Brakezone", "targetSpeed": round(cap, 1)}]))
        d += ZONE_LENGTH
    objects.append({"name": "Brakezones", "children": zones})

    # Nitro zones: where the road opens out after a slow bend (the first point past it from which the next
    # NITRO_STRAIGHT metres allow nearly the top speed), a trigger tagged "NitroTrigger" across the road.
    n = len(samples)
    ahead = int(NITRO_STRAIGHT / step)
    nitro = []
    slow = False
    for j in range(2 * n):  # twice round, so a bend just before the wrap is seen
        k = j % n
        if allowed[k] < SLOW_CORNER * AI_TOP_SPEED:
            slow = True
        elif slow and all(allowed[(k + i) % n] >= ZONE_BELOW * AI_TOP_SPEED for i in range(ahead)):
            slow = False
            dist = samples[k] + NITRO_LENGTH / 2
            if j >= n and any(abs(dist - d) < 1.0 for d in nitro):
                break
            nitro.append(dist)
    nitro_zones = []
    for dist in sorted(set(round(d, 3) for d in nitro)):
        p, _, _ = route.frame(dist)
        nitro_zones.append(box("NitroZone%02d" % len(nitro_zones), (p[0], 3.0, p[2]), route.yaw(dist),
                               (ROAD_WIDTH + 4.0, 6.0, NITRO_LENGTH), WHITE, trigger=True, tag="NitroTrigger",
                               visible=False))
    objects.append({"name": "NitroZones", "children": nitro_zones})

    # Speed traps where the route is straightest, at least a quarter of the loop apart.
    scored = sorted(((route.bend(d), d) for d in [L * j / 200 for j in range(200)]), key=lambda t: t[0])
    traps = []
    for b, dist in scored:
        # Not on the grid or just after the line: a racer starting behind a trap would be measured at
        # walking pace.
        behind_line = (line - (dist + 20)) % L
        if all(min(abs(dist - t), L - abs(dist - t)) > L / 4 for t in traps) and 60 < L - behind_line and \
                behind_line > 150:
            traps.append(dist + 20)
        if len(traps) == 2:
            break
    for k, dist in enumerate(sorted(traps)):
        p, _, _ = route.frame(dist)
        checkpoints.append(box("SpeedTrap%d" % (k + 1), (p[0], 3.0, p[2]), route.yaw(dist), gate, SPEEDTRAP,
                               trigger=True, extra=[{"type": "Checkpoint", "checkpointType": "Speedtrap"}]))
    objects.append({"name": "Checkpoints", "id": "checkpoints", "components": [{"type": "CheckpointContainer"}],
                    "children": checkpoints})

    objects.append({"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 1.1}]})
    # A plain chase camera behind the grid, looking down it towards the line, for a track built without
    # its presentation; dress_track replaces it with the race cameras.
    back = line - 10.0 - row * slots - 35.0
    p, f, _ = route.frame(back)
    objects.append({"name": "ChaseCamera", "tag": "MainCamera", "position": r3((p[0], 14.0, p[2])),
                    "rotation": [18, round(route.yaw(back), 3), 0],
                    "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 3000},
                                   {"type": "FollowCamera", "followRate": 20.0, "distance": 11.0, "height": 6.0}]})

    objects.append({"name": "InputManager", "components": [{"type": "InputManager"}]})
    objects.append(mobile_controls())

    dress_track(name, objects, route, line, L, nodes)
    scene = {"comment": "%s: generated by tools/gen_tracks.py (route length %.1f m, %d nodes). Do not edit by hand."
                        % (title or name, L, count),
             "objects": objects}
    return scene, L


# ---------------------------------------------------------------- the time trial's flying start

TIME_TRIAL_LEAD_IN = 120.0  # route metres from the time trial's start point to the finish line


def add_time_trial_start(objects, rm, route, line):
    """The time trial's start point: on the centre line TIME_TRIAL_LEAD_IN metres before the finish line,
    facing along the route, so that the car rolls up to the line and crosses it at speed (the clock starts
    there). Far enough for the race car to reach racing speed from a standstill, and short of the grid's
    last slots on the shipped tracks' straights."""
    dist = line - TIME_TRIAL_LEAD_IN
    p, _, _ = route.frame(dist)
    objects.append({"name": "TimeTrialStartPoint", "id": "timeTrialStart",
                    "position": r3((p[0], NODE_HEIGHT, p[2])), "rotation": [0, round(route.yaw(dist), 3), 0]})
    rm["timeTrialStartPoint"] = "timeTrialStart"


# ---------------------------------------------------------------- surfaces

SAND = [0.86, 0.76, 0.52]
ROAD_SURFACE_Y = 0.04   # the road's collision surface, just under its ribbon
TERRAIN_Y = 0.02        # the sand trap's terrain, above the ground and under the road
TRAP_SIZE = 120.0       # metres on a side
TRAP_CELLS = 48         # weight map cells on a side


def route_of(scene):
    """The route of a built track, read back from its Route nodes."""
    route_obj = next(o for o in scene["objects"] if o["name"] == "Route")
    return Route([tuple(n["position"]) for n in route_obj["children"]])


def surface_manager():
    """Tarmac takes skidmarks and smokes; the grass beside it and the sand trap are penalty surfaces that
    throw up dirt when driven on fast."""
    return {"name": "SurfaceManager", "components": [{
        "type": "SurfaceManager",
        "physicMaterialSurface": [
            {"surfaceName": "Tarmac", "surfaceType": "OnRoad", "physicMaterial": "Tarmac",
             "skidParticle": "Effects/TyreSmoke", "skidSound": "skid", "allowSkidmark": True,
             "isPenaltySurface": False},
            {"surfaceName": "Grass", "surfaceType": "OffRoad", "physicMaterial": "Grass",
             "skidParticle": "Effects/GrassDust", "skidSound": "skid", "allowSkidmark": False,
             "isPenaltySurface": True}],
        "terrainSurfaceTypes": [
            {"surfaceName": "Sand", "surfaceType": "OffRoad", "texture": "Sand", "skidParticle": "Effects/SandDust",
             "skidSound": "skid", "allowSkidmark": True, "isPenaltySurface": True},
            {"surfaceName": "Grass", "surfaceType": "OffRoad", "texture": "Grass",
             "skidParticle": "Effects/GrassDust", "skidSound": "skid", "allowSkidmark": False,
             "isPenaltySurface": True}]}]}


def road_collider(route):
    """The road's own collision surface (physics material "Tarmac"): a strip of triangles along the
    route, the ribbon's width, so that the wheels know road from grass."""
    verts, tris = [], []
    d, L = 0.0, route.length
    while d < L - 1.0:
        p, _, r = route.frame(d)
        half = ROAD_WIDTH / 2
        verts.append(r3((p[0] - r[0] * half, ROAD_SURFACE_Y, p[2] - r[2] * half)))
        verts.append(r3((p[0] + r[0] * half, ROAD_SURFACE_Y, p[2] + r[2] * half)))
        d += 3.0
    n = len(verts) // 2
    for k in range(n):
        a, b = 2 * k, 2 * ((k + 1) % n)
        tris += [a, b, a + 1, b, b + 1, a + 1]
    return {"name": "RoadSurface", "layer": "Ground",
            "components": [{"type": "MeshCollider", "vertices": verts, "triangles": tris,
                            "material": {"name": "Tarmac"}}]}


def tightest_bend(route):
    """Route distance of the middle of the sharpest bend."""
    L = route.length
    return max(((route.bend(d, 30.0), d) for d in [L * j / 400 for j in range(400)]))[1] + 15.0


def sand_trap(route):
    """A flat terrain on the outside of the tightest bend with two texture layers: sand in the run-off
    along the road's edge, grass further out. Its visual is a sand-coloured patch under the road."""
    dist = tightest_bend(route)
    p, f, r = route.frame(dist)
    # The outside of the bend: the side the heading turns away from.
    yaw0, yaw1 = route.yaw(dist - 10), route.yaw(dist + 10)
    turn = (yaw1 - yaw0 + 180) % 360 - 180
    side = -1 if turn > 0 else 1
    cx, cz = p[0] + side * r[0] * 20.0, p[2] + side * r[2] * 20.0
    x0, z0 = cx - TRAP_SIZE / 2, cz - TRAP_SIZE / 2
    samples = [route.position(route.length * j / 1500) for j in range(1500)]
    weights = []
    for j in range(TRAP_CELLS):
        for i in range(TRAP_CELLS):
            x = x0 + (i + 0.5) * TRAP_SIZE / TRAP_CELLS
            z = z0 + (j + 0.5) * TRAP_SIZE / TRAP_CELLS
            near = min(math.hypot(x - q[0], z - q[2]) for q in samples)
            sand = 1.0 if near < 26.0 else 0.0
            weights += [sand, 1.0 - sand]
    res = 2
    terrain = {"type": "TerrainCollider", "material": {"name": "SandTrap"},
               "terrainData": {"heightmapResolution": res, "size": [TRAP_SIZE, 1.0, TRAP_SIZE],
                               "heights": [0.0] * (res * res), "alphamapWidth": TRAP_CELLS,
                               "alphamapHeight": TRAP_CELLS, "alphamapLayers": 2, "alphamaps": weights,
                               "layers": ["Sand", "Grass"]}}
    patch = {"name": "SandPatch", "layer": "Ground", "position": r3((TRAP_SIZE / 2, 0.005, TRAP_SIZE / 2)),
             "scale": r3((TRAP_SIZE, 1, TRAP_SIZE)),
             "components": [{"type": "MeshRenderer", "mesh": "plane", "color": SAND, "texture": "noise",
                             "castShadows": False}]}
    return {"name": "SandTrap", "layer": "Ground", "position": r3((x0, TERRAIN_Y, z0)),
            "components": [terrain], "children": [patch]}


def add_surfaces(scene):
    """Tarmac on the road, grass beside it, a layered sand trap at the tightest bend, and the skidmarks."""
    route = route_of(scene)
    for o in scene["objects"]:
        if o["name"] == "Ground":
            o["components"][0]["material"] = {"name": "Grass"}
    scene["objects"] += [surface_manager(), road_collider(route), sand_trap(route),
                         {"name": "Skidmarks", "components": [{"type": "Skidmark"}]}]
    return scene


def ui_rect(anchor, pos, size):
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": [0.5, 0.5],
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def ui_button(name, action, anchor, pos, size, text):
    return {"name": name, "components": [
        ui_rect(anchor, pos, size),
        {"type": "Image", "color": [1, 1, 1, 0.22], "cornerRadius": 20},
        {"type": "UIButton", "buttonAction": action}],
        "children": [{"name": "Label", "components": [
            ui_rect((0.5, 0.5), (0, 0), size),
            {"type": "Text", "text": text, "fontSize": 26 if len(text) > 1 else 54, "fontStyle": "Bold",
             "alignment": "MiddleCenter", "color": [1, 1, 1], "shadowColor": [0, 0, 0, 0.6]}]}]}


def mobile_controls():
    """The phone's on-screen controls: both layouts start hidden; the player's control shows one."""
    pedals = [
        ("BrakeButton", "Brake", (1, 0), (-230, 80), (120, 110), "BRAKE"),
        ("AccelerateButton", "Accelerate", (1, 0), (-90, 90), (120, 130), "GAS"),
        ("HandbrakeButton", "Handbrake", (1, 0), (-160, 220), (110, 80), "HAND"),
        ("NitroButton", "Nitro", (1, 0), (-60, 220), (80, 80), "N2O"),
    ]
    steer = [
        ("SteerLeftButton", "SteerLeft", (0, 0), (90, 80), (120, 110), "<"),
        ("SteerRightButton", "SteerRight", (0, 0), (230, 80), (120, 110), ">"),
    ]
    full = {"components": [ui_rect((0.5, 0.5), (0, 0), (0, 0)) | {"anchorMin": [0, 0], "anchorMax": [1, 1]}]}
    touch = dict(full, name="TouchPanel", id="touchPanel", active=False,
                 children=[ui_button(*b) for b in steer + pedals])
    tilt = dict(full, name="TiltPanel", id="tiltPanel", active=False, children=[ui_button(*b) for b in pedals])
    return {"name": "MobileControls", "components": [
        {"type": "Canvas", "sortingOrder": 0, "matchWidthOrHeight": 1},  # as the race HUD's canvas
        {"type": "MobileControlManager", "touchPanel": "touchPanel", "tiltPanel": "tiltPanel"}],
        # The race HUD has the pause and camera buttons at the top right; the respawn button sits left of them.
        "children": [touch, tilt,
                     ui_button("RespawnButton", "Respawn", (1, 1), (-260, -38), (110, 52), "RESET")]}


TRACKS = [
    # (scene name, shape, arc position of node 0, title, grid options)
    ("SunsetOval", stadium(320, 85), 230.0, "Sunset Oval", {"starting_grid": True}),
    ("CanyonLoop", polar(lambda t: 230 + 55 * math.cos(2 * t) + 25 * math.sin(3 * t)), 0.0, "Canyon Loop", {}),
    ("HarbourCircuit", rounded_rectangle(520, 280, 55, chicane=(40, 160)), 0.0, "Harbour Circuit", {}),
    # The benchmark track: a long oval whose first straight holds a grid of 100 (bench/race_throughput).
    ("BenchOval", stadium(620, 110), 620.0, "Bench Oval", {"slots": 100, "columns": 3}),
]


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, shape, start, title, grid in TRACKS:
        scene, length = build(name, shape, start, title=title, **grid)
        scene = add_surfaces(scene)
        text = json.dumps(scene, indent=1) + "\n"
        path = os.path.join(SCENES, name + ".json")
        if check:
            old = open(path).read() if os.path.exists(path) else ""
            if old != text:
                stale.append(name)
        else:
            with open(path, "w") as f:
                f.write(text)
            print("%s: %.1f m" % (name, length))
    for path, text in marker_template_files(os.path.join(HERE, "..", "assets", "templates")):
        if check:
            if not os.path.exists(path) or open(path).read() != text:
                stale.append(os.path.basename(path))
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("stale track scenes: " + ", ".join(stale) + " (run tools/gen_tracks.py)", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
