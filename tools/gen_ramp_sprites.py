#!/usr/bin/env python3
"""Draws the ramp scene's control-mode icons into assets/sprites/Ramp/ (64 x 64 RGBA PNG, white on clear):
touch buttons (two arrows), tilt (a tilted phone) and steering wheel; and the result badges of the race's
result panel (a tick, a cross). Plain Python, no imaging library."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites", "Ramp")
N = 64


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)))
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


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, shape in (("control_buttons", buttons), ("control_tilt", tilt), ("control_wheel", wheel),
                        ("result_passed", passed), ("result_failed", failed)):
        png(os.path.join(OUT, name + ".png"), draw(shape))


if __name__ == "__main__":
    main()
