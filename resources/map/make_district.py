#!/usr/bin/env python3
"""Writes the invented district the client draws and the local server places
cars on: roads.geojson (streets), ../location/walk.nmea (a recorded walk
along them) and ../location/guidance.nmea (a walk to a sample car, for the
route map's guidance). Deterministic: the same files every run.

The district is a made-up grid, turned a little and roughened, around the
sample members' area; no street follows any real map.

    resources/map/make_district.py
"""
import json
import math
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent
CENTRE_LAT, CENTRE_LNG = 32.066, 118.784
N = 17                 # fine grid nodes per side
SPACING = 240.0        # metres between fine nodes
TURN = math.radians(12)
M_PER_DEG_LAT = 111_320.0
M_PER_DEG_LNG = M_PER_DEG_LAT * math.cos(math.radians(CENTRE_LAT))

rng = random.Random(20261217)


def node_metres(row, col):
    x = (col - (N - 1) / 2) * SPACING
    y = ((N - 1) / 2 - row) * SPACING      # row 0 is the north edge
    return (x * math.cos(TURN) - y * math.sin(TURN), x * math.sin(TURN) + y * math.cos(TURN))


JITTER = {(r, c): (rng.uniform(-12, 12), rng.uniform(-12, 12)) for r in range(N) for c in range(N)}


def node(row, col):
    x, y = node_metres(row, col)
    jx, jy = JITTER[(row, col)]
    return (round(CENTRE_LNG + (x + jx) / M_PER_DEG_LNG, 6), round(CENTRE_LAT + (y + jy) / M_PER_DEG_LAT, 6))


EAST_WEST = ["青禾路", "晴川路", "云杉路", "汀兰路", "澜途大道", "雁鸣路", "竹溪路", "松涛路", "星河大道"]
NORTH_SOUTH = ["晓月街", "枫林街", "桂影街", "梧桐街", "启明大道", "荷风街", "澄湖街", "雪松街", "长庚大道"]
LANES = [  # (name, "row" or "col", fixed index, from, to, one-way)
    ("白鹭巷", "row", 1, 2, 6, False), ("芦笛巷", "row", 3, 8, 14, True), ("琴台巷", "row", 5, 0, 4, False),
    ("墨池巷", "row", 7, 10, 16, False), ("萤火巷", "row", 9, 4, 8, True), ("麦浪巷", "row", 11, 12, 16, False),
    ("银杏巷", "row", 13, 2, 8, False), ("茶香巷", "row", 15, 6, 12, True), ("竹影巷", "row", 3, 0, 4, False),
    ("鹿鸣里", "col", 1, 8, 14, False), ("燕归里", "col", 3, 2, 6, True), ("云舒里", "col", 5, 10, 16, False),
    ("清泉里", "col", 7, 0, 4, False), ("望星里", "col", 9, 6, 12, True), ("知春里", "col", 11, 2, 8, False),
    ("拾翠里", "col", 13, 10, 14, False), ("听雨里", "col", 15, 4, 10, True), ("橙光里", "col", 9, 0, 4, False),
]
MAIN = {"澜途大道", "星河大道", "启明大道", "长庚大道"}
ONEWAY_STREETS = {"竹溪路"}   # eastbound only


def feature(name, coords, oneway):
    return {"type": "Feature",
            "properties": {"name": name, "oneway": oneway, "kind": "main" if name in MAIN else "street"},
            "geometry": {"type": "LineString", "coordinates": [list(c) for c in coords]}}


def streets():
    out = []
    for k, name in enumerate(EAST_WEST):
        row = 2 * k
        out.append((name, [(row, c) for c in range(N)], name in ONEWAY_STREETS))
    for k, name in enumerate(NORTH_SOUTH):
        col = 2 * k
        out.append((name, [(r, col) for r in range(N)], False))
    for name, axis, fixed, a, b, oneway in LANES:
        nodes = [(fixed, i) for i in range(a, b + 1)] if axis == "row" else [(i, fixed) for i in range(a, b + 1)]
        out.append((name, nodes, oneway))
    out.append(("斜阳街", [(k, k) for k in range(2, 15)], False))
    return out


def write_roads():
    features = [feature(name, [node(*n) for n in nodes], oneway) for name, nodes, oneway in streets()]
    doc = {"type": "FeatureCollection", "features": features}
    (HERE / "roads.geojson").write_text(json.dumps(doc, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")
    return len(features)


def nmea(body):
    cs = 0
    for ch in body:
        cs ^= ord(ch)
    return f"${body}*{cs:02X}"


def deg_min(value, positive, negative, width):
    hemi = positive if value >= 0 else negative
    value = abs(value)
    d = int(value)
    return f"{d:0{width}d}{(value - d) * 60:07.4f}", hemi


def write_walk():
    # A loop from the centre: east, north, west and back south, street by street.
    legs = [(8, 8), (8, 10), (6, 10), (6, 8), (8, 8)]
    path = []
    for (r0, c0), (r1, c1) in zip(legs, legs[1:]):
        steps = max(abs(r1 - r0), abs(c1 - c0))
        for s in range(steps):
            path.append(node(r0 + (r1 - r0) * s // steps, c0 + (c1 - c0) * s // steps))
    path.append(node(*legs[-1]))

    def metres(a, b):
        return ((b[0] - a[0]) * M_PER_DEG_LNG, (b[1] - a[1]) * M_PER_DEG_LAT)

    speed = 1.4  # metres per second
    lines = []
    t = 0
    seg, along = 0, 0.0
    while seg < len(path) - 1:
        a, b = path[seg], path[seg + 1]
        dx, dy = metres(a, b)
        length = math.hypot(dx, dy)
        if along > length:
            along -= length
            seg += 1
            continue
        f = along / length
        lng = a[0] + (b[0] - a[0]) * f + rng.uniform(-1.5, 1.5) / M_PER_DEG_LNG
        lat = a[1] + (b[1] - a[1]) * f + rng.uniform(-1.5, 1.5) / M_PER_DEG_LAT
        course = (math.degrees(math.atan2(dx, dy)) + 360) % 360
        hh, mm, ss = 2 + t // 3600, (t // 60) % 60, t % 60
        la, ns = deg_min(lat, "N", "S", 2)
        lo, ew = deg_min(lng, "E", "W", 3)
        lines.append(nmea(f"GPRMC,{hh:02d}{mm:02d}{ss:02d}.00,A,{la},{ns},{lo},{ew},"
                          f"{speed * 1.943844:.1f},{course:.1f},171226,,,A"))
        t += 1
        along += speed
    (HERE.parent / "location" / "walk.nmea").write_text("\r\n".join(lines) + "\r\n", encoding="ascii")
    return len(lines)


def write_guidance_walk():
    # Along 澜途大道 from two blocks east of the centre to the sample car parked
    # at the centre (苏A·F2098), with one detour 45 m off the road early on: the
    # route map's guidance shows its prompts, a re-plan and the arrival.
    walk_rng = random.Random(20261218)
    start, middle, end = node(8, 10), node(8, 9), node(8, 8)

    def offset(a, b, along, side):
        # `along` metres from a towards b, then `side` metres to the left of that way.
        dx, dy = (b[0] - a[0]) * M_PER_DEG_LNG, (b[1] - a[1]) * M_PER_DEG_LAT
        length = math.hypot(dx, dy)
        ux, uy = dx / length, dy / length
        x, y = ux * along - uy * side, uy * along + ux * side
        return (a[0] + x / M_PER_DEG_LNG, a[1] + y / M_PER_DEG_LAT)

    path = [start, offset(start, middle, 90, 0), offset(start, middle, 100, 45), offset(start, middle, 150, 45),
            offset(start, middle, 165, 0), middle, end]
    speed = 1.4
    lines = []
    t = 0
    for a, b in zip(path, path[1:]):
        dx, dy = (b[0] - a[0]) * M_PER_DEG_LNG, (b[1] - a[1]) * M_PER_DEG_LAT
        length = math.hypot(dx, dy)
        course = (math.degrees(math.atan2(dx, dy)) + 360) % 360
        steps = max(1, int(length / speed))
        for k in range(steps):
            f = k / steps
            lng = a[0] + (b[0] - a[0]) * f + walk_rng.uniform(-1.5, 1.5) / M_PER_DEG_LNG
            lat = a[1] + (b[1] - a[1]) * f + walk_rng.uniform(-1.5, 1.5) / M_PER_DEG_LAT
            lines.append((t, lat, lng, course))
            t += 1
    for _ in range(10):  # standing at the car
        lines.append((t, end[1], end[0], lines[-1][3]))
        t += 1
    out = []
    for t, lat, lng, course in lines:
        hh, mm, ss = 3 + t // 3600, (t // 60) % 60, t % 60
        la, ns = deg_min(lat, "N", "S", 2)
        lo, ew = deg_min(lng, "E", "W", 3)
        out.append(nmea(f"GPRMC,{hh:02d}{mm:02d}{ss:02d}.00,A,{la},{ns},{lo},{ew},"
                        f"{speed * 1.943844:.1f},{course:.1f},171226,,,A"))
    (HERE.parent / "location" / "guidance.nmea").write_text("\r\n".join(out) + "\r\n", encoding="ascii")
    return len(out)


if __name__ == "__main__":
    print(f"{write_roads()} streets, {write_walk()} fixes, {write_guidance_walk()} guidance fixes")
