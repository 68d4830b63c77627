#pragma once
// The display server of a sway session: the window list, activation and focus through sway's
// IPC; capture through wlr-screencopy; keys and the pointer through a virtual keyboard and
// pointer of the run's own. Xwayland windows are sway's windows too (the IPC lists them), and
// `xwayland`, the X11 display server of Xwayland's display when there is one, serves them where
// X does better: their capture (also covered or on another workspace), synthetic events that
// need no focus, the X window's identity.

#include <memory>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// Nothing is connected before startConnecting (or the first call that needs sway).
std::unique_ptr<DisplayServer> makeSwayDisplayServer(std::unique_ptr<DisplayServer> xwayland);

}  // namespace platform::linux_desktop
