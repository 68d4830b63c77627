#pragma once
// Where a process's key events go: run state kept beside the display server, the same in every
// session. The core makes a window key (make-key records) before it types into it.

#include <cstdint>
#include <optional>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// Later key events of the process go to this window (for this run).
void setKeyWindow(int32_t pid, uint32_t window);
std::optional<uint32_t> keyWindow(int32_t pid);

// Where key events of a process go: the window it was last made key in, if that is still one
// of its toplevels, else its topmost shown toplevel, else its topmost one; none without one.
std::optional<uint32_t> keyTarget(int32_t pid, const Toplevels& desktop);
// The same from the display server's list as it is now.
std::optional<uint32_t> keyTarget(int32_t pid);

}  // namespace platform::linux_desktop
