#!/usr/bin/env python3
"""Draws the three sample photos the run script offers in the photo picker:
a wide landscape, a tall street scene and a square portrait. Pure Python, so
the pictures can be drawn again anywhere: python3 make_photos.py"""
import math
import struct
import zlib


def png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def wide(x, y, w=960, h=480):
    # Sky, sun, two rows of hills and a green road band: the centre strip holds the sun.
    if (x - w / 2) ** 2 + (y - 150) ** 2 < 60 ** 2:
        return (255, 210, 80)
    far = 300 + 40 * math.sin(x / 90.0)
    near = 360 + 30 * math.sin(x / 60.0 + 1.0)
    if y > 430:
        return (30, 170, 55)
    if y > near:
        return (70, 140, 70)
    if y > far:
        return (120, 170, 120)
    return mix((110, 170, 235), (220, 235, 250), y / far)


def tall(x, y, w=480, h=960):
    # An evening street: sky, a building with lit windows, the road.
    if y > 800:
        return (60, 60, 60) if (x // 40 + y // 40) % 6 else (230, 230, 230)
    if 120 < x < 360 and y > 200:
        if (x - 120) % 60 > 20 and (y - 200) % 70 > 30:
            return (255, 225, 120)
        return (90, 80, 110)
    return mix((40, 40, 90), (240, 140, 90), y / 800)


def square(x, y, s=640):
    # A portrait: a head and shoulders on a warm background.
    cx = s / 2
    if (x - cx) ** 2 / 1.0 + (y - 250) ** 2 < 130 ** 2:
        return (245, 205, 170)
    if ((x - cx) / 250.0) ** 2 + ((y - 640) / 230.0) ** 2 < 1:
        return (30, 120, 200)
    return mix((255, 230, 200), (250, 180, 120), y / s)


png("wide.png", 960, 480, wide)
png("tall.png", 480, 960, tall)
png("square.png", 640, 640, square)
