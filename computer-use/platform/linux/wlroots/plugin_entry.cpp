// Compiled into the wlroots plugin only.

#include "platform/linux/plugins/display_server_plugins.h"
#include "platform/linux/wlroots/sway_display_server.h"

extern "C" platform::linux_desktop::DisplayServer* dorv_display_server(
    platform::linux_desktop::DisplayServer* xwayland) {
  using namespace platform::linux_desktop;
  return makeSwayDisplayServer(std::unique_ptr<DisplayServer>(xwayland)).release();
}
