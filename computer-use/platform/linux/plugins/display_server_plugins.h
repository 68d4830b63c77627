#pragma once
// The compositors' display servers as plugins of the program: what a compositor's needs
// (libwayland, pixman, xkbcommon) is mapped only in that compositor's session, and an X11 run
// spares it. A plugin needs nothing from the program.

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// The plugins' file names, found as the other plugins are (loading.h).
inline constexpr const char* wlrootsPluginName = "dorv-computer-use-wlroots.so";
inline constexpr const char* kwinPluginName = "dorv-computer-use-kwin.so";
inline constexpr const char* gnomePluginName = "dorv-computer-use-gnome.so";

// Each plugin's entry point: its display server, taking over Xwayland's (X11's, or null), which
// serves Xwayland's windows; the caller owns the result.
using DisplayServerPluginEntry = DisplayServer* (*)(DisplayServer* xwayland);
inline constexpr const char* displayServerPluginEntryName = "dorv_display_server";

// The entry point of a compositor found by its name on the session bus (KWin, GNOME Shell):
// whether it runs the session, asked within the seconds. The session bus (libdbus and what it
// pulls in) is mapped only where a compositor has to be found on it.
using SessionProbePluginEntry = bool (*)(double seconds);
inline constexpr const char* sessionProbePluginEntryName = "dorv_runs_the_session";

}  // namespace platform::linux_desktop
