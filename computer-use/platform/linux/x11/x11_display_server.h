#pragma once
// The display server of an X11 session (or of Xwayland's windows in a Wayland session): an X
// server with an EWMH window manager.

#include <memory>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

std::unique_ptr<DisplayServer> makeX11DisplayServer();

}  // namespace platform::linux_desktop
