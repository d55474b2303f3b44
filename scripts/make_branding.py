#!/usr/bin/env python3
"""Draws kelvaro's mark: a ring crossed by a sound wave.

icone.png   64 x 64, on a dark rounded square (the window icon)
logo-ui.png 48 x 48, on a transparent background (the menu bar's logo)

Standard library only. Usage: make_branding.py OUTPUT_FOLDER
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


VIOLET = (0.55, 0.36, 0.96)
CYAN = (0.13, 0.83, 0.93)
BACK = (0.035, 0.035, 0.04)


def mark(x, y):
    """Colour and coverage of the mark at (x, y) in [-1, 1]^2."""
    r = math.hypot(x, y)
    ring = abs(r - 0.72) < 0.11
    # A wave whose height swells towards the middle, inside the ring.
    wave_y = 0.32 * math.sin(x * math.pi * 2.0) * math.cos(x * math.pi * 0.5)
    wave = abs(y - wave_y) < 0.085 and abs(x) < 0.66
    if not (ring or wave):
        return None
    t = (x + 1.0) / 2.0
    colour = mix(VIOLET, CYAN, t)
    if wave:
        colour = mix(colour, (1.0, 1.0, 1.0), 0.35)
    return colour


def draw(size, background):
    ss = 4  # samples per side of a pixel
    out = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    x = ((px + (sx + 0.5) / ss) / size) * 2.0 - 1.0
                    y = -(((py + (sy + 0.5) / ss) / size) * 2.0 - 1.0)
                    c = mark(x * 1.1, y * 1.1)
                    if c is None and background:
                        # Rounded square behind the mark.
                        qx, qy = max(abs(x) - 0.7, 0.0), max(abs(y) - 0.7, 0.0)
                        if math.hypot(qx, qy) < 0.28:
                            c = BACK
                    if c is None:
                        continue
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
                    acc[3] += 1.0
            n = ss * ss
            a = acc[3] / n
            if a > 0.0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0.0, 0.0, 0.0]
            out += [round(v * 255) for v in rgb] + [round(a * 255)]
    return out


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "assets/branding")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "icone.png").write_bytes(png(64, 64, draw(64, True)))
    (folder / "logo-ui.png").write_bytes(png(48, 48, draw(48, False)))


if __name__ == "__main__":
    main()
