#!/usr/bin/env python3
"""Builds the framework vehicle templates under assets/templates/ (PlayerVehicles/ and Effects/).

    tools/gen_vehicles.py            writes every template and the line-up scene assets/scenes/VehicleLineup.json
    tools/gen_vehicles.py --check    exits non-zero when a committed template differs from what it would write

Four cars tuned apart (Apex holds the road, Slider drifts, Comet runs the fastest, Brute is heavy and
front-driven) and two motorbikes (Viper, a road bike; Scrambler, a dirt bike), each racer-ready: a
Statistics and ProgressTracker and the racer's driver from racer_drivers(). RaceCar is the player's race
vehicle and the Opponent_* templates are the grid's opponents, each one of those six with its own colour.

The player's vehicles carry a VehicleLivery: the garage's colour and rim options (gen_menu.py's lists)
as textures by position, so a race dresses the player's vehicle from the stored choices as the garage's
showroom does; the parts that take the paint and the rims are marked with a LiveryPart.

Cars are built on our wheel model: the root stands on the ground between the wheels, the wheel
colliders' mounts sit at the wheel centres' rest height plus the suspension's rest travel, and the body
has one box collider tagged with the root.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_menu  # noqa: E402  (the garage's vehicles, colour and rim options: the livery's textures)

TEMPLATES = os.path.join(HERE, "..", "assets", "templates")

BLACK = [0.06, 0.06, 0.07]
RIM = [0.75, 0.76, 0.8]
GLASS = [0.12, 0.16, 0.22]
# The cabin's glass: tinted and see-through, so the driver shows from outside as from the chase camera
# (blended after the opaque parts; it casts no shadow, so the sun lights the cabin).
CLEAR_GLASS = dict(color=[0.16, 0.2, 0.26, 0.28], shader="Transparent/Diffuse", castShadows=False)
RED_LIGHT = [1.0, 0.08, 0.05]
HEAD_LIGHT = [1.0, 0.97, 0.8]
SKIN = [0.86, 0.66, 0.5]
LENS_OFF = [0.32, 0.03, 0.03]
GRILLE = [0.09, 0.09, 0.1]
CHROME = [0.82, 0.83, 0.86]
WHITE = [1.0, 1.0, 1.0]

# The garage's options by position, as its customise screen lists them: the texture each puts on a vehicle.
PAINT_TEXTURES = ["paint_" + name.lower() for _, name, _, _ in gen_menu.PAINTS]
RIM_TEXTURES = ["rim_" + name.lower() for _, name, _, _ in gen_menu.RIMS]
# The paint a garage vehicle shows before any customisation, by its race template.
GARAGE_PAINT = {v["resource"]: "paint_" + v["paint"] for v in gen_menu.VEHICLES}
PAINT_RGB = {"paint_" + name.lower(): list(rgb) for _, name, _, rgb in gen_menu.PAINTS}


def r3(v):
    return [round(float(x), 4) for x in v]


def racer_drivers(driving, cruise=150.0, grip=7.0):
    """The driver a racer carries: the AI driver, on for the opponents. The player's racer gets the player's
    control when it is spawned, or this AI under --autoplay and after a knock-out. The one place to change
    when the racers get another driver."""
    return [{"type": "OpponentControl", "enabled": driving, "sensorHeight": 0.6, "cautionSpeed": 0.5,
             "cautionAngle": 90, "overtakeStrength": 3, "respawnTime": 8}]


def camera_anchors(eye, hood, eye_pitch=3, hood_pitch=3, eye_reach=1.6, hood_reach=0.6):
    """The race cameras' seats on a racer, in its own axes: the first-person view ("WheelCamera") at the
    driver's or rider's eye, and the bonnet view ("HoodCamera") low over the front, each looking ahead and
    a little down. Returns (wheel, hood): the player camera finds "WheelCamera" on the root or the chassis
    and "HoodCamera" on the chassis. The camera leaves out of each view the parts of the body that the eye
    is in, the near plane cuts, or the middle of the view meets nearer than the reach (the cabin around a
    driver, the windscreen in front of the eye, the rider's own helmet), so the seats need not be tuned to
    every body."""
    wheel = {"name": "WheelCamera", "position": r3(eye), "rotation": [eye_pitch, 0, 0],
             "components": [{"type": "ChildCameraPosition", "mode": "FirstPerson", "nearClipPlane": 0.08,
                             "clearReach": eye_reach}]}
    bonnet = {"name": "HoodCamera", "position": r3(hood), "rotation": [hood_pitch, 0, 0],
              "components": [{"type": "ChildCameraPosition", "mode": "Fixed", "nearClipPlane": 0.1,
                              "clearReach": hood_reach}]}
    return wheel, bonnet


def race_components(racer_name, vehicle_name):
    return [{"type": "Statistics", "racerDetails": {"racerName": racer_name, "vehicleName": vehicle_name}},
            {"type": "ProgressTracker"}]


def part(name, pos, scale, color, mesh="box", rotation=None, livery=None, **extra):
    """One drawn part. `color` is a colour, or a texture name (the garage's paint and rim textures carry
    their colour, drawn untinted). `livery` marks it as carrying the "Body" paint or a "Rim"."""
    obj = {"name": name, "position": r3(pos), "scale": r3(scale)}
    if rotation:
        obj["rotation"] = r3(rotation)
    if isinstance(color, str):
        comp = {"type": "MeshRenderer", "mesh": mesh, "color": WHITE, "texture": color}
    else:
        comp = {"type": "MeshRenderer", "mesh": mesh, "color": r3(color)}
    comp.update(extra)
    obj["components"] = [comp]
    if livery:
        obj["components"].append({"type": "LiveryPart", "slot": livery})
    return obj


def livery(vehicle_name):
    """The garage's options for a player vehicle: the name its choices are stored under and the texture of
    each option by position."""
    return {"type": "VehicleLivery", "vehicleName": vehicle_name, "paints": PAINT_TEXTURES, "rims": RIM_TEXTURES}


def rest_mount(radius, travel, mass, wheels, spring, target=0.5):
    """Height of a suspension mount above the root that puts the wheel centre `radius` above the ground
    at rest: the spring rests at `target` of its travel plus the static load's compression."""
    compression = target * travel + mass * 9.81 / wheels / spring
    return radius + max(0.02, travel - compression)


def wheel_model(name, wid, pos, radius, width, rim, side=1):
    """A tyre with a rim in it: a rim disc, a dark hub and crossed spokes that show the wheel turning. The
    rim parts carry the garage's rim option; `side` (-1 left, +1 right) puts the rim's face outwards."""
    d = radius * 2
    face = side * (width / 2)  # the tyre's outer face, in the wheel's own x
    return {"name": name, "id": wid, "position": r3(pos), "children": [
        part("Tyre", (0, 0, 0), (d, width, d), BLACK, mesh="cylinder", rotation=(0, 0, 90), smoothness=0.1),
        part("Sidewall", (face + side * 0.004, 0, 0), (d * 0.9, 0.01, d * 0.9), [0.12, 0.12, 0.13], mesh="cylinder",
             rotation=(0, 0, 90), smoothness=0.1),
        part("Rim", (face + side * 0.012, 0, 0), (d * 0.68, 0.016, d * 0.68), rim, mesh="cylinder",
             rotation=(0, 0, 90), livery="Rim", smoothness=0.85),
        part("Hub", (face + side * 0.03, 0, 0), (d * 0.2, 0.03, d * 0.2), GRILLE, mesh="cylinder", rotation=(0, 0, 90)),
        part("Spoke", (face + side * 0.024, 0, 0), (0.02, d * 0.62, 0.06), rim, livery="Rim", smoothness=0.85),
        part("Spoke2", (face + side * 0.024, 0, 0), (0.02, 0.06, d * 0.62), rim, livery="Rim", smoothness=0.85),
    ]}


def wheel_collider(name, wid, pos, radius, travel, side_stiffness, fwd_stiffness=1.0, skid=True):
    comps = [{"type": "WheelCollider", "radius": radius, "suspensionDistance": travel, "mass": 20,
              "suspensionSpring": {"spring": 30000, "damper": 3000, "targetPosition": 0.5},
              "forwardFriction": {"extremumSlip": 0.3, "extremumValue": 1.0, "asymptoteSlip": 0.8,
                                  "asymptoteValue": 0.6, "stiffness": fwd_stiffness},
              "sidewaysFriction": {"extremumSlip": 0.2, "extremumValue": 1.0, "asymptoteSlip": 0.5,
                                   "asymptoteValue": 0.75, "stiffness": side_stiffness},
              "layerMask": ["Default", "Ground"]},
             {"type": "Wheels"}]
    if skid:
        comps.append({"type": "AudioSource", "clip": "skid", "loop": True, "playOnAwake": False, "volume": 0,
                      "spatialBlend": 1, "minDistance": 3})
    return {"name": name, "id": wid, "position": r3(pos), "components": comps}


def emitter(name, clip, pos=(0, 0.6, 0), play=True):
    return {"name": name, "id": name.lower(), "position": r3(pos),
            "components": [{"type": "AudioSource", "clip": clip, "loop": True, "playOnAwake": play,
                            "spatialBlend": 1, "minDistance": 3, "volume": 0.8 if play else 0}]}


def nitro_group(points):
    return {"name": "Nitro", "id": "nitro", "children": [
        {"name": "Flame%d" % k, "position": r3(p), "rotation": [180, 0, 0], "components": [
            {"type": "ParticleSystem", "playOnAwake": True, "emitting": False, "emissionRate": 0, "startLifetime": 0.25,
             "startSpeed": 6, "startSize": 0.35, "endSize": 0.1, "startColor": [0.4, 0.7, 1.0, 0.9],
             "endColor": [1.0, 0.5, 0.1, 0], "coneAngle": 8, "alongForward": True, "maxParticles": 60,
             "shader": "Particles/Additive"}]} for k, p in enumerate(points)]}


# ---------------------------------------------------------------- cars

# Slip past which a wheel smokes, marks and screeches (forward slip ratio, sideways slip angle in radians).
# On our wheel model the tyres grip best at 0.3 and 0.2: marks start as a tyre nears its best grip, as in
# a hard launch.
SLIP_LIMITS = (0.2, 0.14)

CARS = {
    # Grip: planted, stiff anti-roll bars, grippy tyres, helpful steering.
    "Apex": dict(mass=1150, propulsion="RWD", engineTorque=820, brakeTorque=2600, handbrake=5000, topSpeed=205,
                 boost=500, brakeForce=5500, antiRoll=9000, downforce=60, steerHelper=0.8, traction=0.5,
                 maxSteer=30, side_front=1.35, side_rear=1.0, com=(0, 0.28, 0.05), spring=28000, damper=3000,
                 body=[0.92, 0.92, 0.94], dims=(1.84, 4.3), wheelbase=(1.4, -1.35), radius=0.35, style="coupe"),
    # Drift: loose rear, a small traction bonus (none in a drift race), little steering help, a strong
    # handbrake. Its foot brake is
    # mostly the body force: rear brakes that lock spin it (only the driven axle brakes).
    "Slider": dict(mass=1100, propulsion="RWD", engineTorque=880, brakeTorque=500, handbrake=7000, topSpeed=190,
                   boost=400, brakeForce=6500, antiRoll=6000, downforce=40, steerHelper=0.3, traction=0.25,
                   maxSteer=38, side_front=1.3, side_rear=0.95, sideLimit=0.1, com=(0, 0.3, 0.1), spring=26000, damper=2800,
                   body=[0.95, 0.4, 0.6], dims=(1.8, 4.2), wheelbase=(1.35, -1.3), radius=0.34, style="hatch"),
    # Top speed: long and low, more power, less lock.
    "Comet": dict(mass=1080, propulsion="RWD", engineTorque=900, brakeTorque=2600, handbrake=5000, topSpeed=255,
                  boost=700, brakeForce=6000, antiRoll=9000, downforce=80, steerHelper=0.7, traction=0.5,
                  maxSteer=24, side_front=1.3, side_rear=1.0, com=(0, 0.25, 0.0), spring=30000, damper=3200,
                  body=[0.98, 0.78, 0.1], dims=(1.9, 4.6), wheelbase=(1.55, -1.45), radius=0.35, style="wedge"),
    # Heavy: a big front-driven estate, soft and slow to turn, brakes from far.
    "Brute": dict(mass=2100, propulsion="FWD", engineTorque=1500, brakeTorque=3600, handbrake=7000, topSpeed=170,
                  boost=900, brakeForce=7000, antiRoll=14000, downforce=40, steerHelper=0.8, traction=0.5,
                  maxSteer=28, side_front=1.2, side_rear=1.2, com=(0, 0.35, 0.1), spring=48000, damper=5200,
                  body=[0.25, 0.42, 0.3], dims=(2.0, 4.9), wheelbase=(1.6, -1.6), radius=0.4, style="estate"),
}


def car_body(tuning, color):
    """The body on show: a rounded hull and cabin in the paint, glass all round, a grille, headlights and
    unlit tail lamps (the lit brake lamps are their own group, see car_template), a stripe on the sporty
    ones. Drawn only: the body's collider is one box whatever the shape."""
    w, length = tuning["dims"]
    style = tuning["style"]
    r = tuning["radius"]
    hull_h = 0.5 if style != "estate" else 0.65
    hull_y = r + hull_h / 2 - 0.1
    paint = dict(livery="Body", smoothness=0.75)
    parts = [part("Hull", (0, hull_y, 0), (w, hull_h, length), color, mesh="roundedbox", **paint)]
    top = hull_y + hull_h / 2
    if style == "coupe":
        cabin = ((0, top + 0.2, -0.25), (w * 0.82, 0.42, length * 0.45))
    elif style == "hatch":
        cabin = ((0, top + 0.24, -0.45), (w * 0.86, 0.5, length * 0.5))
    elif style == "wedge":
        cabin = ((0, top + 0.16, -0.35), (w * 0.78, 0.34, length * 0.36))
    else:
        cabin = ((0, top + 0.32, -0.55), (w * 0.92, 0.66, length * 0.62))
    (cx, cy, cz), (sx, sy, sz) = cabin
    # The glasshouse: a dark glass core with the painted roof over it, so the windows read all round.
    parts.append(part("Glass", (cx, cy - 0.02, cz), (sx, sy * 0.9, sz * 0.94), CLEAR_GLASS["color"],
                      mesh="roundedbox_soft", shader=CLEAR_GLASS["shader"], castShadows=False))
    parts.append(part("Roof", (cx, cy + sy * 0.42, cz - sz * 0.04), (sx * 0.94, 0.07, sz * 0.72), color,
                      mesh="roundedbox", **paint))
    for side in (-1, 1):
        parts.append(part("Pillar%s" % ("L" if side < 0 else "R"), (side * sx * 0.47, cy, cz),
                          (0.05, sy * 0.86, 0.08), color, livery="Body", smoothness=0.75))
    parts.append(part("Windscreen", (0, cy, cz + sz / 2 - 0.02), (sx * 0.88, sy * 0.74, 0.03), GLASS,
                      rotation=(-30, 0, 0), smoothness=0.95))
    parts.append(part("RearWindow", (0, cy, cz - sz / 2 + 0.02), (sx * 0.84, sy * 0.66, 0.03), CLEAR_GLASS["color"],
                      rotation=(30, 0, 0), shader=CLEAR_GLASS["shader"], castShadows=False))
    front, rear = length / 2, -length / 2
    parts.append(part("Grille", (0, hull_y - 0.02, front + 0.005), (w * 0.42, hull_h * 0.36, 0.04), GRILLE,
                      texture="stripes", tiling=[1, 4]))
    for side in (-1, 1):
        tag = "L" if side < 0 else "R"
        parts.append(part("Headlight" + tag, (side * w * 0.34, hull_y + 0.06, front - 0.02),
                          (w * 0.22, 0.12, 0.1), HEAD_LIGHT, mesh="roundedbox_soft", emission=[0.7, 0.7, 0.6],
                          smoothness=0.9))
        parts.append(part("TailLamp" + tag, (side * w * 0.35, hull_y + 0.08, rear + 0.01),
                          (w * 0.24, 0.12, 0.06), LENS_OFF, mesh="roundedbox", smoothness=0.9, castShadows=False))
        parts.append(part("Mirror" + tag, (side * (sx / 2 + 0.08), top + 0.08, cz + sz / 2 - 0.1),
                          (0.12, 0.08, 0.1), color, mesh="roundedbox", **paint))
    parts.append(part("Bumper", (0, r - 0.02, rear + 0.02), (w * 0.86, 0.14, 0.1), GRILLE, mesh="roundedbox"))
    parts.append(part("Splitter", (0, r - 0.07, front - 0.12), (w * 0.78, 0.05, 0.12), GRILLE, mesh="roundedbox"))
    if style in ("wedge", "coupe"):
        parts.append(part("Stripe", (0, top + 0.003, 0.3), (0.34, 0.01, length * 0.5), [0.96, 0.96, 0.96],
                          smoothness=0.7))
        parts.append(part("Spoiler", (0, top + 0.16, rear + 0.2), (w * 0.9, 0.05, 0.32), BLACK))
        # A white roundel on each door, the racer's decal.
        for side in (-1, 1):
            parts.append(part("Roundel%s" % ("L" if side < 0 else "R"), (side * (w / 2 + 0.004), hull_y + 0.02, 0.1),
                              (0.42, 0.01, 0.42), [0.97, 0.97, 0.97], mesh="cylinder", rotation=(0, 0, 90),
                              smoothness=0.6))
        for side in (-1, 1):
            parts.append(part("SpoilerStay%s" % ("L" if side < 0 else "R"), (side * w * 0.3, top + 0.07, rear + 0.2),
                              (0.05, 0.14, 0.12), BLACK))
    # The cockpit's steering wheel, behind the windscreen on the left.
    steering = {"name": "SteeringWheel", "id": "steeringwheel", "position": r3((-w * 0.22, cy - 0.02, cz + sz * 0.22)),
                "children": [part("Rim", (0, 0, 0), (0.36, 0.04, 0.36), BLACK, mesh="cylinder", rotation=(90, 0, 0))]}
    return parts, steering, top


def car_template(name, racer_name, color, player, driving, cruise=150.0, grip=7.0, rim=RIM):
    s = CARS[name]
    w, length = s["dims"]
    r = s["radius"]
    travel = 0.3
    track = w / 2 - 0.05
    front, rear = s["wheelbase"]
    mount_y = rest_mount(r, travel, s["mass"], 4, s["spring"])
    parts, steering, top = car_body(s, color)
    roof = next(p for p in parts if p["name"] == "Roof")
    rgb = PAINT_RGB.get(color, color) if isinstance(color, str) else color
    driver_obj, driver_goals = driver(rgb, steering["position"], r + 0.05, roof["position"][1] - roof["scale"][1] / 2)
    steering["children"] += driver_grips()
    wheels = [("FL", -track, front), ("FR", track, front), ("RL", -track, rear), ("RR", track, rear)]
    children = [{"name": "Body", "components": [{"type": "BoxCollider", "center": r3((0, r + 0.35, 0)),
                                                 "size": r3((w, 0.8, length))}]},
                {"name": "Chassis", "id": "chassis", "children": parts},
                steering, driver_obj] + driver_goals
    for label, x, z in wheels:
        stiff = s["side_front"] if label[0] == "F" else s["side_rear"]
        children.append(wheel_collider("Wheel" + label, label.lower(), (x, mount_y, z), r, travel, stiff))
    for label, x, z in wheels:
        children.append(wheel_model("Model" + label, label.lower() + "m", (x, r, z), r, 0.26, rim,
                                    -1 if x < 0 else 1))
    # Lit only while braking (the controller switches the group): bright lamps over the unlit lenses.
    hull_y = r + (0.5 if s["style"] != "estate" else 0.65) / 2 - 0.1
    children.append({"name": "BrakeLights", "id": "brakelights", "active": False, "children": [
        part("BrakeLight%s" % ("L" if side < 0 else "R"), (side * w * 0.35, hull_y + 0.08, -length / 2 - 0.01),
             (w * 0.25, 0.13, 0.06), RED_LIGHT, mesh="roundedbox", emission=[1.0, 0.1, 0.05], castShadows=False)
        for side in (-1, 1)]})
    children.append(nitro_group([(side * 0.4, r + 0.05, -length / 2 - 0.1) for side in (-1, 1)]))
    children.append(emitter("EngineAudio", "engine"))
    children.append(emitter("NitroAudio", "nitro", play=False))
    controller = {"type": "Car_Controller", "_propulsion": s["propulsion"], "_speedUnit": "KPH",
                  "FL_Wheel": "flm", "FR_Wheel": "frm", "RL_Wheel": "rlm", "RR_Wheel": "rrm",
                  "FL_WheelCollider": "fl", "FR_WheelCollider": "fr", "RL_WheelCollider": "rl",
                  "RR_WheelCollider": "rr", "engineTorque": s["engineTorque"], "brakeTorque": s["brakeTorque"],
                  "handbrakeTourque": s["handbrake"], "maxSteerAngle": s["maxSteer"], "topSpeed": s["topSpeed"],
                  "boost": s["boost"], "maxReverseSpeed": 40, "brakeForce": s["brakeForce"], "numberOfGears": 6,
                  "centerOfMass": r3(s["com"]), "antiRollAmount": s["antiRoll"], "downforce": s["downforce"],
                  "steerHelper": s["steerHelper"], "traction": s["traction"],
                  "forwardSlipLimit": SLIP_LIMITS[0], "sidewaySlipLimit": s.get("sideLimit", SLIP_LIMITS[1]),
                  "engineAudioSource": "engineaudio", "nitroAudioSource": "nitroaudio", "engineSound": "engine",
                  "nitroSound": "nitro", "crashSounds": ["crash"], "enableSlipstream": True, "enableNitro": True,
                  "brakelightGroup": "brakelights", "steeringWheel": "steeringwheel", "slipstreamRayHeight": 0.6,
                  "nitroGroup": "nitro", "wheelMass": 20, "suspensionSpring": s["spring"],
                  "suspensionDamper": s["damper"]}
    comps = [{"type": "Rigidbody", "mass": s["mass"], "drag": 0.01, "angularDrag": 0.0,
              "centerOfMass": r3(s["com"])}, controller]
    comps += race_components(racer_name, name)
    comps += racer_drivers(driving, cruise, grip)
    if player:
        comps.append(livery(name))
    # The driver's eye behind and above the steering wheel; the bonnet seat ahead of the windscreen.
    sx, sy, sz = steering["position"]
    wheel_cam, hood_cam = camera_anchors((sx, sy + 0.2, sz - 0.55), (0, top + 0.28, length / 2 * 0.45))
    chassis = next(c for c in children if c["name"] == "Chassis")
    chassis["children"] = chassis["children"] + [hood_cam]
    children = children + [wheel_cam]
    return {"comment": "%s: generated by tools/gen_vehicles.py. Do not edit by hand." % name,
            "name": name if player else "Opponent_" + racer_name, "id": "car",
            "tag": "Player" if player else "Untagged", "components": comps, "children": children}


# ---------------------------------------------------------------- motorbikes

BIKES = {
    # A road bike: quick, low, leans far.
    "Viper": dict(mass=240, engineTorque=420, brakeTorque=900, topSpeed=215, boost=450, brakeForce=1700,
                  downforce=12, steerHelper=0.5, traction=0.5, maxSteer=22, leanAmount=60, maxLean=40,
                  com=(0, 0.45, 0.0), spring=32000, damper=3000, body=[0.85, 0.1, 0.15], radius=0.32,
                  wheelbase=(0.72, -0.7), style="road"),
    # A dirt bike: tall, slower, softer, more lock; spins its rear wheel away from the line.
    "Scrambler": dict(mass=200, engineTorque=520, brakeTorque=800, topSpeed=175, boost=380, brakeForce=1400,
                      downforce=8, steerHelper=0.6, traction=0.6, maxSteer=30, leanAmount=50, maxLean=35,
                      com=(0, 0.5, 0.0), spring=26000, damper=2600, body=[0.95, 0.55, 0.05], radius=0.36,
                      wheelbase=(0.74, -0.72), style="dirt"),
}


def _sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def _add(a, b, s=1.0):
    return [a[0] + b[0] * s, a[1] + b[1] * s, a[2] + b[2] * s]


def _len(a):
    return math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)


def _unit(a):
    n = _len(a)
    return [a[0] / n, a[1] / n, a[2] / n]


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def bend_joint(top, end, l1, l2, bend):
    """Where a knee or elbow sits for bones of lengths l1 and l2 from `top` to `end`, bent towards the
    direction `bend`; an end out of reach is pulled in to 97 % of the limb's length."""
    d = _sub(end, top)
    dist = _len(d)
    u = _unit(d)
    if dist > 0.97 * (l1 + l2):
        dist = 0.97 * (l1 + l2)
    a = (l1 * l1 - l2 * l2 + dist * dist) / (2 * dist)
    h = math.sqrt(max(0.0, l1 * l1 - a * a))
    across = _sub(bend, [x * _dot(bend, u) for x in u])
    return _add(_add(top, u, a), _unit(across), h)


def segment(name, vec, thick, color, mesh="box"):
    """A bone's primitive in its joint's frame: a box (or cylinder) from the joint to the next joint at
    `vec`, `thick` across. Euler angles turn the part's +Z (pitch first, then yaw) along the bone."""
    length = _len(vec)
    u = _unit(vec)
    pitch = math.degrees(math.asin(max(-1.0, min(1.0, -u[1]))))
    yaw = math.degrees(math.atan2(u[0], u[2]))
    return part(name, [v * 0.5 for v in vec], (thick, thick, length), color, mesh=mesh, rotation=(pitch, yaw, 0),
                castShadows=True)


def figure(name, fid, seat, pose, suit, skin_or_helmet, boots, targets, look, lean):
    """A humanoid of boxes and spheres with an Animator naming its joints and an IKRacer posing it.

    `pose` holds the rest positions in the figure's own frame (its root on the seat): hips, shoulders,
    head, hands, feet, and the directions the elbows and knees bend to. `targets` are the ids of the hand
    and foot goals (on the bars or wheel, the pegs or pedals) and `look` the id of the point the head
    looks at. Joints hold no rotation at rest; each bone's primitive hangs in its joint's frame."""
    p = pose
    hips = p["hips"]
    spine = _add(hips, [0, 0.08, 0])
    neck = [0, p["shoulder"][1], p["shoulder"][2]]
    head = p["head"]
    ids = {}

    def jid(key):
        ids[key] = "%s_%s" % (fid, key)
        return ids[key]

    def limb(side, key, top, end, l1, l2, bend, parent, widths, colors, end_part):
        mid = bend_joint(top, end, l1, l2, bend)
        # The end joint goes where the bones reach (an end out of reach is pulled in).
        end = _add(mid, _unit(_sub(end, mid)), l2)
        upper = {"name": side + key[0], "id": jid(side + key[0]), "position": r3(_sub(top, parent)),
                 "children": [segment(side + key[0] + "Bone", _sub(mid, top), widths[0], colors[0]),
                              {"name": side + key[1], "id": jid(side + key[1]), "position": r3(_sub(mid, top)),
                               "children": [segment(side + key[1] + "Bone", _sub(end, mid), widths[1], colors[1]),
                                            {"name": side + key[2], "id": jid(side + key[2]),
                                             "position": r3(_sub(end, mid)), "children": [end_part]}]}]}
        return upper

    arms = []
    legs = []
    for side, sx in (("L", -1), ("R", 1)):
        shoulder = [sx * p["shoulder"][0], p["shoulder"][1], p["shoulder"][2]]
        hand = [sx * p["hand"][0], p["hand"][1], p["hand"][2]]
        bend = [sx * p["elbow"][0], p["elbow"][1], p["elbow"][2]]
        arms.append(limb(side, ("UpperArm", "Forearm", "Hand"), shoulder, hand, p["arm"][0], p["arm"][1], bend,
                         spine, (0.11, 0.09), (suit, suit),
                         part(side + "Glove", (0, 0, 0.03), (0.08, 0.05, 0.1), boots)))
        thigh = [sx * p["thigh"][0], hips[1] + p["thigh"][1], hips[2] + p["thigh"][2]]
        foot = [sx * p["foot"][0], p["foot"][1], p["foot"][2]]
        knee = [sx * p["knee"][0], p["knee"][1], p["knee"][2]]
        legs.append(limb(side, ("Thigh", "Shin", "Foot"), thigh, foot, p["leg"][0], p["leg"][1], knee,
                         hips, (0.15, 0.11), (suit, boots),
                         part(side + "Boot", (0, -0.03, 0.06), (0.1, 0.09, 0.24), boots)))
    torso = segment("Torso", _sub(neck, spine), 0.34, suit)
    torso["scale"][1] = 0.22
    spine_obj = {"name": "Spine", "id": jid("spine"), "position": r3(_sub(spine, hips)), "children": [
        torso,
        {"name": "Head", "id": jid("head"), "position": r3(_sub(head, spine)),
         "children": [part("HeadShape", (0, 0, 0), (0.26, 0.28, 0.28), skin_or_helmet, mesh="sphere", smoothness=0.9)]},
    ] + arms}
    hips_obj = {"name": "Hips", "id": jid("hips"), "position": r3(hips),
                "children": [part("Pelvis", (0, 0, 0), (0.32, 0.16, 0.22), suit), spine_obj] + legs}
    animator = {"type": "Animator", "hips": ids["hips"], "spine": ids["spine"], "head": ids["head"]}
    for side, word in (("L", "left"), ("R", "right")):
        for key, field in (("UpperArm", "UpperArm"), ("Forearm", "Forearm"), ("Hand", "Hand"),
                           ("Thigh", "Thigh"), ("Shin", "Shin"), ("Foot", "Foot")):
            animator[word + field] = ids[side + key]
    racer = {"type": "IKRacer", "seatPosition": r3(seat), "leftHandTarget": targets[0],
             "rightHandTarget": targets[1], "leftFootTarget": targets[2], "rightFootTarget": targets[3],
             "driverLookTarget": look, "lookSwing": 2.5, "bodyLean": lean}
    return {"name": name, "id": fid, "position": r3(seat), "components": [animator, racer],
            "children": [hips_obj]}


def goal(name, gid, pos, rotation=None):
    obj = {"name": name, "id": gid, "position": r3(pos)}
    if rotation:
        obj["rotation"] = r3(rotation)
    return obj


def lean_for_reach(hip_top, torso, shoulder_x, grip, arm, reach=0.75):
    """The shoulders' place for a torso of length `torso` hinged at `hip_top` (the figure's frame), leaned
    forward just so far that the grip at `grip` is `reach` of the arm's length away."""
    best = None
    for step in range(0, 86):
        a = math.radians(step)
        shoulder = [shoulder_x, hip_top[1] + torso * math.cos(a), hip_top[2] + torso * math.sin(a)]
        err = abs(math.dist(shoulder, [shoulder_x * 0 + grip[0], grip[1], grip[2]]) - reach * arm)
        if best is None or err < best[0]:
            best = (err, shoulder, a)
    return best[1], best[2]


# Where the hands hang at rest, from the grips: lower and nearer, so the IK visibly does the holding.
HANDS_AT_REST = (0.0, -0.12, -0.1)


def rider(color, seat, bars, pegs, dirt):
    """The motorbike's rider on the seat at `seat` (the chassis' frame), bent over the tank just so far
    that the hands reach the bars at `bars` (the grips hang under the handlebars, see rider_grips), the
    feet on the pegs at `pegs`. Returns the rider, the pegs and the look target."""
    suit = r3([c * 0.6 for c in color])
    arm = (0.3, 0.29)
    grip = [0.3, bars[1] - seat[1], bars[2] - seat[2]]
    shoulder, lean = lean_for_reach([0, 0.16, 0], 0.5 if not dirt else 0.54, 0.19, grip, sum(arm))
    head = _add(shoulder, [0, 0.22 * math.cos(lean) + 0.06, 0.22 * math.sin(lean)])
    head[0] = 0
    pose = {"hips": [0, 0.08, 0],
            "shoulder": shoulder,
            "head": head,
            "hand": _add(grip, HANDS_AT_REST),
            "elbow": [1.0, -0.2, -0.6], "arm": arm,
            "thigh": [0.11, -0.02, 0.04],
            "foot": [pegs[0], pegs[1] - seat[1], pegs[2] - seat[2]],
            "knee": [0.3, 0.8, 1.0], "leg": (0.42, 0.42)}
    targets = ("rider_grip_l", "rider_grip_r", "rider_peg_l", "rider_peg_r")
    figure_obj = figure("Rider", "rider", seat, pose, suit, color, BLACK, targets, "rider_look", 14 if not dirt else 9)
    feet = [goal("FootPegL", "rider_peg_l", (-pegs[0], pegs[1], pegs[2])),
            goal("FootPegR", "rider_peg_r", (pegs[0], pegs[1], pegs[2])),
            goal("RiderLook", "rider_look", (0, seat[1] + 0.7, seat[2] + 6.0))]
    return figure_obj, feet


def rider_grips():
    """The rider's hand goals, on the handlebars' ends (they turn with the bars)."""
    return [goal("GripL", "rider_grip_l", (-0.3, 0.0, 0.0)), goal("GripR", "rider_grip_r", (0.3, 0.0, 0.0))]


def driver(color, wheel, floor_y, roof):
    """The car's driver in the seat behind the steering wheel at `wheel` (the car's frame), sized so that
    the head stays under the `roof`, the seat as far back as leaves the hands on the rim at a quarter to
    three (see driver_grips) and the feet on the pedals in the footwell at `floor_y`. Returns the driver,
    the pedals and the look target."""
    suit = r3([0.2 + c * 0.3 for c in color])
    seat_y = floor_y + 0.1
    s = min(1.0, (roof - 0.04 - seat_y) / 0.92)
    arm = (0.3 * s, 0.28 * s)
    leg = (0.44 * s, 0.42 * s)
    shoulder = [0.19, 0.56 * s, -0.04]
    # The seat goes back until the grips are 70 % of an arm from the shoulders: a small driver under a low
    # roof must still reach the far grip with the wheel at full lock.
    dy = wheel[1] - seat_y - shoulder[1]
    dx = 0.17 - shoulder[0]
    ahead = math.sqrt(max(0.01, (0.7 * sum(arm)) ** 2 - dy * dy - dx * dx))
    seat = [wheel[0], seat_y, wheel[2] + 0.02 - shoulder[2] - ahead]
    grip = [0.17, wheel[1] - seat[1], wheel[2] - seat[2] - 0.02]
    thigh = [0.1, 0.08 * s, 0.02]
    pedal_y = -0.02
    pedal_z = thigh[2] + math.sqrt(max(0.01, (0.85 * sum(leg)) ** 2 - (thigh[1] - pedal_y) ** 2))
    pose = {"hips": [0, 0.08 * s, 0],
            "shoulder": shoulder,
            "head": [0, 0.78 * s, 0.0],
            "hand": _add(grip, HANDS_AT_REST),
            "elbow": [1.0, -1.0, -0.3], "arm": arm,
            "thigh": [0.1, 0.0, 0.02],
            "foot": [0.12, pedal_y + 0.05, pedal_z - 0.08],
            "knee": [0.1, 1.0, 0.2], "leg": leg}
    targets = ("driver_grip_l", "driver_grip_r", "driver_pedal_l", "driver_pedal_r")
    figure_obj = figure("Driver", "driver", seat, pose, suit, SKIN, BLACK, targets, "driver_look", 0)
    extras = [goal("PedalL", "driver_pedal_l", (seat[0] - 0.12, seat[1] + pedal_y, seat[2] + pedal_z), (-30, 0, 0)),
              goal("PedalR", "driver_pedal_r", (seat[0] + 0.12, seat[1] + pedal_y, seat[2] + pedal_z), (-30, 0, 0)),
              goal("DriverLook", "driver_look", (seat[0], seat[1] + 0.8, seat[2] + 6.0))]
    return figure_obj, extras


def driver_grips():
    """The driver's hand goals on the steering wheel's rim (they turn with the wheel)."""
    return [goal("WheelGripL", "driver_grip_l", (-0.17, 0.0, -0.02)),
            goal("WheelGripR", "driver_grip_r", (0.17, 0.0, -0.02))]


def bike_template(name, racer_name, color, player, driving, cruise=150.0, grip=7.0, rim=RIM):
    s = BIKES[name]
    r = s["radius"]
    travel = 0.25
    front, rear = s["wheelbase"]
    mount_y = rest_mount(r, travel, s["mass"], 2, s["spring"])  # the mass includes the rider
    dirt = s["style"] == "dirt"
    frame_y = r + (0.45 if dirt else 0.32)
    paint = dict(livery="Body", smoothness=0.8)
    body = [
        part("Frame", (0, frame_y, 0), (0.24, 0.26, 1.0), [0.2, 0.2, 0.22], mesh="roundedbox"),
        part("Tank", (0, frame_y + 0.24, 0.22), (0.36, 0.26, 0.52), color, mesh="roundedbox_soft", **paint),
        part("Seat", (0, frame_y + 0.2, -0.32), (0.3, 0.1, 0.56), BLACK, mesh="roundedbox_soft"),
        part("Tail", (0, frame_y + 0.22, -0.68), (0.26, 0.16, 0.34), color, mesh="roundedbox", **paint),
        part("TailLamp", (0, frame_y + 0.24, -0.855), (0.15, 0.07, 0.03), LENS_OFF, castShadows=False),
        part("Engine", (0, frame_y - 0.2, 0.05), (0.3, 0.3, 0.44), [0.35, 0.35, 0.38], mesh="roundedbox",
             smoothness=0.6),
        part("Exhaust", (0.16, frame_y - 0.22, -0.45), (0.1, 0.1, 0.7), CHROME, mesh="cylinder",
             rotation=(90, 0, 0), smoothness=0.9),
        part("Fork", (0, r + 0.3, front - 0.08), (0.2, 0.72, 0.05), CHROME, rotation=(-20, 0, 0)),
        part("SwingArm", (0, r + 0.05, rear * 0.5), (0.2, 0.06, abs(rear)), [0.2, 0.2, 0.22]),
        part("Headlight", (0, frame_y + 0.3, front - 0.02), (0.18, 0.16, 0.08), HEAD_LIGHT, mesh="roundedbox_soft",
             emission=[0.7, 0.7, 0.6]),
    ]
    if not dirt:
        body.append(part("Fairing", (0, frame_y + 0.3, front - 0.2), (0.42, 0.36, 0.3), color,
                         mesh="roundedbox_soft", **paint))
        body.append(part("Screen", (0, frame_y + 0.52, front - 0.28), (0.3, 0.18, 0.04), GLASS, rotation=(-30, 0, 0),
                         smoothness=0.95))
    else:
        body.append(part("Mudguard", (0, r * 2 + 0.06, front), (0.18, 0.04, 0.5), color, mesh="roundedbox",
                         **paint))
        body.append(part("NumberBoard", (0, frame_y + 0.3, front - 0.05), (0.26, 0.2, 0.03), WHITE,
                         rotation=(-20, 0, 0)))
    bars = (0, frame_y + 0.42, front - 0.22)
    suit = PAINT_RGB.get(color, color) if isinstance(color, str) else color
    rider_obj, rider_goals = rider(suit, (0, frame_y + 0.26, -0.34), bars, (0.2, r + 0.1, -0.1), dirt)
    body += [rider_obj] + rider_goals
    handlebars = {"name": "Handlebars", "id": "handlebars", "position": r3(bars),
                  "children": [part("Bar", (0, 0, 0), (0.7, 0.05, 0.05), BLACK)] + rider_grips()}
    chassis = {"name": "Chassis", "id": "chassis", "children": body + [handlebars]}
    children = [{"name": "Body", "components": [{"type": "BoxCollider", "center": r3((0, r + 0.55, 0)),
                                                 "size": r3((0.5, 0.7, 1.9))}]},
                chassis,
                wheel_collider("WheelFront", "front", (0, mount_y, front), r, travel, 1.6),
                wheel_collider("WheelRear", "rear", (0, mount_y, rear), r, travel, 1.4),
                wheel_model("ModelFront", "frontm", (0, r, front), r, 0.14, rim),
                wheel_model("ModelRear", "rearm", (0, r, rear), r, 0.18, rim),
                {"name": "BrakeLights", "id": "brakelights", "active": False, "children": [
                    part("BrakeLight", (0, frame_y + 0.24, -0.865), (0.16, 0.08, 0.03), RED_LIGHT,
                         emission=[1.0, 0.1, 0.05], castShadows=False)]},
                nitro_group([(0.16, frame_y - 0.22, -0.85)]),
                emitter("EngineAudio", "engine"),
                emitter("NitroAudio", "nitro", play=False)]
    controller = {"type": "Motorbike_Controller", "_speedUnit": "KPH",
                  "frontWheelTransform": "frontm", "rearWheelTransform": "rearm",
                  "frontWheelCollider": "front", "rearWheelCollider": "rear",
                  "engineTorque": s["engineTorque"], "brakeTorque": s["brakeTorque"], "maxSteerAngle": s["maxSteer"],
                  "topSpeed": s["topSpeed"], "boost": s["boost"], "brakeForce": s["brakeForce"], "numberOfGears": 6,
                  "centerOfMass": r3(s["com"]), "downforce": s["downforce"], "leanAmount": s["leanAmount"],
                  "maxLeanAngle": s["maxLean"], "leanDamping": 2.5, "steerHelper": s["steerHelper"],
                  "traction": s["traction"], "forwardSlipLimit": SLIP_LIMITS[0],
                  "sidewaySlipLimit": SLIP_LIMITS[1], "engineAudioSource": "engineaudio", "nitroAudioSource": "nitroaudio",
                  "engineSound": "engine", "nitroSound": "nitro", "crashSounds": ["crash"],
                  "enableSlipstream": True, "enableNitro": True, "chassis": "chassis", "handlebars": "handlebars",
                  "brakelightGroup": "brakelights", "slipstreamRayHeight": 0.8, "nitroGroup": "nitro",
                  "wheelMass": 15, "suspensionSpring": s["spring"], "suspensionDamper": s["damper"]}
    comps = [{"type": "Rigidbody", "mass": s["mass"], "drag": 0.01, "angularDrag": 0.0,
              "centerOfMass": r3(s["com"])}, controller]
    comps += race_components(racer_name, name)
    comps += racer_drivers(driving, cruise, grip)
    if player:
        comps.append(livery(name))
    # Both seats ride on the chassis, which leans into the turns with the rider: the eye in the rider's
    # helmet, looking down enough to see the tank; the bonnet seat low over the tank, well behind the bars.
    wheel_cam, hood_cam = camera_anchors((0, frame_y + 0.9, -0.02), (0, frame_y + (0.7 if dirt else 0.8), front - 0.55),
                                         eye_pitch=14, hood_pitch=14, eye_reach=0.6)
    chassis["children"] = chassis["children"] + [wheel_cam, hood_cam]
    return {"comment": "%s: generated by tools/gen_vehicles.py. Do not edit by hand." % name,
            "name": name if player else "Opponent_" + racer_name, "id": "car",
            "tag": "Player" if player else "Untagged", "components": comps, "children": children}


def vehicle(name, racer_name, color, player, driving, cruise=150.0, grip=7.0, rim=RIM):
    build = car_template if name in CARS else bike_template
    return build(name, racer_name, color, player, driving, cruise, grip, rim)


# ---------------------------------------------------------------- the ramp levels' car

# The ramp car's physics, as the ramp levels were tuned with it: a 1200 kg all-wheel-drive car on the
# car-physics package (PlayerCar), one body box, four wheel colliders on stiff springs. tools/gen_megaramp.py
# builds its three cars from this template with overrides of the root's components.
RAMP_WHEELS = [("FL", -0.86, 1.3), ("FR", 0.86, 1.3), ("RL", -0.86, -1.25), ("RR", 0.86, -1.25)]
RAMP_WHEEL_RADIUS = 0.34
RAMP_WHEEL_Y = 0.45  # the wheel colliders' mounts above the root
RAMP_PAINT = [0.9, 0.35, 0.08]
RAMP_BODY_DIMS = (1.8, 4.1)  # width and length of the body box
RAMP_BODY_Z = -0.05  # the body box's centre along the car
# car_body's hull stands on the wheel radius it is given; this one puts its underside at the body box's
# (0.42 m): the ramp car rides higher than the race cars, its tyres showing below the hull.
RAMP_BODY_LIFT = 0.52


def shifted(obj, dz):
    """A drawn part moved `dz` along the car."""
    out = dict(obj)
    x, y, z = obj.get("position", (0, 0, 0))
    out["position"] = r3((x, y, z + dz))
    return out


def ramp_wheel_collider(label, x, z):
    return {"name": label, "id": label.lower(), "position": [x, RAMP_WHEEL_Y, z], "components": [{
        "type": "WheelCollider", "radius": RAMP_WHEEL_RADIUS, "suspensionDistance": 0.25,
        "suspensionSpring": {"spring": 42000, "damper": 4200, "targetPosition": 0.3},
        "mass": 20, "wheelDampingRate": 0.25, "forceAppPointDistance": 0.25,
        "forwardFriction": {"extremumSlip": 0.3, "extremumValue": 1.2, "asymptoteSlip": 0.8,
                            "asymptoteValue": 0.8, "stiffness": 1.0},
        "sidewaysFriction": {"extremumSlip": 0.25, "extremumValue": 1.15, "asymptoteSlip": 0.7,
                             "asymptoteValue": 0.8, "stiffness": 1.2}}]}


def ramp_car_template():
    """The ramp levels' car. Its physics (body, collider, controller, wheel colliders, the order of its
    objects and components) is the ramp levels' and stays as it is; only the drawn parts are built here."""
    comps = [
        {"type": "Rigidbody", "mass": 1200, "drag": 0.0, "angularDrag": 0.1, "maxAngularVelocity": 8,
         "centerOfMass": [0, 0.42, 0.05]},
        {"type": "BoxCollider", "center": [0, 0.78, -0.05], "size": [1.8, 0.72, 4.1],
         "material": {"name": "CarBody", "dynamicFriction": 0.5, "bounciness": 0.05}},
        {"type": "PlayerCar", "canControl": False, "drive": "AWD",
         "frontLeftWheel": "fl", "frontRightWheel": "fr", "rearLeftWheel": "rl", "rearRightWheel": "rr",
         "frontLeftWheelModel": "fl_model", "frontRightWheelModel": "fr_model",
         "rearLeftWheelModel": "rl_model", "rearRightWheelModel": "rr_model", "chassis": "chassis",
         "engineTorque": 2600, "brakeTorque": 2500, "handbrakeTorque": 5000, "maxSteerAngle": 32,
         "highSpeedSteerAngle": 10, "topSpeed": 180, "maxReverseSpeed": 40, "downforce": 0.8, "antiRoll": 9000,
         "steerHelper": 0.3, "airUpright": 2.5, "airAngularDamping": 1.5},
        {"type": "PlayerDriver"},
    ]
    # The drawn car: the race cars' coupe body (hull, glasshouse, lights, stripe, spoiler) in the ramp car's
    # orange, over the body box: the hull's underside at the box's and the whole body 5 cm back with it.
    w, length = RAMP_BODY_DIMS
    look = dict(dims=(w, length), style="coupe", radius=RAMP_BODY_LIFT)
    parts, steering, _top = car_body(look, RAMP_PAINT)
    parts = [shifted(p, RAMP_BODY_Z) for p in parts + [steering]]
    body = parts + [{"name": "HoodCamera", "position": [0, 1.45, 0.6]}]
    children = [{"name": "Chassis", "id": "chassis", "children": body}]
    children += [ramp_wheel_collider(label, x, z) for label, x, z in RAMP_WHEELS]
    for label, x, z in RAMP_WHEELS:
        children.append(wheel_model(label + "_Model", label.lower() + "_model", (x, RAMP_WHEEL_RADIUS, z),
                                    RAMP_WHEEL_RADIUS, 0.26, RIM, -1 if x < 0 else 1))
    # Lit while the brake is held (RampBrakeLights switches the group): bright lamps over the dark tail
    # lamps, where car_body puts those.
    lamp_y = RAMP_BODY_LIFT + 0.5 / 2 - 0.1 + 0.08
    children.append({"name": "BrakeLights", "id": "brakelights", "active": False, "children": [
        part("BrakeLight%s" % ("L" if side < 0 else "R"), (side * w * 0.35, lamp_y, -length / 2 - 0.01 + RAMP_BODY_Z),
             (w * 0.25, 0.13, 0.06), RED_LIGHT, mesh="roundedbox", emission=[1.0, 0.1, 0.05], castShadows=False)
        for side in (-1, 1)]})
    children.append({"name": "WheelCamera", "position": [1.2, 0.6, -0.6]})
    comps.append({"type": "RampBrakeLights", "lights": "brakelights"})
    return {"comment": "Rampster (the ramp levels' car): generated by tools/gen_vehicles.py. Do not edit by hand.",
            "name": "Rampster", "id": "rampster", "tag": "Player", "components": comps, "children": children}


# ---------------------------------------------------------------- effects

def effect(name, start, end, size, lifetime, speed, gravity=0.0):
    return {"comment": "%s: generated by tools/gen_vehicles.py. Do not edit by hand." % name,
            "name": name, "components": [
                {"type": "ParticleSystem", "playOnAwake": True, "emitting": False, "emissionRate": 0,
                 "startLifetime": lifetime, "startSpeed": speed, "startSize": size[0], "endSize": size[1],
                 "startColor": start, "endColor": end, "gravityModifier": gravity, "coneAngle": 40,
                 "radius": 0.2, "maxParticles": 120}]}


EFFECTS = {
    "Effects/TyreSmoke": effect("TyreSmoke", [0.85, 0.85, 0.85, 0.55], [0.9, 0.9, 0.9, 0.0], (0.5, 2.2), 1.4, 1.2),
    "Effects/GrassDust": effect("GrassDust", [0.35, 0.5, 0.2, 0.8], [0.45, 0.4, 0.25, 0.0], (0.3, 1.0), 0.8, 2.5, 0.6),
    "Effects/SandDust": effect("SandDust", [0.85, 0.72, 0.45, 0.8], [0.9, 0.8, 0.6, 0.0], (0.4, 1.8), 1.1, 2.0, 0.3),
}

# ---------------------------------------------------------------- what ships

# The grid's opponents are cars: a racer pinned against a barrier is put back on the route only by the
# route follower, which today recognises the car-physics package's car alone, and a bike nosed into a
# barrier never backs out by itself. Bikes join the grid once the racers' driver respawns any vehicle.
# (template, vehicle, racer name, body colour, route follower cruise km/h, lateral grip m/s²)
OPPONENTS = [
    ("Opponent_Red", "Apex", "Red", [0.9, 0.12, 0.1], 150.0, 7.0),
    ("Opponent_Blue", "Comet", "Blue", [0.1, 0.3, 0.95], 148.5, 6.93),
    ("Opponent_Green", "Comet", "Green", [0.1, 0.75, 0.2], 147.0, 6.86),
    ("Opponent_Yellow", "Brute", "Yellow", [0.95, 0.85, 0.1], 145.5, 6.79),
    ("Opponent_Purple", "Slider", "Purple", [0.55, 0.2, 0.8], 147.8, 6.9),
    ("Opponent_Orange", "Brute", "Orange", [1.0, 0.5, 0.05], 146.2, 6.82),
    ("Opponent_Teal", "Apex", "Teal", [0.1, 0.7, 0.7], 149.2, 6.96),
]


def templates():
    out = {}
    # The player's vehicles wear the garage's paint and first rim, the textures its options put on them.
    for name in list(CARS) + list(BIKES):
        out["PlayerVehicles/" + name] = vehicle(name, "Player", GARAGE_PAINT[name], True, False,
                                                rim=RIM_TEXTURES[0])
    # The player's race vehicle when the garage chose none: the garage's first vehicle, the grip car.
    race = vehicle("Apex", "Player", GARAGE_PAINT["Apex"], True, False, rim=RIM_TEXTURES[0])
    race["name"] = "RaceCar"
    race["comment"] = "RaceCar (the player's race vehicle, an Apex): generated by tools/gen_vehicles.py. Do not edit by hand."
    out["PlayerVehicles/RaceCar"] = race
    for template, name, racer, color, cruise, grip in OPPONENTS:
        out["PlayerVehicles/" + template] = vehicle(name, racer, color, False, True, cruise, grip)
    out["PlayerVehicles/Rampster"] = ramp_car_template()
    out.update(EFFECTS)
    return out


# ---------------------------------------------------------------- the line-up

def lineup_scene():
    """Every player vehicle and the opponents' liveries side by side on a lot, as they are on show
    (VehicleDisplay): the picture of what the templates look like (docs/vehicles.png)."""
    front = [name for name in list(CARS) + list(BIKES)]
    objs = [
        {"name": "Sun", "rotation": [38, -140, 0], "components": [{"type": "Light", "intensity": 1.05}]},
        {"name": "Settings", "components": [{"type": "RenderSettings", "skyColor": [0.42, 0.6, 0.85],
                                             "horizonColor": [0.78, 0.84, 0.9], "groundColor": [0.25, 0.24, 0.22],
                                             "ambientIntensity": 1.0}]},
        {"name": "Lot", "position": [0, -0.05, 2], "scale": [60, 0.1, 30],
         "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.32, 0.33, 0.35], "texture": "asphalt",
                         "tiling": [12, 6]}]},
    ]
    spacing = 2.8
    for k, name in enumerate(front):
        x = (k - (len(front) - 1) / 2) * spacing + 0.9
        objs.append({"name": "Show_" + name, "position": r3((x, 0, 0)), "rotation": [0, 198, 0],
                     "components": [{"type": "VehicleDisplay", "vehicle": "PlayerVehicles/" + name}]})
        objs.append({"name": "Bay%d" % k, "position": r3((x + spacing / 2, 0.001, 0)), "scale": [0.08, 0.01, 5.5],
                     "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.92, 0.92, 0.9]}]})
    for k, (template, *_rest) in enumerate(OPPONENTS):
        x = (k - (len(OPPONENTS) - 1) / 2) * 3.4
        objs.append({"name": "Show_" + template, "position": r3((x, 0, 6.0)), "rotation": [0, 20, 0],
                     "components": [{"type": "VehicleDisplay", "vehicle": "PlayerVehicles/" + template}]})
    objs.append({"name": "Main Camera", "tag": "MainCamera", "position": [0, 4.4, -10.4], "rotation": [19, 0, 0],
                 "components": [{"type": "Camera", "fieldOfView": 50, "farClipPlane": 200},
                                {"type": "AudioListener"}]})
    return {"comment": "Generated by tools/gen_vehicles.py; edit the generator, not this file.", "objects": objs}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    files = {os.path.join(TEMPLATES, path + ".json"): obj for path, obj in templates().items()}
    files[os.path.join(HERE, "..", "assets", "scenes", "VehicleLineup.json")] = lineup_scene()
    for full, obj in files.items():
        path = os.path.relpath(full, os.path.join(HERE, ".."))
        text = json.dumps(obj, indent=1) + "\n"
        if check:
            old = open(full).read() if os.path.exists(full) else ""
            if old != text:
                stale.append(path)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
    if stale:
        print("stale vehicle templates: " + ", ".join(stale) + " (run tools/gen_vehicles.py)", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
