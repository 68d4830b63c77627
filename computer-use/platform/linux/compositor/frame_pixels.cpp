/*
 * Crops a window's surface image to its frame without copying: the result keeps the surface's
 * stride and points into the surface's memory.
 */
#include "platform/linux/compositor/frame_pixels.h"

#include <cmath>

namespace platform::linux_desktop::compositor {

std::optional<Pixels> framePixels(const Pixels& surface, const Rect& surfaceRect, const Rect& frame) {
  const long frameWidth = std::lround(frame.size.width), frameHeight = std::lround(frame.size.height);
  // An image already of the frame's size is taken as the frame itself, wherever the two rects lie.
  if (surface.width == frameWidth && surface.height == frameHeight) return surface;
  if (surface.width != std::lround(surfaceRect.size.width) || surface.height != std::lround(surfaceRect.size.height))
    return std::nullopt;
  // The frame's offset within the surface: a surface at (100, 50) and a frame at (102, 53) give
  // left 2 and top 3.
  const long left = std::lround(frame.origin.x - surfaceRect.origin.x);
  const long top = std::lround(frame.origin.y - surfaceRect.origin.y);
  if (left < 0 || top < 0 || frameWidth <= 0 || frameHeight <= 0 || left + frameWidth > surface.width ||
      top + frameHeight > surface.height)
    return std::nullopt;
  Pixels part = surface;
  part.width = static_cast<int>(frameWidth);
  part.height = static_cast<int>(frameHeight);
  // Four bytes a pixel; the rows keep the surface's stride.
  part.data = surface.data + top * surface.stride + left * 4;
  return part;
}

}  // namespace platform::linux_desktop::compositor
