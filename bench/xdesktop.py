"""A throw-away X desktop for the figures that run the client as a member does:
Xvfb on a free display, a private D-Bus session with an unlocked keyring
(gnome-keyring-daemon), a fresh HOME, and kvr-server on a free port. Each
program runs with `desktop.env()`; `close()` ends everything it started.

Process figures read /proc: CPU time (utime + stime) and VmRSS / Pss.
"""
import os
import secrets
import shutil
import socket
import subprocess
import tempfile
import time


# Points in the client's 375 x 667 login screen.
USER_FIELD = (190, 104)
PASSWORD_FIELD = (190, 149)
LOGIN_BUTTON = (187, 221)
REMEMBER_BOX = (36, 264)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kb(pid):
    """VmRSS and Pss of a process, in kB."""
    rss = pss = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
    return rss, pss


def wait_for(cond, timeout, what):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = cond()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError("timed out waiting for " + what)


class Desktop:
    def __init__(self, server=None, server_args=(), display=None):
        """`display` (e.g. ":112") names the X display; by default the first free one."""
        self.dir = tempfile.mkdtemp(prefix="kvr-figure.")
        self.procs = []
        home = os.path.join(self.dir, "home")
        run = os.path.join(self.dir, "run")
        os.makedirs(os.path.join(home, ".config"))
        os.mkdir(run, 0o700)
        self.base = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                         XDG_DATA_HOME=os.path.join(home, ".local/share"),
                         XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=run,
                         QT_QPA_PLATFORM="xcb")
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XAUTHORITY"):
            self.base.pop(name, None)
        if os.getuid() == 0:
            self.base["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        try:
            self._start_x(display)
            self._start_bus()
            if server:
                self.port = free_port()
                self._spawn([server, "--port", str(self.port), "--quiet", *server_args])
                wait_for(self._server_up, 10, "kvr-server")
                self.base["KVR_BASE_URL"] = "http://127.0.0.1:%d/" % self.port
        except BaseException:
            self.close()
            raise

    def _spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.base, stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def _start_x(self, display):
        r, w = os.pipe()
        # Xvfb writes the display's number once it takes connections.
        self._spawn(["Xvfb", *([display] if display else []), "-displayfd", str(w), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp"], pass_fds=(w,))
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.base["DISPLAY"] = ":" + number

    def _start_bus(self):
        conf = os.path.join(self.dir, "bus.conf")
        with open(conf, "w") as f:
            f.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
""" % self.base["XDG_RUNTIME_DIR"])
        bus = self._spawn(["dbus-daemon", "--config-file=" + conf, "--nofork", "--print-address"],
                          stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.base["DBUS_SESSION_BUS_ADDRESS"] = address
        # The keyring only has to unlock for this session.
        keyring = self._spawn(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                              stdin=subprocess.PIPE)
        keyring.stdin.write(secrets.token_hex(12).encode())
        keyring.stdin.close()
        wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
            env=self.base, capture_output=True, text=True).stdout.strip().endswith("true"), 10, "the keyring")

    def _server_up(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
            return True
        except OSError:
            return False

    def env(self, **extra):
        return dict(self.base, **extra)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.base, capture_output=True, text=True,
                              check=True).stdout

    def window_of(self, pid, timeout=20):
        """The top-level window of a process and its top-left corner on the screen."""
        def find():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=self.base,
                                 capture_output=True, text=True).stdout.split()
            return out[-1] if out else None
        wid = wait_for(find, timeout, "the window of %d" % pid)
        geometry = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", wid).split())
        return wid, int(geometry["X"]), int(geometry["Y"])

    def log_in(self, pid, remember=False):
        """Logs the sample member 13912345678 in on the client's login screen by taps and
        typing, ticking "记住密码" when `remember`; returns tap(point) for that window."""
        wid, x, y = self.window_of(pid)

        def tap(point):
            self.xdotool("mousemove", x + point[0], y + point[1], "click", "1")
            time.sleep(0.3)

        tap(USER_FIELD)
        self.xdotool("type", "--delay", "20", "13912345678")
        tap(PASSWORD_FIELD)
        self.xdotool("type", "--delay", "20", "123456")
        if remember:
            tap(REMEMBER_BOX)
        tap(LOGIN_BUTTON)
        return tap

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
