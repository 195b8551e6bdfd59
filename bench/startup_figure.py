#!/usr/bin/env python3
"""Start-up figure: time from process start to the start-up screen's first
request, over whole processes, beside a bare Qt Widgets program that shows
one window and exits; with --server also on an X display, with the memory
held on the login screen and on the map home.

    bench/startup_figure.py --kvr build/kvr --bare build/bench/bare_window [--runs 10]
        [--server build/tools/server/kvr-server [--display :112]]

The client is pointed at a local listener that accepts the connection and
never answers; the clock stops when the connection arrives. Each run uses a
fresh temporary HOME so that no remembered state changes the path. Runs on
the platform in QT_QPA_PLATFORM (default offscreen).

With --server the same start-up times are taken again on an Xvfb display
with a private D-Bus session and keyring (bench/xdesktop.py), and then the
resident memory (VmRSS and Pss) of the client 10 s after its login screen
shows and 10 s after its automatic login on the map home (the member
13912345678 logs in once by taps with "记住密码" ticked, automatic login is
switched on in the user defaults, and the client starts again), each beside
the bare window kept open for 10 s on the same display.
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xdesktop import Desktop, memory_kb  # noqa: E402

MEMORY_AFTER_SECONDS = 10


def run_client(kvr, timeout, base_env=None):
    with socket.socket() as listener, tempfile.TemporaryDirectory() as home:
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        listener.settimeout(timeout)
        port = listener.getsockname()[1]
        env = dict(base_env or os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   KVR_BASE_URL="http://127.0.0.1:%d/" % port)
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        start = time.monotonic()
        proc = subprocess.Popen([kvr], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            conn, _ = listener.accept()
            elapsed = time.monotonic() - start
            conn.close()
            return elapsed
        finally:
            proc.kill()
            proc.wait()


def run_bare(bare, timeout, base_env=None):
    env = dict(base_env or os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    start = time.monotonic()
    subprocess.run([bare], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                   check=True)
    return time.monotonic() - start


def describe(name, samples):
    ms = [s * 1000 for s in samples]
    print("%-40s median %7.1f ms  min %7.1f  max %7.1f  (%d runs)"
          % (name, statistics.median(ms), min(ms), max(ms), len(ms)))


def describe_memory(name, kb):
    print("%-40s VmRSS %6.1f MB  Pss %6.1f MB" % (name, kb[0] / 1024, kb[1] / 1024))


def memory_after(pid, seconds):
    time.sleep(seconds)
    return memory_kb(pid)


def set_auto_login(config_home):
    """Automatic login on, as the settings screen's switch leaves it in the user defaults."""
    path = os.path.join(config_home, "kvr", "kvr.conf")
    lines = open(path).read().splitlines() if os.path.exists(path) else []
    if "[General]" in lines:
        lines.insert(lines.index("[General]") + 1, "AUTOLOGIN=1")
    else:
        lines[:0] = ["[General]", "AUTOLOGIN=1", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def on_x_display(a):
    with Desktop(server=a.server, display=a.display) as desktop:
        env = desktop.env()
        run_bare(a.bare, a.timeout, env)
        run_client(a.kvr, a.timeout, env)
        describe("X: bare window: start to exit", [run_bare(a.bare, a.timeout, env) for _ in range(a.runs)])
        describe("X: kvr: start to first request", [run_client(a.kvr, a.timeout, env) for _ in range(a.runs)])

        bare = subprocess.Popen([a.bare, "--stay"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            desktop.window_of(bare.pid)
            describe_memory("X: bare window, %d s after shown" % MEMORY_AFTER_SECONDS,
                            memory_after(bare.pid, MEMORY_AFTER_SECONDS))
        finally:
            bare.terminate()
            bare.wait()

        env = desktop.env(KVR_LOCATION_FIXED="32.066,118.784")
        client = subprocess.Popen([a.kvr], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            desktop.window_of(client.pid)
            time.sleep(3)   # the start-up screen gives way to the login
            describe_memory("X: kvr login screen, %d s after" % MEMORY_AFTER_SECONDS,
                            memory_after(client.pid, MEMORY_AFTER_SECONDS))
            desktop.log_in(client.pid, remember=True)
            time.sleep(3)
        finally:
            client.terminate()
            client.wait()

        set_auto_login(env["XDG_CONFIG_HOME"])
        client = subprocess.Popen([a.kvr], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            desktop.window_of(client.pid)
            time.sleep(3)   # the start-up screen and the automatic login against the local server
            kb = memory_after(client.pid, MEMORY_AFTER_SECONDS)
            if a.picture:
                subprocess.run(["import", "-window", "root", a.picture], env=desktop.base, check=False)
            describe_memory("X: kvr map home after automatic login, %d s" % MEMORY_AFTER_SECONDS, kb)
        finally:
            client.terminate()
            client.wait()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--kvr", required=True)
    p.add_argument("--bare", required=True)
    p.add_argument("--runs", type=int, default=10)
    p.add_argument("--timeout", type=float, default=30)
    p.add_argument("--server", help="kvr-server: also measure on an X display")
    p.add_argument("--display", help="the X display to start, e.g. :112 (default: the first free one)")
    p.add_argument("--picture", help="save a picture of the map home measured")
    a = p.parse_args()
    run_bare(a.bare, a.timeout)          # warm the file cache once
    run_client(a.kvr, a.timeout)
    describe("bare window: start to exit", [run_bare(a.bare, a.timeout) for _ in range(a.runs)])
    describe("kvr: start to first request", [run_client(a.kvr, a.timeout) for _ in range(a.runs)])
    if a.server:
        on_x_display(a)


if __name__ == "__main__":
    main()
