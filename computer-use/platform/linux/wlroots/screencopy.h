#pragma once
// A rectangle of the layout as the outputs show it, copied through wlr-screencopy: whatever is on
// top there, so the caller makes sure that is the window it wants.

#include <optional>

#include "platform/linux/display/pixels.h"
#include "platform/linux/wlroots/wayland_session.h"
#include "platform/value.h"

namespace platform::linux_desktop::wayland {

// The rectangle (layout coordinates, whole points) at one pixel per point: an output with a scale
// other than 1 gives more or fewer pixels, scaled here. Parts outside every output are black.
// None without screencopy, or when the compositor did not copy within the deadline.
std::optional<Pixels> copyLayoutRect(Session& session, const Rect& rect, Clock::time_point deadline);

}  // namespace platform::linux_desktop::wayland
