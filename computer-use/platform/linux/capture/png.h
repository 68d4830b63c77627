#pragma once
// PNG encoding of window pixels.

#include <string>

#include "platform/linux/display/pixels.h"

namespace platform::linux_desktop {

// zlib's fastest level, rows unfiltered: encoding dominates the time of a capture, and for
// window contents these files are hardly larger than with filtering or higher levels
// (1366x741: 143 KB in 16 ms, against 113 KB in 80 ms at the defaults).
inline constexpr int pngCompressionLevel = 1;

// Writes the pixels as an 8-bit RGBA PNG (straight alpha) to a new file at the path, readable by
// the user alone; fails when anything (a file, a link) is there already. False on any error;
// the file may then be partly written.
bool writePixelsPNG(const Pixels& pixels, const std::string& path);

}  // namespace platform::linux_desktop
