#pragma once
// POSIX processes, files, clocks and sleeping.

#include <memory>

#include "platform/system.h"

namespace platform::linux_desktop {

std::unique_ptr<System> makeSystem();

}  // namespace platform::linux_desktop
