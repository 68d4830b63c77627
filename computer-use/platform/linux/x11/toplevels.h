#pragma once
// The window manager's managed client windows (EWMH) as the session's toplevels: one reader, on
// xcb, that sends every request of a reading before it awaits the first answer. A session whose
// window manager keeps no EWMH list (or that has none) is read from the server's tree.

#include <X11/Xlib.h>

#include <optional>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// The managed client windows, front to back, with their owners (_NET_WM_PID, else the X client's
// process), layers (_NET_WM_WINDOW_TYPE) and visibility (viewable and not
// _NET_WM_STATE_HIDDEN), what `detail` asks, and _NET_ACTIVE_WINDOW. The list and the active
// window come in one round trip and every window's properties in another; the windows of the
// previous reading are asked about along with the list, so that when it has not changed, as
// between the readings of one run, a reading costs one round trip (not counting the X-Resource
// queries for windows without _NET_WM_PID). None without an X server.
std::optional<Toplevels> readToplevels(unsigned detail);

// One managed client window with its title and placement, read in one round trip together with
// the list that tells whether it is managed; none for a window that is not (any more).
std::optional<Toplevel> readToplevel(Window window);

// _NET_ACTIVE_WINDOW, else the client with the input focus; none when no window is active.
std::optional<Window> readActiveWindow();

// The window's desktop (_NET_WM_DESKTOP) when it is not the shown one (_NET_CURRENT_DESKTOP)
// and not every desktop; none otherwise.
std::optional<unsigned long> otherDesktop(Window window);

// Minimised (_NET_WM_STATE_HIDDEN), else on another desktop, else unknown.
HiddenReason hiddenReasonOf(Window window);

}  // namespace platform::linux_desktop
