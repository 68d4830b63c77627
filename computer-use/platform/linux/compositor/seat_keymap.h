#pragma once
// The keyboard map the compositor gives the seat's keyboards, which its own input devices (KWin's
// fake input, GNOME Shell's virtual keyboard) type with too.

#include <string>

#include "platform/linux/wayland/session.h"

namespace platform::linux_desktop::compositor {

// In XKB's text form; "" when none came by the deadline.
std::string seatKeymap(wayland::Session& session, wayland::Clock::time_point deadline);

}  // namespace platform::linux_desktop::compositor
