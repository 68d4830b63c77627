#pragma once
// The deadlines of the calls a run makes to the session's compositor, over its Wayland display
// or its session bus, and the milliseconds left of one as poll(2) and libdbus wait for them.

#include <chrono>

namespace platform::linux_desktop::wayland {

using Clock = std::chrono::steady_clock;

inline Clock::time_point deadlineIn(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Never negative: a deadline already past asks for no wait, not an endless one.
inline int remainingMillis(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace platform::linux_desktop::wayland
