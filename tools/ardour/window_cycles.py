#!/usr/bin/env python3
"""Closes and reopens plug-in windows in Ardour's graphical program, as a user would.

Ardour 7 runs on a virtual display of its own (Xvfb, twm, the "None (Dummy)"
backend) with a HOME and configuration of its own, on a session with the Saffrel
VST3 on track "Saffrel VST3", the Saffrel LV2 on "Saffrel LV2" and Guitarix's
amplifier on "Guitarix" when guitarix-lv2 is installed. Each cycle closes a
plug-in's window through the window manager's close request (WM_DELETE_WINDOW)
and reopens it by a double-click on the plug-in in the mixer strip. Ardour's
resident memory is printed at the start and every --report cycles.

usage: window_cycles.py [--vst3 B.vst3] [--lv2 B.lv2] [--cycles N] [--which vst3,lv2,gx] [--gx-uri URI]
                        [--gap S] [--transport stopped|rolling|both] [--gdb] [--keep DIR]
exit status: 0 all cycles done, 1 Ardour ended or a window did not come, 2 usage, 3 missing tool

Ardour is a test tool here: nothing in the build or the test suite needs it.
"""
import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.join(HERE, "..", "..", "build", "release", "Saffrel_artefacts", "Release")
ARDOUR_LIB = "/usr/lib/ardour7"
GX_URI = "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX"
SCREEN_W, SCREEN_H = 1600, 1000

TRACKS = {"vst3": "Saffrel VST3", "lv2": "Saffrel LV2", "gx": "Guitarix"}


def log(*a):
    print(time.strftime("%H:%M:%S"), *a, flush=True)


class XDisplay:
    """Just enough Xlib to send a window the window manager's close request."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    def __init__(self, name):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.d = self.x.XOpenDisplay(name.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + name)
        self.protocols = self.x.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        self.delete = self.x.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)

    def close_request(self, window):
        buf = (ctypes.c_long * 24)()
        ev = XDisplay.ClientMessage.from_buffer(buf)
        ev.type = 33  # ClientMessage
        ev.window = window
        ev.message_type = self.protocols
        ev.format = 32
        ev.l[0] = self.delete
        ev.l[1] = 0  # CurrentTime
        self.x.XSendEvent(self.d, window, 0, 0, ctypes.addressof(buf))
        self.x.XFlush(self.d)


    def screenshot(self, path, width, height):
        """The root window as a PNG (no image tools needed)."""
        import struct
        import zlib
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage = None
        img = self.x.XGetImage(self.d, self.x.XDefaultRootWindow(self.d), 0, 0, width, height, 0xFFFFFFFF, 2)
        if not img:
            return
        data = ctypes.c_void_p.from_address(img + 16).value
        stride = ctypes.c_int.from_address(img + 44).value
        raw = ctypes.string_at(data, stride * height)
        rows = bytearray()
        for y in range(height):
            line = raw[y * stride:y * stride + width * 4]
            rows.append(0)
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows += rgb

        def chunk(kind, body):
            c = kind + body
            return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


class Session:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.keep or tempfile.mkdtemp(prefix="saffrel-cycles."))
        self.home = os.path.join(self.work, "home")
        self.env = {}
        self.procs = []
        self.ardour = None
        self.display = None

    # -- set-up ------------------------------------------------------------------
    def prepare(self):
        for sub in ("home", "session"):
            shutil.rmtree(os.path.join(self.work, sub), ignore_errors=True)
        cfg = os.path.join(self.home, ".config", "ardour7")
        os.makedirs(cfg)
        # no first-run wizard, the dummy backend listed, the engine started
        # without its dialog, plug-in windows not kept on top of the editor
        open(os.path.join(cfg, ".a7"), "w").close()
        with open(os.path.join(cfg, "config"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <Config>\n'
                    '    <Option name="hide-dummy-backend" value="0"/>\n'
                    '    <Option name="try-autostart-engine" value="1"/>\n'
                    '    <Option name="check-announcements" value="0"/>\n'
                    '  </Config>\n  <Extra>\n    <AudioMIDISetup>\n      <EngineStates>\n'
                    '        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device=""'
                    ' output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0"'
                    ' output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0"'
                    ' midi-option="1 in, 1 out, Silence" lru="1">\n          <MIDIDevices/>\n        </State>\n'
                    '      </EngineStates>\n    </AudioMIDISetup>\n  </Extra>\n</Ardour>\n')
        with open(os.path.join(cfg, "ui_config"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n  <UI>\n'
                    '    <Option name="all-floating-windows-are-dialogs" value="0"/>\n'
                    '    <Option name="hide-splash-screen" value="1"/>\n'
                    '  </UI>\n</Ardour>\n')
        for fmt, src in (("vst3", self.args.vst3), ("lv2", self.args.lv2)):
            dst = os.path.join(self.home, "." + fmt)
            os.makedirs(dst)
            shutil.copytree(src, os.path.join(dst, os.path.basename(src.rstrip("/"))), symlinks=True)
        env = dict(os.environ)
        for k in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "VST3_PATH", "LV2_PATH"):
            env.pop(k, None)
        env["HOME"] = self.home
        env["LV2_PATH"] = os.path.join(self.home, ".lv2") + ":/usr/lib/lv2"
        self.env = env
        vst3 = os.path.join(self.home, ".vst3", os.path.basename(self.args.vst3.rstrip("/")))
        scan = subprocess.run([os.path.join(ARDOUR_LIB, "ardour-vst3-scanner"), "-f", vst3],
                              env=dict(env, LD_LIBRARY_PATH=ARDOUR_LIB), capture_output=True, text=True)
        if scan.returncode != 0:
            raise RuntimeError("ardour-vst3-scanner failed:\n" + scan.stdout + scan.stderr)
        luabin = shutil.which("ardour7-lua") or os.path.join(ARDOUR_LIB, "luasession")
        lua_env = dict(env, CYCLES_SESSDIR=os.path.join(self.work, "session"), CYCLES_NAME="cycles",
                       CYCLES_VST3_NAME="Corvanta Saffrel", CYCLES_LV2_ID=self.lv2_uri(),
                       CYCLES_GX_ID=self.args.gx_uri if "gx" in self.args.which + self.args.others and
                       (self.args.gx_uri != GX_URI or os.path.isdir("/usr/lib/lv2/gx_amp.lv2")) else "")
        made = subprocess.run([luabin, os.path.join(HERE, "window_cycles_session.lua")], env=lua_env,
                              capture_output=True, text=True, timeout=300)
        log("session:", " ".join(l for l in made.stdout.splitlines() if l.startswith(("ADDED", "SAVED", "ERROR"))))
        if "SAVED" not in made.stdout:
            raise RuntimeError("the session was not made:\n" + made.stdout[-3000:] + made.stderr[-3000:])

    def lv2_uri(self):
        with open(os.path.join(self.args.lv2, "manifest.ttl")) as f:
            text = f.read()
        m = re.search(r"<([^>]+)>\s*\n?\s*a\s+lv2:Plugin", text)
        if not m:
            raise RuntimeError("no lv2:Plugin in the LV2 bundle's manifest")
        return m.group(1)

    def start_display(self):
        for n in range(140, 400):
            if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
                break
        self.display = ":%d" % n
        xvfb = subprocess.Popen(["Xvfb", self.display, "-noreset", "-nolisten", "tcp",
                                 "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(xvfb)
        deadline = time.time() + 60
        while not os.path.exists("/tmp/.X11-unix/X%d" % n):
            if time.time() > deadline or xvfb.poll() is not None:
                raise RuntimeError("Xvfb did not start on " + self.display)
            time.sleep(0.1)
        self.env["DISPLAY"] = self.display
        self.procs.append(subprocess.Popen(["twm"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)
        self.x = XDisplay(self.display)

    def start_ardour(self):
        sess = os.path.join(self.work, "session", "cycles.ardour")
        if self.ardour is not None:
            self.ardour_log.close()
        cmd = ["ardour", "--no-splash", "--no-announcements"]
        if self.args.gdb:
            cmd = ["ardour", "--no-splash", "--no-announcements", "--sync"]
        cmd.append(sess)
        self.ardour_log = open(os.path.join(self.work, "ardour.log"), "a")
        if self.args.gdb:
            gdbcmds = os.path.join(self.work, "gdb.cmds")
            with open(gdbcmds, "w") as f:
                f.write("set pagination off\nset breakpoint pending on\nhandle SIGPIPE nostop noprint\n"
                        "handle SIG32 nostop noprint\nhandle SIG33 nostop noprint\n"
                        "break _XError\ncommands\nthread apply all bt 40\ncontinue\nend\n"
                        "break gdk_x_error\ncommands\nbt 60\ncontinue\nend\nrun\nbt\n")
            # /usr/bin/ardour is a wrapper script; gdb runs the program it starts
            cmd = ["gdb", "-q", "-batch", "-x", gdbcmds, "--args",
                   os.path.join(ARDOUR_LIB, "ardour-7.3.0~ds0")] + cmd[1:]
            # what /usr/bin/ardour sets before it starts the program
            self.env.update(LD_LIBRARY_PATH=ARDOUR_LIB, GTK_PATH="/etc/ardour7:" + ARDOUR_LIB,
                            ARDOUR_DATA_PATH="/usr/share/ardour7", ARDOUR_CONFIG_PATH="/etc/ardour7",
                            ARDOUR_DLL_PATH=ARDOUR_LIB, UBUNTU_MENUPROXY="")
        self.ardour = subprocess.Popen(cmd, env=self.env, stdout=self.ardour_log, stderr=subprocess.STDOUT,
                                       start_new_session=True)
        self.procs.append(self.ardour)

    # -- X helpers -----------------------------------------------------------------
    def xdo(self, *a, check=False):
        r = subprocess.run(["xdotool"] + [str(x) for x in a], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, a)), r.stderr))
        return r.stdout.strip()

    def find(self, pattern):
        out = self.xdo("search", "--onlyvisible", "--name", pattern)
        return [int(w) for w in out.split()] if out else []

    def wait_for(self, pattern, present=True, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.check_alive()
            w = self.find(pattern)
            if bool(w) == present:
                return w
            time.sleep(0.1)
        return None

    def pid_of_ardour(self):
        """The Ardour program's own process (under gdb or the wrapper script)."""
        out = subprocess.run(["pgrep", "-s", str(self.ardour.pid), "-f", "ardour-7"], capture_output=True, text=True).stdout
        pids = [int(p) for p in out.split()]
        # under gdb the inferior is the newest one
        return max(pids) if pids else None

    def rss_kib(self):
        pid = self.pid_of_ardour()
        if not pid:
            return None
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            return None

    def check_alive(self):
        # the wrapper script (or gdb) starts the program a moment after it starts
        pid = self.pid_of_ardour()
        if pid:
            self.program_seen = True
        if self.ardour.poll() is not None or (getattr(self, "program_seen", False) and not pid):
            raise ArdourEnded("Ardour ended (exit %s)" % self.ardour.returncode)

    def screenshot(self, name):
        path = os.path.join(self.work, name)
        self.x.screenshot(path, SCREEN_W, SCREEN_H)
        return path

    def cleanup(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    if p is self.ardour:
                        os.killpg(p.pid, signal.SIGKILL)
                    else:
                        p.terminate()
                    p.wait(timeout=10)
                except (OSError, subprocess.TimeoutExpired):
                    pass


class ArdourEnded(Exception):
    pass


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vst3", default=os.path.join(BUILD, "VST3", "Corvanta Saffrel.vst3"))
    ap.add_argument("--lv2", default=os.path.join(BUILD, "LV2", "Corvanta Saffrel.lv2"))
    ap.add_argument("--cycles", type=int, default=20, help="close/reopen cycles per window and transport state")
    ap.add_argument("--which", default="vst3,lv2", help="windows to cycle: vst3, lv2, gx")
    ap.add_argument("--gx-uri", default=GX_URI,
                    help="the LV2 plug-in on the third track, another plug-in's window to compare with "
                         "(default: Guitarix's amplifier)")
    ap.add_argument("--others", default="", help="windows opened at the start and left open: vst3, lv2, gx")
    ap.add_argument("--restore", action="store_true",
                    help="first save the session with the windows open and start Ardour again on it")
    ap.add_argument("--poke", action="store_true", help="click inside each window before closing it")
    ap.add_argument("--gap", type=float, default=1.8, help="seconds between a close and the reopen")
    ap.add_argument("--transport", default="both", choices=("stopped", "rolling", "both"))
    ap.add_argument("--report", type=int, default=50, help="print Ardour's memory every N cycles")
    ap.add_argument("--gdb", action="store_true", help="run Ardour --sync under gdb with breakpoints on X errors")
    ap.add_argument("--keep", help="work folder (kept); default: a new one under $TMPDIR")
    args = ap.parse_args()
    args.which = [w for w in args.which.split(",") if w]
    args.others = [w for w in args.others.split(",") if w]
    for tool in ("ardour", "Xvfb", "twm", "xdotool"):
        if not shutil.which(tool):
            print("window_cycles: %s is not installed" % tool, file=sys.stderr)
            return 3
    for b in (args.vst3, args.lv2):
        if not os.path.isdir(b):
            print("window_cycles: no bundle at " + b, file=sys.stderr)
            return 2

    s = Session(args)
    log("work folder:", s.work)
    try:
        s.prepare()
        s.start_display()
        s.start_ardour()
        return drive(s, args)
    except ArdourEnded as e:
        log("FAIL:", e)
        log("last lines of", s.ardour_log.name)
        s.ardour_log.flush()
        with open(s.ardour_log.name, errors="replace") as f:
            print("".join(f.readlines()[-40:]))
        return 1
    finally:
        s.cleanup()


# Where things are in Ardour's main window at its default size on this screen
# (pixels from its top left corner); CYCLES_SPOT_VST3=x,y and the like override.
MIX_BUTTON = (-22, 72)          # from the right edge
PLAY_BUTTON, STOP_BUTTON = (158, 43), (181, 43)
SPOTS = {"vst3": (334, 214), "lv2": (443, 214), "gx": (553, 207)}
EDITOR = r"^\*?cycles - Ardour"


def title(track):
    return "^" + re.escape(track) + ": "


def editor_window(s, args):
    """Waits for Ardour's editor window; returns it and a click in it."""
    deadline = time.time() + (300 if args.gdb else 150)
    while not s.find(EDITOR):
        s.check_alive()
        if time.time() > deadline:
            s.screenshot("no-editor.png")
            raise RuntimeError("Ardour's editor window did not come; see no-editor.png")
        # a dialog on the way (the engine's device since the session was made):
        # twm gives the focus to the window under the pointer, and OK is the default
        s.xdo("mousemove", SCREEN_W // 2 - 60, SCREEN_H // 2 - 10)
        s.xdo("key", "Return")
        time.sleep(3)
    time.sleep(3)
    main = s.find(EDITOR)[0]
    geo = dict(re.findall(r"(\w+)=(\d+)", s.xdo("getwindowgeometry", "--shell", main)))
    width = int(geo["WIDTH"])

    def click(x, y, n=1):
        s.xdo("mousemove", "--window", main, x if x >= 0 else width + x, y)
        s.xdo("click", "--repeat", n, "--delay", 80, 1)
    return main, click


def open_others(s, args, click, spots, keys):
    # windows left open lie clear of the mixer strips, one beside the other
    for n, key in enumerate(keys):
        click(*spots[key], n=2)
        opened = s.wait_for(title(TRACKS[key]), timeout=60)
        if opened is None:
            s.screenshot("no-window.png")
            raise RuntimeError("the %s window did not open; see no-window.png" % TRACKS[key])
        s.xdo("windowmove", opened[0], 700 + 60 * n, 250 + 60 * n)
        time.sleep(1)


def drive(s, args):
    spots = dict(SPOTS)
    for key in SPOTS:
        env = os.environ.get("CYCLES_SPOT_" + key.upper())
        if env:
            spots[key] = tuple(int(v) for v in env.split(","))
    main, click = editor_window(s, args)
    if args.restore:
        # the windows are opened, the session saved with them and Ardour started
        # again, so that it restores them as it opens the session
        for track in TRACKS.values():
            for w in s.find(title(track)):
                s.x.close_request(w)
        click(*MIX_BUTTON)
        time.sleep(2)
        open_others(s, args, click, spots, args.which + args.others)
        click(*PLAY_BUTTON)
        time.sleep(1)
        click(*STOP_BUTTON)
        s.xdo("mousemove", "--window", main, 600, 300)
        s.xdo("key", "ctrl+s")
        time.sleep(3)
        s.xdo("key", "ctrl+q")
        try:
            s.ardour.wait(timeout=120)
        except subprocess.TimeoutExpired:
            raise RuntimeError("Ardour did not quit after saving the session")
        s.program_seen = False
        s.start_ardour()
        main, click = editor_window(s, args)
        restored = [k for k in args.which + args.others if s.find(title(TRACKS[k]))]
        log("windows restored from the session:", ",".join(restored) or "none")
    else:
        # the session may restore plug-in windows: close them first
        for track in TRACKS.values():
            for w in s.find(title(track)):
                s.x.close_request(w)
        time.sleep(1)
    click(*MIX_BUTTON)
    time.sleep(2)
    s.screenshot("mixer.png")
    if not args.restore:
        open_others(s, args, click, spots, args.others)
    else:
        for key in args.which:
            for w in s.find(title(TRACKS[key])):
                s.x.close_request(w)
            s.wait_for(title(TRACKS[key]), present=False, timeout=60)
    rss0 = s.rss_kib()
    log("Ardour RSS at start: %d KiB" % rss0)
    states = ["stopped", "rolling"] if args.transport == "both" else [args.transport]
    total = 0
    for state in states:
        click(*(PLAY_BUTTON if state == "rolling" else STOP_BUTTON))
        time.sleep(1)
        log("transport", state)
        for key in args.which:
            track = TRACKS[key]
            for i in range(1, args.cycles + 1):
                click(*spots[key], n=2)
                if s.wait_for(title(track), timeout=60) is None:
                    s.screenshot("no-window.png")
                    raise RuntimeError("the %s window did not open in cycle %d; see no-window.png" % (track, i))
                if args.poke:
                    # a click on the cabinet, clear of every control, gives the window the focus
                    win = s.find(title(track))[0]
                    s.xdo("mousemove", "--window", win, 325, 380)
                    s.xdo("click", 1)
                time.sleep(args.gap / 2)
                for w in s.find(title(track)):
                    s.x.close_request(w)
                if s.wait_for(title(track), present=False, timeout=60) is None:
                    raise RuntimeError("the %s window did not close in cycle %d" % (track, i))
                time.sleep(args.gap / 2)
                total += 1
                if i % args.report == 0 or i == args.cycles:
                    log("%s %s: %d cycles, Ardour RSS %d KiB" % (state, key, i, s.rss_kib()))
    click(*STOP_BUTTON)
    time.sleep(1)
    s.check_alive()
    rss1 = s.rss_kib()
    log("DONE: %d cycles; Ardour RSS %d KiB at start, %d KiB at the end" % (total, rss0, rss1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
