// The Linux desktop as the program runs on it: the platform's parts on the session's display
// server. The only place outside x11/ that names X11: the session's display server is chosen here.

#include <glib.h>

#include "platform/linux/accessibility/accessibility.h"
#include "platform/linux/display/display_server.h"
#include "platform/linux/display/window_server.h"
#include "platform/linux/input/events.h"
#include "platform/linux/input/private_framework.h"
#include "platform/linux/plugins/loaded_capture.h"
#include "platform/linux/system/system.h"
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

// Every command past help names applications by their desktop files, which the matching reads
// whole: they are read while the display server's connection is set up.
void readDesktopFilesWhileConnecting() { linux_desktop::installedDesktopFiles().readAll(); }

}  // namespace

Platform nativePlatform() {
  using namespace linux_desktop;
  static const bool ready = [] {
    silenceGLib();
    installDisplayServer(makeX11DisplayServer());
    return true;
  }();
  (void)ready;
  // Kept for the life of the process.
  static auto workspace = makeWorkspace();
  static auto windowServer = makeWindowServer(readDesktopFilesWhileConnecting);
  static auto accessibility = makeAccessibility();
  static auto privateFramework = makePrivateFramework();
  static auto events = makeEvents();
  static auto capture = makeLoadedCapture();
  static auto system = makeSystem();
  return Platform{workspace.get(), windowServer.get(), accessibility.get(), privateFramework.get(),
                  events.get(),    capture.get(),      system.get()};
}

}  // namespace platform
