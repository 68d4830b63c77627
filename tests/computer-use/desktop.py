"""Helpers for the end-to-end tests of dorv-computer-use on the headless desktop.

The tests run inside scripts/with-desktop.sh (DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME are
private there), or inside scripts/with-sway.sh, where SWAYSOCK names the session's sway: the
windows, the active one and activation then come from sway's IPC, and window ids are the
program's (an Xwayland window's X id, a native window's container id with the top bit set).
Inside scripts/with-kwin.sh, where KWin owns its name on the session bus, they come from KWin's
scripts (kwin_session.py), with the program's ids too.
The environment names the programs under test:
  DORV_COMPUTER_USE  path of the dorv-computer-use binary
  FIXTURES_DIR       build directory of tests/computer-use/fixtures

Typical use:

    import desktop
    app = desktop.start_sample_app(log=True)          # waits for its window
    result = desktop.run("windows", str(app.pid))      # one JSON object + exit status
    assert result.status == 0 and result.json["ok"]
    facts = desktop.window_facts(app.window)           # what xprop/xwininfo say
    app.log.wait_for(lambda e: e["event"] == "clicked")
    app.stop()

Every wait has a time limit and raises TimeoutError when it runs out.
"""

import json
import os
import re
import signal
import socket
import struct
import subprocess
import tempfile
import time
import unittest

COMPUTER_USE = os.environ.get("DORV_COMPUTER_USE", "dorv-computer-use")
FIXTURES_DIR = os.environ.get("FIXTURES_DIR", "")
SAMPLE_APP = os.path.join(FIXTURES_DIR, "sample-app", "dorv-sample-app")
WIDGET_FACTORY = "gtk3-widget-factory"

# xprop and xwininfo print UTF-8 titles only in a UTF-8 locale.
_TOOL_ENV = dict(os.environ, LC_ALL="C.UTF-8")

# The kind of session the tests run in: "sway", "kwin" or "x11".
SESSION = "sway" if os.environ.get("SWAYSOCK") else "x11"
if SESSION == "x11" and os.environ.get("WAYLAND_DISPLAY"):
    import kwin_session
    if kwin_session.runs():
        SESSION = "kwin"

# In a GNOME Shell session (scripts/with-gnome.sh) the shell's own Eval tells the windows and the
# focus (gnome_session.py).
if SESSION == "x11" and os.environ.get("WAYLAND_DISPLAY"):
    import gnome_session
    if gnome_session.runs():
        SESSION = "gnome"
# Applications started by the tests run natively on Wayland wherever their toolkit can (GTK does
# by itself); those that cannot (GTK 2, xterm) run through Xwayland.
_APP_ENV = dict(os.environ, QT_QPA_PLATFORM="wayland", MOZ_ENABLE_WAYLAND="1") if SESSION in ("sway", "kwin") else None


if SESSION == "gnome":
    _APP_ENV = gnome_session.app_env()

# One element line of a screenshot, such as [2] Button "OK" value="x" @120,45.
LINE = re.compile(r'^\[(\d+)\] (\S+) "(.*?)"(?: value="(.*)")? @(-?\d+|\?),(-?\d+|\?)$', re.DOTALL)


class Line:
    """An element line taken apart: index, role, label, value and the position."""

    def __init__(self, text):
        m = LINE.match(text)
        assert m, text
        self.index, self.role, self.label, self.value = int(m[1]), m[2], m[3], m[4]
        self.x, self.y = int(m[5]), int(m[6])


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    """Calls predicate until it returns something truthy and returns that; TimeoutError after
    timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------------------
# Running dorv-computer-use

class Result:
    """One run of dorv-computer-use: exit status, raw output, and the parsed JSON object
    (None when stdout was not exactly one JSON object, e.g. the usage text)."""

    def __init__(self, status, stdout, stderr):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        try:
            self.json = json.loads(stdout)
        except ValueError:
            self.json = None
        if not isinstance(self.json, dict):
            self.json = None

    def __repr__(self):
        return f"Result(status={self.status}, stdout={self.stdout!r}, stderr={self.stderr!r})"


def run(*args, timeout=30.0, cwd=None):
    """Runs dorv-computer-use with the arguments (strings), in the directory cwd when given,
    and returns a Result."""
    program = os.path.abspath(COMPUTER_USE) if os.sep in COMPUTER_USE else COMPUTER_USE
    done = subprocess.run([program, *args], capture_output=True, timeout=timeout, cwd=cwd)
    return Result(done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace"))


class TestCase(unittest.TestCase):
    """A test case of the end-to-end tests, with the check every successful run must pass."""

    def run_ok(self, *args, cwd=None):
        """Runs dorv-computer-use and returns its JSON object, failing the test unless the run
        succeeded with one object and wrote nothing to standard error."""
        result = run(*args, cwd=cwd)
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.stderr, "")
        self.assertIsNotNone(result.json, result)
        self.assertIs(result.json["ok"], True, result)
        return result.json


# ---------------------------------------------------------------------------------------
# Facts from the X server, through xprop and xwininfo

def _tool(*argv):
    done = subprocess.run(list(argv), capture_output=True, timeout=10, env=_TOOL_ENV)
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


def _xprop_values(text, name):
    """The raw value text of one property in xprop -notype output, or None."""
    match = re.search(rf"^{re.escape(name)}(?:\s*=\s*|: )(.*)$", text or "", re.M)
    return match.group(1) if match else None


def _xprop_string(raw):
    # xprop quotes strings and escapes quotes and backslashes inside them.
    if raw is None or not raw.startswith('"'):
        return None
    return re.sub(r'\\(.)', r'\1', raw[1:-1])


def _window_ids(raw):
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", raw or "")]


# The window manager the desktop runs (scripts/with-desktop.sh --wm): "none" leaves the window
# list to the server's tree and activation to the input focus.
WINDOW_MANAGER = os.environ.get("TEST_WINDOW_MANAGER", "openbox")


def client_windows():
    """Managed client windows front to back (_NET_CLIENT_LIST_STACKING reversed; sway: its
    tree's windows); without a window manager the root's children, top first."""
    if SESSION in _COMPOSITOR_VIEWS:
        return [v["id"] for v in _compositor_views()]
    if WINDOW_MANAGER == "none":
        tree = _tool("xwininfo", "-root", "-children") or ""
        return list(reversed([int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M)]))
    text = _tool("xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING")
    return list(reversed(_window_ids(_xprop_values(text, "_NET_CLIENT_LIST_STACKING"))))


def pointer():
    """The pointer's position on the screen, as (x, y); None in a sway session, which does not
    tell it."""
    if SESSION in ("sway", "kwin"):
        return None
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True,
                         timeout=10, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


def active_window():
    """The window id in _NET_ACTIVE_WINDOW (sway: of the focused window; without a window
    manager: of the input focus), or None."""
    if SESSION in _COMPOSITOR_VIEWS:
        return next((v["id"] for v in _compositor_views() if v["focused"]), None)
    if WINDOW_MANAGER == "none":
        focus = _tool("xdotool", "getwindowfocus")
        return int(focus) if focus and focus.strip().isdigit() and int(focus) > 1 else None
    text = _tool("xprop", "-root", "-notype", "_NET_ACTIVE_WINDOW")
    ids = _window_ids(_xprop_values(text, "_NET_ACTIVE_WINDOW"))
    return ids[0] if ids and ids[0] else None


class ActiveWindowSpy:
    """Watches _NET_ACTIVE_WINDOW (sway: its window focus events) while the with-block runs;
    .activated lists every window that was made active meanwhile, in order."""

    def __enter__(self):
        if SESSION == "gnome":
            self._gnome = gnome_session.ActivationSpy()
            return self
        if SESSION == "sway":
            # Subscribed on sway's socket itself: swaymsg does not tell when its subscription holds.
            self._sway = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self._sway.settimeout(10)
            self._sway.connect(os.environ["SWAYSOCK"])
            _sway_send(self._sway, 2, '["window"]')
            if not json.loads(_sway_receive(self._sway)[1]).get("success"):
                raise RuntimeError("sway refused the subscription")
        elif SESSION == "kwin":
            self._kwin = kwin_session.ActivationSpy()
        else:
            self._spy = subprocess.Popen(["xprop", "-root", "-notype", "-spy", "_NET_ACTIVE_WINDOW"],
                                         stdout=subprocess.PIPE, env=_TOOL_ENV, text=True)
            self._spy.stdout.readline()  # the value at the start, printed before any change
        return self

    def __exit__(self, *exc):
        time.sleep(0.3)  # changes the server has made reach the spy
        if SESSION == "gnome":
            self.activated = self._gnome.stop()
            return
        if SESSION == "sway":
            events = []
            self._sway.setblocking(False)
            try:
                while True:
                    events.append(json.loads(_sway_receive(self._sway)[1]))
            except (BlockingIOError, ConnectionError):
                pass
            self._sway.close()
            self.activated = [_sway_window_id(e["container"]) for e in events if e.get("change") == "focus"]
        elif SESSION == "kwin":
            self.activated = self._kwin.stop()
        else:
            self._spy.terminate()
            out, _ = self._spy.communicate(timeout=5)
            self.activated = [ids[0] for ids in map(_window_ids, out.splitlines()) if ids and ids[0]]


def window_facts(window):
    """What xprop and xwininfo report of a client window, or None when it is gone:
    {"id", "pid", "title", "wm_class": [instance, class], "types": [...], "states": [...],
     "frame": [x, y, width, height] (client rectangle grown by _NET_FRAME_EXTENTS, root
     coordinates), "viewable": bool}."""
    if SESSION in _COMPOSITOR_VIEWS:
        return next((_view_facts(v) for v in _compositor_views() if v["id"] == window), None)
    wid = hex(window)
    props = _tool("xprop", "-id", wid, "-notype", "_NET_WM_PID", "_NET_WM_NAME", "WM_NAME",
                  "WM_CLASS", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_FRAME_EXTENTS")
    info = _tool("xwininfo", "-id", wid)
    if props is None or info is None:
        return None

    def number(label):
        return int(re.search(rf"{label}:\s*(-?\d+)", info).group(1))

    pid = _xprop_values(props, "_NET_WM_PID")
    title = _xprop_string(_xprop_values(props, "_NET_WM_NAME"))
    if title is None:
        title = _xprop_string(_xprop_values(props, "WM_NAME"))
    wm_class = re.findall(r'"((?:[^"\\]|\\.)*)"', _xprop_values(props, "WM_CLASS") or "")
    extents = [int(v) for v in re.findall(r"\d+", _xprop_values(props, "_NET_FRAME_EXTENTS") or "")]
    left, right, top, bottom = extents if len(extents) == 4 else (0, 0, 0, 0)
    x, y = number("Absolute upper-left X"), number("Absolute upper-left Y")
    width, height = number("Width"), number("Height")
    return {
        "id": window,
        "pid": int(pid) if pid and pid.isdigit() else None,
        "title": title,
        "wm_class": wm_class,
        "types": re.findall(r"_NET_WM_WINDOW_TYPE_\w+", _xprop_values(props, "_NET_WM_WINDOW_TYPE") or ""),
        "states": re.findall(r"_NET_WM_STATE_\w+", _xprop_values(props, "_NET_WM_STATE") or ""),
        "frame": [x - left, y - top, width + left + right, height + top + bottom],
        "viewable": "Map State: IsViewable" in info,
    }


def windows_of(pid):
    """Facts of the managed windows whose _NET_WM_PID is pid, front to back."""
    if SESSION in _COMPOSITOR_VIEWS:
        return [_view_facts(v) for v in _compositor_views() if v["pid"] == pid]
    facts = (window_facts(w) for w in client_windows())
    return [f for f in facts if f and f["pid"] == pid]


def wait_settled(window, timeout=5.0, interval=0.15):
    """Waits until a window's facts stop changing (openbox animates minimising and
    restoring by moving the frame) and returns them."""
    last = [None]

    def settled():
        facts = window_facts(window)
        same = facts is not None and facts == last[0]
        last[0] = facts
        return facts if same else None
    return wait_until(settled, timeout, interval, what=f"window {hex(window)} to settle")


def activate(window, timeout=5.0):
    """Makes a window the active one (as a user would) and waits until it is."""
    if SESSION == "gnome":
        gnome_session.activate(window)
    elif SESSION == "sway":
        view = next(v for v in _sway_views() if v["id"] == window)
        sway_command(f"[con_id={view['con_id']}] focus")
    elif SESSION == "kwin":
        kwin_session.activate(window)
    elif WINDOW_MANAGER == "none":
        subprocess.run(["xdotool", "windowraise", str(window), "windowfocus", str(window)], capture_output=True,
                       timeout=10)
    else:
        subprocess.run(["xdotool", "windowactivate", str(window)], capture_output=True, timeout=10)
    wait_until(lambda: active_window() == window, timeout, what=f"window {hex(window)} active")


# ---------------------------------------------------------------------------------------
# Facts from sway, through swaymsg

_NATIVE_WINDOW_BIT = 0x80000000


def sway_command(command):
    """Runs a sway command; raises when sway refuses any part of it."""
    done = subprocess.run(["swaymsg", "--", command], capture_output=True, timeout=10, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"swaymsg {command!r}: {done.stdout}{done.stderr}")


def sway_outputs():
    """The names of sway's outputs, left to right."""
    done = subprocess.run(["swaymsg", "-t", "get_outputs", "-r"], capture_output=True, timeout=10, text=True)
    return [o["name"] for o in sorted(json.loads(done.stdout), key=lambda o: o["rect"]["x"])]


def move_to_output(window, output):
    """Moves a window to the output's visible workspace, the focus staying where it was."""
    view = next(v for v in _sway_views() if v["id"] == window)
    focused = active_window()
    sway_command(f"[con_id={view['con_id']}] move container to output {output}")
    if focused is not None:
        activate(focused)


_SWAY_MAGIC = b"i3-ipc"


def _sway_send(sock, kind, payload):
    data = payload.encode()
    sock.sendall(_SWAY_MAGIC + struct.pack("=II", len(data), kind) + data)


def _sway_receive(sock):
    """One message of sway's IPC: (type, payload); what is already sent is read whole."""
    def exactly(n):
        data = b""
        while len(data) < n:
            try:
                part = sock.recv(n - len(data))
            except BlockingIOError:
                if not data:
                    raise
                time.sleep(0.01)
                continue
            if not part:
                raise ConnectionError("sway closed its socket")
            data += part
        return data
    length, kind = struct.unpack("=II", exactly(len(_SWAY_MAGIC) + 8)[len(_SWAY_MAGIC):])
    return kind, exactly(length).decode()


def _sway_window_id(node):
    """The program's id of a window: an Xwayland window's X id, else the container id with the
    top bit set."""
    if node.get("shell") == "xwayland" and node.get("window"):
        return node["window"]
    return node["id"] | _NATIVE_WINDOW_BIT


def _sway_views():
    """Every window of sway's tree, in the tree's order: id, con_id, pid, title, app_id or
    WM_CLASS, frame (the client's own area in layout coordinates), visible, focused."""
    done = subprocess.run(["swaymsg", "-t", "get_tree", "-r"], capture_output=True, timeout=10, text=True)
    views = []

    def walk(node):
        children = node.get("nodes", []) + node.get("floating_nodes", [])
        if node.get("pid") and not children:
            rect, inner = node["rect"], node["window_rect"]
            props = node.get("window_properties") or {}
            views.append({
                "id": _sway_window_id(node), "con_id": node["id"], "pid": node["pid"], "title": node.get("name") or "",
                "wm_class": [props.get("instance", node.get("app_id") or ""), props.get("class", node.get("app_id") or "")],
                "frame": [rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]],
                "visible": bool(node.get("visible")), "focused": bool(node.get("focused")),
            })
        for child in children:
            walk(child)
    walk(json.loads(done.stdout))
    return views


# Each compositor's windows, front to back, as {"id", "pid", "title", "wm_class", "frame",
# "visible", "focused"}.
_COMPOSITOR_VIEWS = {"sway": lambda: _sway_views(), "kwin": lambda: kwin_session.views(),
                     "gnome": lambda: gnome_session.views()}


def _compositor_views():
    return _COMPOSITOR_VIEWS[SESSION]()


def _view_facts(view):
    """A compositor's window's facts in the shape window_facts gives them."""
    return {"id": view["id"], "pid": view["pid"], "title": view["title"], "wm_class": view["wm_class"], "types": [],
            "states": [], "frame": view["frame"], "viewable": view["visible"]}


# ---------------------------------------------------------------------------------------
# Applications under test

class EventLog:
    """The JSON-lines event log of the sample application (see its main.cpp)."""

    def __init__(self, path):
        self.path = path

    def events(self):
        """Every event logged so far, oldest first."""
        try:
            with open(self.path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def wait_for(self, predicate, timeout=5.0):
        """The first logged event for which predicate(event) holds, waiting for it."""
        def find():
            return next((e for e in self.events() if predicate(e)), None)
        return wait_until(find, timeout, what="an event in " + self.path)


class App:
    """A started application: its process, pid, main window (the first managed window seen)
    and, for the sample application started with a log, its EventLog."""

    def __init__(self, process, log=None):
        self.process = process
        self.pid = process.pid
        self.log = log
        self.window = None

    def windows(self):
        """Facts of the application's managed windows, front to back."""
        return windows_of(self.pid)

    def stop(self, timeout=5.0):
        """Ends the process by its pid: SIGTERM, then SIGKILL after timeout seconds."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def start(argv, title=None, windows=1, timeout=15.0, log=None):
    """Starts a program and waits until it owns `windows` managed windows (one titled `title`
    when given), each viewable. Returns an App whose window is the one titled `title`, else
    the first found."""
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True, env=_APP_ENV)
    app = App(process, log)

    def ready():
        if process.poll() is not None:
            raise RuntimeError(f"{argv[0]} exited with status {process.returncode}")
        mine = [f for f in app.windows() if f["viewable"]]
        if len(mine) < windows:
            return None
        if title is None:
            return mine[0]
        return next((f for f in mine if f["title"] == title), None)

    try:
        app.window = wait_until(ready, timeout, what=f"a window of {argv[0]}")["id"]
    except BaseException:
        app.stop()
        raise
    return app


def start_sample_app(title=None, second_window=False, log=False, timeout=15.0):
    """Starts dorv-sample-app ("Dorv Sample", or `title`); with second_window also "Dorv
    Sample 2"; with log=True its events go to a fresh file read through app.log."""
    argv = [SAMPLE_APP]
    if title is not None:
        argv += ["--title", title]
    if second_window:
        argv.append("--second-window")
    event_log = None
    if log:
        fd, path = tempfile.mkstemp(prefix="sample-app-", suffix=".jsonl")
        os.close(fd)
        argv += ["--log", path]
        event_log = EventLog(path)
    return start(argv, title=title or "Dorv Sample", windows=2 if second_window else 1,
                 timeout=timeout, log=event_log)


def start_widget_factory(timeout=15.0):
    """Starts gtk3-widget-factory (a third-party GTK3 window)."""
    return start([WIDGET_FACTORY], timeout=timeout)


# LibreOffice's settings that keep its first-start dialogs and tips away.
_LIBREOFFICE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>7.4</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
"""
_SOFFICE = "/usr/lib/libreoffice/program/soffice.bin"


def pdf_of(text_file, profile):
    """Converts a text file to a PDF beside it with LibreOffice (profile: a private directory for
    its settings) and returns the PDF's path."""
    _libreoffice_profile(profile)
    out = os.path.dirname(text_file)
    subprocess.run([_SOFFICE, "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf",
                    "--outdir", out, text_file], capture_output=True, timeout=120, check=True)
    return os.path.splitext(text_file)[0] + ".pdf"


def _libreoffice_profile(profile):
    """A private profile with the first-start dialogs off. A new profile's first start ends the
    process to restart it, which would lose its pid: that start is made here."""
    user = os.path.join(profile, "user")
    os.makedirs(user, exist_ok=True)
    with open(os.path.join(user, "registrymodifications.xcu"), "w") as f:
        f.write(_LIBREOFFICE_SETTINGS)
    subprocess.run([_SOFFICE, "-env:UserInstallation=file://" + profile, "--headless", "--terminate_after_init"],
                   capture_output=True, timeout=120)


def libreoffice_command(module, profile):
    """The command line of LibreOffice's module ("calc", "writer") on GTK 3 with a private profile
    in the directory profile, its first-start dialogs off."""
    _libreoffice_profile(profile)
    return ["env", "SAL_USE_VCLPLUGIN=gtk3", _SOFFICE, "-env:UserInstallation=file://" + profile, "--norestore",
            "--nologo", "--" + module]
