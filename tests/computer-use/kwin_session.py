"""What the end-to-end tests learn of a KWin Wayland session (scripts/with-kwin.sh), and how they act
as its user would, independently of the program under test: KWin scripts loaded over D-Bus read the
windows and activate one, and hand their answers back to an object this process serves on the
session bus. Window ids are the program's: an Xwayland window's X id, a native window's internal
id's first 31 bits with the top bit set."""

import json
import os
import tempfile
import time

from gi.repository import Gio, GLib

_KWIN = "org.kde.KWin"
_INTERFACE = "org.dorv.Tests"
_PATH = "/org/dorv/Tests"
_NODE = Gio.DBusNodeInfo.new_for_xml(
    f'<node><interface name="{_INTERFACE}"><method name="Answer"><arg type="s" direction="in"/>'
    '<arg type="s" direction="in"/></method></interface></node>')
_LIMIT_MS = 5000

# Every script names windows as the program does.
_ID_FUNCTION = """
function dorvId(w) {
  if (w.windowId) return w.windowId;
  var uuid = String(w.internalId).replace(/[^0-9a-fA-F]/g, "");
  return (parseInt(uuid.substr(0, 8), 16) | 0x80000000) >>> 0;
}
"""

_bus = None
_answers = {}  # token: the texts answered under it, in order
_count = [0]


def _answer(connection, sender, path, interface, method, parameters, invocation):
    token, text = parameters.unpack()
    _answers.setdefault(token, []).append(text)
    invocation.return_value(None)


def _connection():
    global _bus
    if _bus is None:
        _bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        _bus.register_object(_PATH, _NODE.interfaces[0], _answer, None, None)
    return _bus


def runs():
    """Whether KWin runs the session: it owns its name on the session bus."""
    try:
        reply = _connection().call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "NameHasOwner", GLib.Variant("(s)", (_KWIN,)), GLib.VariantType("(b)"),
                                        Gio.DBusCallFlags.NONE, _LIMIT_MS, None)
    except GLib.Error:
        return False
    return reply.unpack()[0]


def _call(path, interface, method, args, reply_type):
    return _connection().call_sync(_KWIN, path, interface, method, args,
                                   GLib.VariantType(reply_type) if reply_type else None, Gio.DBusCallFlags.NONE,
                                   _LIMIT_MS, None)


class Script:
    """A KWin script loaded and run, whose answer(text) calls come back in .answers(); unloaded
    by stop()."""

    def __init__(self, body):
        _count[0] += 1
        self.token = f"t{os.getpid()}_{_count[0]}"
        self.name = "dorv-tests-" + self.token
        text = (f'function answer(text) {{ callDBus("{_connection().get_unique_name()}", "{_PATH}", "{_INTERFACE}", '
                f'"Answer", "{self.token}", text); }}\n' + _ID_FUNCTION + body)
        fd, self.path = tempfile.mkstemp(suffix=".js", dir=os.environ.get("XDG_RUNTIME_DIR"))
        with os.fdopen(fd, "w") as f:
            f.write(text)
        _call("/Scripting", "org.kde.kwin.Scripting", "loadScript", GLib.Variant("(ss)", (self.path, self.name)), "(i)")
        # KWin 5 numbers a script by how many are loaded, so the path of its number may belong to
        # another one: start() runs every loaded script not yet running.
        _call("/Scripting", "org.kde.kwin.Scripting", "start", None, None)

    def answers(self):
        """What the script answered so far, once every call queued for this process is handled."""
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        return _answers.get(self.token, [])

    def wait(self, timeout=5.0):
        deadline = time.monotonic() + timeout
        while not self.answers():
            if time.monotonic() > deadline:
                raise TimeoutError(f"KWin's script {self.name} did not answer in {timeout} s")
            GLib.MainContext.default().iteration(False)
            time.sleep(0.005)
        return self.answers()[0]

    def stop(self):
        _call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", GLib.Variant("(s)", (self.name,)), "(b)")
        os.unlink(self.path)
        _answers.pop(self.token, None)


def _once(body):
    script = Script(body)
    try:
        return script.wait()
    finally:
        script.stop()


def views():
    """Every window KWin manages, front to back: id, pid, title, wm_class (an X client's, or its app
    id twice), frame (layout coordinates, KWin's decoration included), visible, focused."""
    text = _once("""
var list = [];
var active = workspace.activeClient ? dorvId(workspace.activeClient) : 0;
var all = workspace.clientList();
for (var i = 0; i < all.length; ++i) {
  var w = all[i], g = w.frameGeometry;
  list.push({id: dorvId(w), pid: w.pid, title: w.caption, wm_class: [w.resourceName, w.resourceClass],
    frame: [g.x, g.y, g.width, g.height], visible: !w.minimized && !w.hidden, focused: dorvId(w) == active,
    stacking: w.stackingOrder});
}
answer(JSON.stringify(list));
""")
    return sorted(json.loads(text), key=lambda v: -v["stacking"])


def activate(window):
    """Asks KWin to activate the window, as a click on it would."""
    _once(f"""
var all = workspace.clientList();
for (var i = 0; i < all.length; ++i) if (dorvId(all[i]) == {window}) workspace.activeClient = all[i];
answer("");
""")


def place(window, frame):
    """Moves and sizes a window to the frame [x, y, width, height]."""
    x, y, width, height = frame
    _once(f"""
var all = workspace.clientList();
for (var i = 0; i < all.length; ++i)
  if (dorvId(all[i]) == {window}) all[i].frameGeometry = {{x: {x}, y: {y}, width: {width}, height: {height}}};
answer("");
""")


class ActivationSpy:
    """Every window KWin makes active while it runs, in order (.activated after stop())."""

    def __init__(self):
        self._script = Script("""
workspace.clientActivated.connect(function (w) { if (w) answer(String(dorvId(w))); });
answer("");
""")
        self._script.wait()

    def stop(self):
        self.activated = [int(a) for a in self._script.answers() if a]
        self._script.stop()
        return self.activated
