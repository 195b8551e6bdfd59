#!/usr/bin/env python3
"""Writes the sample fleet of kvr-server: the `stations` and `cars` of sample-data.json
(everything else in the file is kept). Every station and car stands on a street of
the client's road file, resources/map/roads.geojson. Deterministic: the same file every run.

    tools/server/make-sample-fleet.py
"""
import json
import math
import random
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROADS = json.loads((HERE / "../../resources/map/roads.geojson").read_text())["features"]
SAMPLE = HERE / "sample-data.json"
EARTH_RADIUS = 6371008.8

rng = random.Random(20161)


def metres(a, b):
    """Great-circle metres between two (lng, lat) points."""
    la1, la2 = math.radians(a[1]), math.radians(b[1])
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin(math.radians(b[0] - a[0]) / 2) ** 2
    return 2 * EARTH_RADIUS * math.asin(math.sqrt(h))


def on_road(index, fraction):
    """The (lng, lat) at this fraction of the road's length, and the metres before it."""
    pts = ROADS[index]["geometry"]["coordinates"]
    segs = [metres(pts[i], pts[i + 1]) for i in range(len(pts) - 1)]
    along = want = fraction * sum(segs)
    for i, s in enumerate(segs):
        if want <= s or i == len(segs) - 1:
            t = min(1.0, want / s)
            a, b = pts[i], pts[i + 1]
            return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), along
        want -= s


def road_name(index):
    return ROADS[index]["properties"]["name"]


def road_named(name):
    return next(i for i in range(len(ROADS)) if road_name(i) == name)


def address(index, along):
    return "南京市鼓楼区%s%d号" % (road_name(index), int(along / 30) * 2 + 1)


# Stations: street, where along it, name, piles in total, in use, faulty, reserved, remark.
STATIONS = [
    ("澜途大道", 0.50, "澜途大道中心充电站", 12, 5, 1, 2, ""),
    ("启明大道", 0.30, "启明大道北充电站", 8, 3, 0, 1, ""),
    ("汀兰路", 0.20, "汀兰路充电站", 6, 6, 0, 0, "桩位已满"),
    ("星河大道", 0.55, "星河大道充电站", 17, 2, 1, 1, ""),  # 13 idle: the pile grid scrolls
    ("长庚大道", 0.45, "长庚大道东充电站", 8, 4, 0, 0, ""),
    ("青禾路", 0.35, "青禾路充电站", 7, 2, 0, 0, ""),  # 5 idle: a grid row of four and one
    ("梧桐街", 0.70, "梧桐街充电站", 4, 3, 1, 0, "一桩维修中"),
    ("雁鸣路", 0.80, "雁鸣路充电站", 6, 1, 0, 1, ""),
    ("晓月街", 0.50, "晓月街社区充电站", 4, 4, 0, 0, ""),
    ("斜阳街", 0.60, "斜阳街停车场充电站", 8, 2, 0, 2, ""),
]
NO_IDLE_NUM = 9  # this station's record has no idleNum at all

# The cars' states (31 idle), and which stand at which station (by index above).
STATES = ["0"] * 31 + ["1"] * 7 + ["2"] * 5 + ["3"] * 4 + ["4"] * 5 + ["5"] * 3 + ["6"] * 5
AT_STATIONS = {0: ["0", "0", "0", "1"], 1: ["0", "0"], 2: ["5"], 3: ["0", "3"], 4: ["0"], 5: ["0", "0"]}
MODELS = [("1", 120), ("2", 160), ("3", 150)]  # vehicleModelsId, km of range when full
RATINGS = ["0", "0", "", "3", "4", "4.5", "5", "3.8", "4.2", "2.5", "4.7"]


def make_stations():
    out = []
    for k, (road, fraction, name, piles, used, fault, reserved, remark) in enumerate(STATIONS):
        index = road_named(road)
        (lng, lat), along = on_road(index, fraction)
        s = {"id": str(101 + k), "name": name, "address": address(index, along),
             "appointmentNum": str(reserved), "areaId": "320106", "faultNum": str(fault),
             "idleNum": str(piles - used - fault - reserved), "isUse": "1",
             "lasDt": "2026-12-17 09:%02d:00" % (5 * k), "lat": "%.6f" % lat, "lng": "%.6f" % lng,
             "pileTotal": str(piles), "useNum": str(used), "remark": remark}
        if k == NO_IDLE_NUM:
            del s["idleNum"]
        out.append((s, index, fraction))
    return out


plates = set()


def new_plate():
    while True:
        p = "苏A·%s%04d" % (rng.choice("DF"), rng.randrange(1000, 10000))
        if p not in plates:
            plates.add(p)
            return p


def make_car(i, state, index, fraction, station=None, pile=""):
    (lng, lat), along = on_road(index, fraction)
    model, range_km = rng.choice(MODELS)
    electricity = rng.randrange(5, 101) if state != "4" else rng.randrange(3, 20)
    car = {"areaId": "320106", "cardNum": "8986%012d" % (31000000 + i), "electricity": str(electricity),
           "gprsId": "G%05d" % (i + 1), "img": "", "mileage": str(range_km * electricity // 100),
           "numberPlate": new_plate(), "numberPlateColor": "绿", "pileId": pile,
           "registerDate": "2016-%02d-%02d" % (rng.randrange(1, 13), rng.randrange(1, 29)),
           "remark": "", "terminalCode": "T%06d" % (200100 + i), "vehicleGroupId": "1",
           "vehicleModelsId": model, "vin": "LKVRS16E%09d" % (1000 + i),
           "baiduLat": "%.6f" % lat, "baiduLng": "%.6f" % lng, "address": address(index, along),
           "reViewValue": rng.choice(RATINGS), "state": state}
    if station is not None:
        car["stationId"] = station
    return car


def make_cars(stations):
    states = list(STATES)
    rng.shuffle(states)
    cars = []
    for k, at in AT_STATIONS.items():
        s, index, fraction = stations[k]
        for n, state in enumerate(at):
            # a few metres along the station's street, charging at one of its piles in use
            # (pile ids as kvr-server numbers them: 101001 ...)
            cars.append(make_car(len(cars), state, index, fraction + 0.002 * (n + 1), s["id"],
                                 "%s%03d" % (s["id"][-3:], n + 1)))
            states.remove(state)
    for state in states:
        cars.append(make_car(len(cars), state, rng.randrange(len(ROADS)), rng.uniform(0.03, 0.97)))
    rng.shuffle(cars)

    # The odd ones, all idle on the street so that every member sees them.
    street_idle = [c for c in cars if c["state"] == "0" and "stationId" not in c]
    spare, test_drive, lost, unreported = street_idle[:4]
    spare["numberPlate"] += "(备用)"
    spare["remark"] = "备用车"
    test_drive["numberPlate"] += "（试驾）"
    test_drive["remark"] = "试驾车"
    reserved = [c for c in cars if c["state"] == "2"]
    reserved[0]["numberPlate"] += "(试驾)"
    # The car the sample member 13912345678 has reserved (reservation 9001).
    reserved[1]["numberPlate"] = "苏A·D1234(备用)"
    lost.update(baiduLat="未知", baiduLng="", address="位置未知", remark="定位终端故障")
    unreported.update(electricity="", mileage="", remark="电量未上报")
    # The car with two comments (kvr-server's carComments): its rating is their average,
    # which two scores make only in whole or half points.
    next(c for c in cars if c["vin"] == "LKVRS16E000001001")["reViewValue"] = "4.5"
    # An area that command 40003 does not list.
    street_idle[4]["areaId"] = "320199"
    return cars


def block(records):
    return "[\n" + ",\n".join("    " + json.dumps(r, ensure_ascii=False, separators=(", ", ": "))
                              for r in records) + "\n  ]"


def main():
    stations = make_stations()
    cars = make_cars(stations)
    text = SAMPLE.read_text()
    head = text[:text.index(',\n  "stations": ')] if '"stations"' in text else text.rstrip()[:-1].rstrip()
    # What follows the cars stays too.
    tail = ""
    if '"cars": ' in text:
        end = text.index("\n  ]", text.index('"cars": ')) + len("\n  ]")
        tail = text[end:].rstrip()[:-1].rstrip()
    SAMPLE.write_text(head + ',\n  "stations": ' + block([s for s, _, _ in stations])
                      + ',\n  "cars": ' + block(cars) + tail + "\n}\n")
    json.loads(SAMPLE.read_text())  # still JSON


if __name__ == "__main__":
    main()
