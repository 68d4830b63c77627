// Compiled into the GNOME plugin only.

#include "platform/linux/gnome/gnome_display_server.h"
#include "platform/linux/gnome/gnome_session.h"
#include "platform/linux/plugins/display_server_plugins.h"

extern "C" platform::linux_desktop::DisplayServer* dorv_display_server(
    platform::linux_desktop::DisplayServer* xwayland) {
  using namespace platform::linux_desktop;
  return makeGnomeDisplayServer(std::unique_ptr<DisplayServer>(xwayland)).release();
}

extern "C" bool dorv_runs_the_session(double seconds) {
  return platform::linux_desktop::gnome::runsTheSession(seconds);
}
