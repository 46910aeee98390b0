#!/usr/bin/env python3
"""Draws the ramp scene's control-mode icons into assets/sprites/Ramp/ (64 x 64 RGBA PNG, white on clear):
touch buttons (two arrows), tilt (a tilted phone) and steering wheel; and the result badges of the race's
result panel (a tick, a cross). Also the stunt park's surface textures into assets/textures/ramp_*.png
(128 x 128, opaque, tiled by the scene): the road deck, the kicker, the landing ramp, the landing pads, the
planks, the landing target and the grass. Plain Python, no imaging library.

Texture coordinates: u runs across a course piece (0 on its left edge), v along it; the scene's tiling
repeats a texture every few metres along v, so the markings keep their size on every piece."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites", "Ramp")
TEXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures")
N = 64
T = 128  # side of a surface texture


def png(path, pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def draw(inside):
    """Pixels from a coverage test in [-1, 1]² (y up), 4 x 4 samples per pixel for soft edges."""
    rows = []
    for j in range(N):
        row = []
        for i in range(N):
            hits = 0
            for sj in range(4):
                for si in range(4):
                    x = (i + (si + 0.5) / 4) / N * 2 - 1
                    y = 1 - (j + (sj + 0.5) / 4) / N * 2
                    hits += 1 if inside(x, y) else 0
            row.append((255, 255, 255, round(255 * hits / 16)))
        rows.append(row)
    return rows


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def buttons(x, y):
    left = triangle((-0.9, 0), (-0.15, 0.55), (-0.15, -0.55))
    right = triangle((0.9, 0), (0.15, 0.55), (0.15, -0.55))
    return left(x, y) or right(x, y)


def tilt(x, y):
    a = math.radians(25)
    u, v = x * math.cos(a) + y * math.sin(a), -x * math.sin(a) + y * math.cos(a)
    body = abs(u) <= 0.42 and abs(v) <= 0.8
    screen = abs(u) <= 0.3 and -0.55 <= v <= 0.62
    return body and not screen


def wheel(x, y):
    r = math.hypot(x, y)
    rim = 0.68 <= r <= 0.9
    hub = r <= 0.2
    spokes = r <= 0.7 and ((abs(y) <= 0.09 and abs(x) <= 0.7) or (abs(x) <= 0.09 and y <= 0))
    return rim or hub or spokes


def segment(a, b, half_width):
    def inside(x, y):
        dx, dy = b[0] - a[0], b[1] - a[1]
        t = max(0.0, min(1.0, ((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - a[0] - t * dx, y - a[1] - t * dy) <= half_width
    return inside


def ring(x, y):
    return 0.78 <= math.hypot(x, y) <= 0.95


def passed(x, y):
    tick = segment((-0.42, 0.02), (-0.12, -0.32), 0.12)(x, y) or segment((-0.12, -0.32), (0.45, 0.38), 0.12)(x, y)
    return ring(x, y) or tick


def failed(x, y):
    cross = segment((-0.35, -0.35), (0.35, 0.35), 0.12)(x, y) or segment((-0.35, 0.35), (0.35, -0.35), 0.12)(x, y)
    return ring(x, y) or cross


# ------------------------------------------------------------------ surface textures
def hash01(i, j, seed):
    """A repeatable value in [0, 1) for a texel (no random module, so the files never change)."""
    h = (i * 374761393 + j * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def surface(shade, seed):
    """Texels from `shade(u, v) -> (r, g, b)` in [0, 1], with a little grain so no surface looks flat."""
    rows = []
    for j in range(T):
        row = []
        for i in range(T):
            u, v = (i + 0.5) / T, (j + 0.5) / T
            r, g, b = shade(u, v)
            k = 0.94 + 0.1 * hash01(i, j, seed)
            row.append(tuple(max(0, min(255, round(255 * c * k))) for c in (r, g, b)) + (255,))
        rows.append(row)
    return rows


WHITE = (0.96, 0.96, 0.94)
YELLOW = (1.0, 0.82, 0.12)


def edge_line(u):
    """The white lines along both edges of a piece."""
    return 0.03 <= u <= 0.07 or 0.93 <= u <= 0.97


def deck(u, v):
    """Asphalt with white edge lines and a dashed yellow centre line (a dash per half tile)."""
    if edge_line(u):
        return WHITE
    if abs(u - 0.5) <= 0.018 and v < 0.5:
        return YELLOW
    return (0.33, 0.34, 0.37)


def deck_across(u, v):
    """The deck for a piece that runs along its u axis (a course turned to the side)."""
    return deck(v, u)


def kicker(u, v):
    """Orange with black chevrons pointing up the slope, white edges: reads as 'take off here'."""
    if edge_line(u):
        return WHITE
    w = abs(u - 0.5)
    phase = (v - w * 0.9) % 0.5
    if 0.12 <= u <= 0.88 and phase < 0.17:
        return (0.08, 0.08, 0.1)
    return (1.0, 0.55, 0.08)


def landing(u, v):
    """Blue with white edges and a white bar across at every tile: distance marks on the way down."""
    if edge_line(u) or v < 0.05:
        return WHITE
    return (0.16, 0.45, 0.86)


def pad(u, v):
    """Blue with a white border strip along both edges and a faint square grid."""
    if edge_line(u):
        return WHITE
    if (u * 4) % 1.0 < 0.02 or (v * 4) % 1.0 < 0.02:
        return (0.30, 0.58, 0.95)
    return (0.20, 0.50, 0.90)


def plank(u, v):
    """Wooden boards along the course with yellow and black hazard edges."""
    if u < 0.08 or u > 0.92:
        return YELLOW if (v * 4) % 1.0 < 0.5 else (0.08, 0.08, 0.1)
    board = int(u * 6)
    grain = 0.06 * math.sin(v * 40 + board * 2.1) + 0.04 * math.sin(v * 97 + board)
    seam = (u * 6) % 1.0 < 0.05
    base = (0.66, 0.47, 0.28) if not seam else (0.35, 0.24, 0.14)
    return tuple(c + grain for c in base)


def target(u, v):
    """The landing target: green and white bands across the piece inside a white frame."""
    if u < 0.06 or u > 0.94:
        return WHITE
    return (0.2, 0.85, 0.3) if (v * 4) % 1.0 < 0.5 else WHITE


def grass(u, v):
    """Mown grass in two greens, in wide stripes."""
    stripe = (u * 2) % 1.0 < 0.5
    return (0.36, 0.62, 0.26) if stripe else (0.31, 0.55, 0.22)


SURFACES = [("ramp_deck", deck), ("ramp_deck_across", deck_across), ("ramp_kicker", kicker),
            ("ramp_landing", landing), ("ramp_pad", pad), ("ramp_plank", plank), ("ramp_target", target),
            ("ramp_grass", grass)]


def main():
    os.makedirs(TEXTURES, exist_ok=True)
    for seed, (name, shade) in enumerate(SURFACES):
        png(os.path.join(TEXTURES, name + ".png"), surface(shade, seed + 1))
    os.makedirs(OUT, exist_ok=True)
    for name, shape in (("control_buttons", buttons), ("control_tilt", tilt), ("control_wheel", wheel),
                        ("result_passed", passed), ("result_failed", failed)):
        png(os.path.join(OUT, name + ".png"), draw(shape))


if __name__ == "__main__":
    main()
