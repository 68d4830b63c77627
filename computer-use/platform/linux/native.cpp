// The Linux desktop as the program runs on it: the platform's parts on the session's display
// server. The only place that names the kinds of session: the session's display server is chosen
// here.

#include <glib.h>

#include <cstdlib>

#include "platform/linux/display/display_server.h"
#include "platform/linux/display/window_server.h"
#include "platform/linux/plugins/display_server_plugins.h"
#include "platform/linux/plugins/loaded_accessibility.h"
#include "platform/linux/plugins/loaded_capture.h"
#include "platform/linux/plugins/loaded_display_server.h"
#include "platform/linux/system/system.h"
#include "platform/linux/sway/sway_ipc.h"
#include "platform/linux/workspace/desktop_entries.h"
#include "platform/linux/workspace/workspace.h"
#include "platform/linux/x11/x11_display_server.h"
#include "platform/platform.h"

namespace platform {

namespace {

GLogWriterOutput dropStructured(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }
void dropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// GLib, GIO, libatspi and GObject must not write to standard error (warnings about broken
// desktop files, unreachable buses...). GLib lets a process set its writer only once: here.
bool silenceGLib() {
  g_log_set_writer_func(dropStructured, nullptr, nullptr);
  g_log_set_default_handler(dropMessage, nullptr);
  return true;
}

// How long the session bus may take to say which compositor runs a Wayland session.
constexpr double compositorQueryLimitSeconds = 1.0;

// A Wayland session, as libwayland finds its display.
bool waylandSession() {
  for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return true;
  return false;
}

// The session's display server, found as the desktop's own clients find it. A compositor's comes
// from its plugin and is given X11's for Xwayland's windows.
std::unique_ptr<linux_desktop::DisplayServer> sessionDisplayServer() {
  using namespace linux_desktop;
  if (!waylandSession()) return makeX11DisplayServer();
  if (sway::socketPath()) return loadedDisplayServer(wlrootsPluginName, makeX11DisplayServer());
  for (const char* plugin : {kwinPluginName, gnomePluginName})
    if (pluginRunsTheSession(plugin, compositorQueryLimitSeconds))
      return loadedDisplayServer(plugin, makeX11DisplayServer());
  // In a session of any other compositor, X11's serves Xwayland's windows as it can.
  return makeX11DisplayServer();
}

// Every command past help names applications by their desktop files, which the matching reads
// whole: they are read while the display server's connection is set up.
void readDesktopFilesWhileConnecting() { linux_desktop::installedDesktopFiles().readAll(); }

}  // namespace

Platform nativePlatform() {
  using namespace linux_desktop;
  static const bool ready = [] {
    silenceGLib();
    installDisplayServer(sessionDisplayServer());
    return true;
  }();
  (void)ready;
  // Kept for the life of the process.
  static auto workspace = makeWorkspace();
  static auto windowServer = makeWindowServer(readDesktopFilesWhileConnecting);
  static auto accessibility = makeLoadedAccessibility();
  static auto privateFramework = makeLoadedPrivateFramework();
  static auto events = makeLoadedEvents();
  static auto capture = makeLoadedCapture();
  static auto system = makeSystem();
  return Platform{workspace.get(), windowServer.get(), accessibility.get(), privateFramework.get(),
                  events.get(),    capture.get(),      system.get()};
}

}  // namespace platform
