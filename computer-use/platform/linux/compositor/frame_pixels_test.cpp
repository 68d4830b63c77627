// The frame's part of a window's surface image, as the compositors hand out images with a
// toolkit's shadow around the frame.

#include "platform/linux/compositor/frame_pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::linux_desktop::compositor {
namespace {

TEST(FramePixels, TakesTheFrameOutOfTheSurfaceImageOrTheWholeImageOfTheFrame) {
  // 10x8 pixels, each holding its own coordinates.
  std::vector<uint32_t> image(10 * 8);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 10; ++x) image[y * 10 + x] = (y << 8) | x;
  const Pixels surface{10, 8, 40, true, reinterpret_cast<const unsigned char*>(image.data()), nullptr};
  auto at = [](const Pixels& p, int x, int y) {
    return *reinterpret_cast<const uint32_t*>(p.data + y * p.stride + x * 4);
  };

  // The surface at (100, 50) with a shadow of 2 left, 3 above: the frame starts at its (2, 3).
  auto part = framePixels(surface, Rect{{100, 50}, {10, 8}}, Rect{{102, 53}, {5, 4}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->width, 5);
  EXPECT_EQ(part->height, 4);
  EXPECT_EQ(part->stride, 40);
  EXPECT_EQ(at(*part, 0, 0), (3u << 8) | 2);
  EXPECT_EQ(at(*part, 4, 3), (6u << 8) | 6);

  // An image of the frame's own size is the frame (the compositor left the shadow out).
  auto whole = framePixels(surface, Rect{{0, 0}, {20, 20}}, Rect{{5, 5}, {10, 8}});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->data, surface.data);

  // A frame reaching out of the surface, or an image of neither size: none.
  EXPECT_FALSE(framePixels(surface, Rect{{100, 50}, {10, 8}}, Rect{{99, 53}, {5, 4}}));
  EXPECT_FALSE(framePixels(surface, Rect{{100, 50}, {10, 8}}, Rect{{106, 53}, {5, 4}}));
  EXPECT_FALSE(framePixels(surface, Rect{{100, 50}, {12, 8}}, Rect{{102, 53}, {5, 4}}));
}

}  // namespace
}  // namespace platform::linux_desktop::compositor
