#!/usr/bin/env python3
"""Draws the application icon (a white quill on a teal rounded square) at the hicolor sizes.

Pure standard library: the shapes are sampled 4 x 4 per pixel and written as RGBA PNG files.
Run from this folder: ./make-icons.py
"""
import math
import os
import struct
import zlib

BACKGROUND = (47, 93, 98)
FEATHER = (250, 248, 240)
SIZES = (16, 32, 48, 64, 128, 256)


def inside_rounded_square(x, y):
    radius = 0.2
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_feather(x, y):
    # Along the quill's axis (from the nib at the lower left to the tip at the upper right).
    ax, ay = 0.22, 0.80
    bx, by = 0.80, 0.20
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    t = ((x - ax) * dx + (y - ay) * dy) / (length * length)
    side = ((x - ax) * dy - (y - ay) * dx) / length
    if t < 0 or t > 1:
        return False
    if t < 0.22:
        return abs(side) < 0.018  # the shaft near the nib
    width = 0.17 * math.sin(math.pi * (t - 0.22) / 0.78) ** 0.8
    return -width * 0.55 < side < width


def pixel(size, px, py):
    samples = 4
    covered_bg = covered_fg = 0
    for sy in range(samples):
        for sx in range(samples):
            x = (px + (sx + 0.5) / samples) / size
            y = (py + (sy + 0.5) / samples) / size
            if inside_rounded_square(x, y):
                covered_bg += 1
                if inside_feather(x, y):
                    covered_fg += 1
    total = samples * samples
    if covered_bg == 0:
        return (0, 0, 0, 0)
    f = covered_fg / covered_bg
    rgb = tuple(round(b * (1 - f) + w * f) for b, w in zip(BACKGROUND, FEATHER))
    return rgb + (round(255 * covered_bg / total),)


def png(size):
    rows = b""
    for py in range(size):
        rows += b"\x00" + b"".join(bytes(pixel(size, px, py)) for px in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


for size in SIZES:
    folder = f"icons/hicolor/{size}x{size}/apps"
    os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/com.vantoro.quillmere.png", "wb") as out:
        out.write(png(size))
