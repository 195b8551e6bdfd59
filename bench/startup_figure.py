#!/usr/bin/env python3
"""Start-up figure: time from process start to the start-up screen's first
request, over whole processes, beside a bare Qt Widgets program that shows
one window and exits.

    bench/startup_figure.py --kvr build/kvr --bare build/bench/bare_window [--runs 10]

The client is pointed at a local listener that accepts the connection and
never answers; the clock stops when the connection arrives. Each run uses a
fresh temporary HOME so that no remembered state changes the path. Runs on
the platform in QT_QPA_PLATFORM (default offscreen).
"""
import argparse
import os
import socket
import statistics
import subprocess
import tempfile
import time


def run_client(kvr, timeout):
    with socket.socket() as listener, tempfile.TemporaryDirectory() as home:
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        listener.settimeout(timeout)
        port = listener.getsockname()[1]
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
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


def run_bare(bare, timeout):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    start = time.monotonic()
    subprocess.run([bare], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout,
                   check=True)
    return time.monotonic() - start


def describe(name, samples):
    ms = [s * 1000 for s in samples]
    print("%-40s median %7.1f ms  min %7.1f  max %7.1f  (%d runs)"
          % (name, statistics.median(ms), min(ms), max(ms), len(ms)))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--kvr", required=True)
    p.add_argument("--bare", required=True)
    p.add_argument("--runs", type=int, default=10)
    p.add_argument("--timeout", type=float, default=30)
    a = p.parse_args()
    run_bare(a.bare, a.timeout)          # warm the file cache once
    run_client(a.kvr, a.timeout)
    describe("bare window: start to exit", [run_bare(a.bare, a.timeout) for _ in range(a.runs)])
    describe("kvr: start to first request", [run_client(a.kvr, a.timeout) for _ in range(a.runs)])


if __name__ == "__main__":
    main()
