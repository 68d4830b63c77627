"""What the end-to-end tests learn of a GNOME Shell Wayland session (scripts/with-gnome.sh), and how
they act as its user would, independently of the program under test: the shell's own Eval, which
the tests' extension (fixtures/gnome-shell-eval) opens, reads the windows and the focus and
activates a window. Window ids are the program's: an Xwayland window's X id, a native window's
shell id folded to 31 bits with the top bit set."""

import json
import os

from gi.repository import Gio, GLib

_LIMIT_MS = 5000

# Every expression names windows as the program does, and lists them front to back.
_PRELUDE = """
const Meta = imports.gi.Meta;
const dorvId = w => {
  if (w.get_client_type() === Meta.WindowClientType.X11) {
    const xid = parseInt(w.get_description(), 16);
    if (xid > 0 && xid < 0x80000000) return xid;
  }
  return w.get_id() % 0x80000000 + 0x80000000;
};
const dorvWindows = () => global.display.sort_windows_by_stacking(
  global.get_window_actors().map(a => a.meta_window).filter(w => w && !w.is_override_redirect())).reverse();
"""

_bus = None


def _connection():
    global _bus
    if _bus is None:
        _bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return _bus


def _call(destination, path, interface, method, parameters, reply_type):
    return _connection().call_sync(destination, path, interface, method, parameters, GLib.VariantType(reply_type),
                                   Gio.DBusCallFlags.NONE, _LIMIT_MS, None).unpack()


def runs():
    """Whether GNOME Shell runs the session: its name on the session bus has an owner."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return False
    try:
        return _call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                     GLib.Variant("(s)", ("org.gnome.Shell",)), "(b)")[0]
    except GLib.Error:
        return False


def evaluate(body):
    """The value of the JavaScript function body (which returns it) run in the shell."""
    code = f"(() => {{ {_PRELUDE}\n{body} }})()"
    ok, answer = _call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval", GLib.Variant("(s)", (code,)),
                       "(bs)")
    if not ok:
        raise RuntimeError(f"the shell's Eval failed: {answer}")
    return json.loads(answer) if answer else None


def views():
    """Every window, front to back: id, pid, title, wm_class, frame (layout coordinates), visible
    (shown on the active workspace) and focused.

    The shell lists a window before its client has drawn it, at no size, and shows it (giving it
    the focus) only then: such a window is not visible yet."""
    return evaluate("""
const workspace = global.workspace_manager.get_active_workspace();
const focus = global.display.get_focus_window();
return dorvWindows().map(w => {
  const f = w.get_frame_rect();
  const actor = w.get_compositor_private();
  return {id: dorvId(w), pid: w.get_pid(), title: w.get_title() || '',
          wm_class: [w.get_wm_class_instance() || '', w.get_wm_class() || ''], frame: [f.x, f.y, f.width, f.height],
          visible: !w.minimized && w.located_on_workspace(workspace) && w.showing_on_its_workspace() &&
                   f.width > 0 && f.height > 0 && Boolean(actor && actor.visible),
          focused: w === focus};
});""")


def activate(window):
    """Activates the window as the shell's own window switcher does."""
    evaluate(f"""
const w = dorvWindows().find(w => dorvId(w) === {int(window)});
if (w) imports.ui.main.activateWindow(w, global.get_current_time());
return Boolean(w);""")


class ActivationSpy:
    """Records the window of every focus change in the shell from its start to stop()."""

    def __init__(self):
        self._key = evaluate("""
const spies = globalThis.dorvTestSpies ??= new Map();
const log = [];
const handler = global.display.connect('notify::focus-window', () => {
  const w = global.display.get_focus_window();
  if (w) log.push(dorvId(w));
});
spies.set(handler, log);
return handler;""")

    def stop(self):
        """The windows that were given the focus, in order."""
        return evaluate(f"""
const log = globalThis.dorvTestSpies.get({self._key});
globalThis.dorvTestSpies.delete({self._key});
global.display.disconnect({self._key});
return log;""")


def app_env():
    """The environment applications start in: natively on Wayland where their toolkit can."""
    return dict(os.environ, QT_QPA_PLATFORM="wayland", MOZ_ENABLE_WAYLAND="1")
