/*
 * Tests sliderGrip on images painted with flat boxes: rows model GTK sliders whose value text sits
 * above, below or beside the trough, and each checks the grip's centre, that the square lies
 * inside the extents and is wider than one pixel. A second test checks that extents holding no
 * trough give none.
 */
#include "platform/linux/accessibility/slider_grip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform::linux_desktop {
namespace {

// Stored one uint32 per pixel in native order, matching sliderGrip's four-byte reads, which mask
// off the top byte.
constexpr uint32_t background = 0xf6f5f4, trough = 0xcdc7c2, ink = 0x2e3436;

// A window's image on a plain background, with boxes of colour painted in.
struct Image {
  int width, height;
  std::vector<uint32_t> pixels;
  // Every pixel starts as background, so it stays the most common colour.
  Image(int w, int h) : width(w), height(h), pixels(size_t(w) * h, background) {}
  Image& paint(int x, int y, int w, int h, uint32_t colour) {
    for (int row = y; row < y + h; ++row)
      for (int column = x; column < x + w; ++column) pixels[size_t(row) * width + column] = colour;
    return *this;
  }
  Pixels view() const {
    return Pixels{width, height, width * 4, false, reinterpret_cast<const unsigned char*>(pixels.data()), {}};
  }
};

Rect rect(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }
Point centre(const Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

TEST(SliderGrip, LiesOnTheTroughWhereTheValueIsWhateverElseTheExtentsHold) {
  struct Row {
    const char* setUp;
    Image image;
    Rect extents;
    bool vertical;
    std::optional<double> fraction;
    Point expected;
  };
  // A horizontal GTK slider at 20,100, 200 wide: its value drawn above the trough, one line of
  // text that is taller at a larger text scale, the knob's outline over the trough.
  auto gtk = [](int textHeight) {
    // For gtk(14): value rows 104..117, trough rows 130..133 from x 30 to 209, knob outline lines
    // at 122 and 141. The trough is the only band drawn over half the 200 width; its middle row is
    // 132, the inset min(32, 13) = 13, so the knob travels 43..197 and 0.5 gives x 120.
    Image image(300, 200);
    image.paint(110, 104, 20, textHeight, ink);
    const int troughTop = 104 + textHeight + 12;
    image.paint(30, troughTop, 180, 4, trough)
        .paint(110, troughTop - 8, 20, 1, ink)
        .paint(110, troughTop + 11, 20, 1, ink);
    return image;
  };
  // Below the trough: rows 104..109, middle 107, inset min(7, 33) = 7, travel 37..203, so 0.25
  // gives 37 + 41.5 = 78.5. A fraction of 7 clamps to 1, giving 197.
  const Row rows[] = {
      {"text at 96 dpi, value in the middle", gtk(14), rect(20, 100, 200, 45), false, 0.5, {120, 132}},
      {"text at twice the size, the value at its minimum", gtk(28), rect(20, 100, 200, 59), false, 0.0, {43, 146}},
      {"the value at its maximum", gtk(14), rect(20, 100, 200, 45), false, 1.0, {197, 132}},
      {"a value beyond the range", gtk(14), rect(20, 100, 200, 45), false, 7.0, {197, 132}},
      {"no value to go by", gtk(14), rect(20, 100, 200, 45), false, std::nullopt, {120, 132}},
      {"the value drawn below the trough",
       Image(300, 200).paint(30, 104, 180, 6, trough).paint(110, 120, 20, 14, ink),
       rect(20, 100, 200, 40),
       false,
       0.25,
       {78.5, 107}},
      {"a vertical slider, its value beside the trough",
       Image(200, 300).paint(20, 110, 14, 20, ink).paint(50, 30, 4, 180, trough),
       rect(16, 20, 45, 200),
       true,
       std::nullopt,
       {52, 120}},
      {"a wider line of another widget just outside the extents",
       gtk(14).paint(0, 150, 300, 8, ink),
       rect(20, 100, 200, 45),
       false,
       0.5,
       {120, 132}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setUp);
    auto grip = sliderGrip(row.image.view(), row.extents, row.vertical, row.fraction);
    ASSERT_TRUE(grip);
    // Exact comparison holds since the expected centres are whole or halves, exact in binary.
    EXPECT_EQ(centre(*grip).x, row.expected.x);
    EXPECT_EQ(centre(*grip).y, row.expected.y);
    EXPECT_GE(grip->origin.x, row.extents.origin.x);
    EXPECT_GE(grip->origin.y, row.extents.origin.y);
    EXPECT_LE(grip->origin.x + grip->size.width, row.extents.origin.x + row.extents.size.width);
    EXPECT_LE(grip->origin.y + grip->size.height, row.extents.origin.y + row.extents.size.height);
    EXPECT_GT(grip->size.width, 1);
    EXPECT_GT(grip->size.height, 1);
  }
}

TEST(SliderGrip, NoneWithoutATroughInTheExtents) {
  // Only a value drawn, a slider off the image, and one too small to hold anything.
  const Image value = Image(300, 200).paint(110, 104, 20, 14, ink);
  EXPECT_FALSE(sliderGrip(value.view(), rect(20, 100, 200, 45), false, 0.5));
  // Extents starting at x 400 lie past the 300-pixel-wide image.
  EXPECT_FALSE(sliderGrip(value.view(), rect(400, 100, 200, 45), false, 0.5));
  // Under two pixels in each direction.
  EXPECT_FALSE(sliderGrip(value.view(), rect(20, 100, 1, 1), false, 0.5));
}

}  // namespace
}  // namespace platform::linux_desktop
