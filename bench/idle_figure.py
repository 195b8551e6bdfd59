#!/usr/bin/env python3
"""Idle figure: the CPU time (user + system) the client uses over a minute of
nobody touching it, on the map home with the member standing still
(`location/fixed`: the same fix every second) and on "我的预约" with its
counting rows, beside a bare Qt window on the same display.

    bench/idle_figure.py --kvr build/kvr --server build/tools/server/kvr-server \\
        --bare build/bench/bare_window [--seconds 60]

Runs on its own Xvfb display with a private D-Bus session and keyring, a fresh
HOME and kvr-server on a free port (bench/xdesktop.py). The client logs in as
the sample member 13912345678 by taps and typing, as a member would; each
figure starts after the screen has settled.
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesktop import Desktop, cpu_seconds  # noqa: E402

# Points in the client's 375 x 667 window.
ME_TAB = (328, 645)
RESERVATIONS = (62, 190)
SETTLE_SECONDS = 5


def idle_cpu_ms(pid, seconds):
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) * 1000


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--kvr", required=True)
    p.add_argument("--server", required=True)
    p.add_argument("--bare", required=True)
    p.add_argument("--seconds", type=float, default=60)
    p.add_argument("--picture", help="save a picture of each measured screen with this prefix")
    p.add_argument("--display", help="the X display to start, e.g. :112 (default: the first free one)")
    a = p.parse_args()

    with Desktop(server=a.server, display=a.display) as desktop:
        env = desktop.env(KVR_LOCATION_FIXED="32.066,118.784")
        client = subprocess.Popen([a.kvr], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(3)   # the start-up screen gives way to the login
            tap = desktop.log_in(client.pid)
            time.sleep(SETTLE_SECONDS)
            figures = []
            for name, go in (("map home, member standing still", None),
                             ("我的预约, counting rows", lambda: (tap(ME_TAB), time.sleep(2), tap(RESERVATIONS)))):
                if go:
                    go()
                    time.sleep(SETTLE_SECONDS)
                if a.picture:
                    subprocess.run(["import", "-window", "root", "%s-%d.png" % (a.picture, len(figures))],
                                   env=desktop.base, check=False)
                figures.append((name, idle_cpu_ms(client.pid, a.seconds)))
        finally:
            client.terminate()
            client.wait()

        bare = subprocess.Popen([a.bare, "--stay"], env=desktop.env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            desktop.window_of(bare.pid)
            time.sleep(SETTLE_SECONDS)
            figures.append(("bare window", idle_cpu_ms(bare.pid, a.seconds)))
        finally:
            bare.terminate()
            bare.wait()

    for name, ms in figures:
        print("%-40s %7.0f ms CPU in %.0f s idle" % (name, ms, a.seconds))


if __name__ == "__main__":
    main()
