#pragma once
// The frame's part of a window's image: the compositors hand out a window's surface (its buffer,
// a client-side shadow included), the core wants the frame.

#include <optional>

#include "platform/linux/display/pixels.h"
#include "platform/value.h"

namespace platform::linux_desktop::compositor {

// The part of a window's surface image that its frame covers (the same memory); none when the
// frame is not inside the surface or the image is not of the surface's size.
std::optional<Pixels> framePixels(const Pixels& surface, const Rect& surfaceRect, const Rect& frame);

}  // namespace platform::linux_desktop::compositor
