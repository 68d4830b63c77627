#pragma once
// The display server of a KDE Plasma Wayland session (KWin 5.27): the window list and
// activation through KWin scripts loaded over D-Bus, capture through KWin's screenshot
// interface, keys and the pointer through KWin's fake input, typed through the session's own
// keyboard map. Xwayland windows are KWin's windows too, and `xwayland`, the X11 display server
// of Xwayland's display when there is one, serves them where X does better: events that need no
// focus, the X window's identity, and their capture when KWin refuses it.
//
// Capture and fake input are restricted: KWin grants them to a program whose installed desktop
// file (Exec naming the program's path) lists them, and refuses them to any other, which
// missingPermissions tells.

#include <memory>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// Nothing is connected before startConnecting (or the first call that needs KWin).
std::unique_ptr<DisplayServer> makeKWinDisplayServer(std::unique_ptr<DisplayServer> xwayland);

}  // namespace platform::linux_desktop
