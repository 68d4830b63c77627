#pragma once
// Scaling of window pixels with pixman.

#include <optional>

#include "platform/linux/display/pixels.h"

namespace platform::linux_desktop {

// The pixels resampled to width x height, every source pixel counted when shrinking,
// interpolated when growing, in the same format; the pixels themselves when the size is already
// right; none when no such image can be made (a size of 0, say).
std::optional<Pixels> scaledPixels(const Pixels& pixels, int width, int height);

}  // namespace platform::linux_desktop
