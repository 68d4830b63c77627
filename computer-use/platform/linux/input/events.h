#pragma once
// CGEvent-like events built in memory and delivered as input of the display server
// (input/delivery.h).

#include <memory>

#include "platform/events.h"

namespace platform::linux_desktop {

std::unique_ptr<Events> makeEvents();

}  // namespace platform::linux_desktop
