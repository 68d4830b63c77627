#pragma once
// A window's image as the display server hands it out, and as the capture plugin scales and
// encodes it: 32-bit pixels in native byte order, xRGB or premultiplied ARGB, rows of `stride`
// bytes (pixman's x8r8g8b8 and a8r8g8b8).

#include <cstdint>
#include <memory>

namespace platform::linux_desktop {

struct Pixels {
  int width = 0;
  int height = 0;
  int stride = 0;
  // Premultiplied ARGB; else the top byte of every pixel is unused.
  bool alpha = false;
  const unsigned char* data = nullptr;
  // Keeps `data` alive (a shared memory segment, an image of the X library, a scaled image).
  std::shared_ptr<const void> owner;
};

}  // namespace platform::linux_desktop
