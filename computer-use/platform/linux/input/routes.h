#pragma once
// Which input each toolkit accepts, measured on Debian 12 with openbox:
//
//   toolkit (AT-SPI toolkit name)   synthetic keys   synthetic pointer   so they go by
//   GTK 3 ("gtk" 3.x)               accepted         accepted            synthetic events
//   GTK 2 with its bridge ("GAIL")  accepted         accepted            synthetic events
//   Qt 5 ("Qt")                     accepted         ignored             synthetic keys, XTest pointer
//   GTK 4 ("GTK" 4.x)               ignored          ignored             XTest
//   no accessibility (xterm, Tk...) ignored          ignored             XTest
//   Firefox ("Gecko"), Chromium     not relied on    not relied on       XTest
//
// Real input (XTest on X11) reaches whatever is on top and focused. It is only ever sent to the
// target's window after that window was made active (the core gives the user's window back and
// reports "stoleFocus"), and pointer input only where that window is the topmost one.

#include <cstdint>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// The process's window as a target of input, with what its toolkit accepts (asked once per
// process).
InputTarget inputTarget(int32_t pid, uint32_t window);

}  // namespace platform::linux_desktop
