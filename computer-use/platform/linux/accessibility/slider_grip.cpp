#include "platform/linux/accessibility/slider_grip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace platform::linux_desktop {
namespace {

// Channels further apart than this tell a drawn part from the background; the shading of a
// background and the edges of its text's anti-aliasing stay below it.
constexpr int drawnDifference = 24;

uint32_t colourAt(const Pixels& image, int x, int y) {
  uint32_t pixel = 0;
  std::memcpy(&pixel, image.data + static_cast<ptrdiff_t>(y) * image.stride + static_cast<ptrdiff_t>(x) * 4, 4);
  return pixel & 0xffffffu;
}

bool differs(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xffu) - static_cast<int>((b >> shift) & 0xffu)) > drawnDifference)
      return true;
  return false;
}

// The lines across the long axis, from `first` to `last`, and how far their drawn parts reach
// along it.
struct Trough {
  int first = 0, last = -1;
  int start = 0, end = 0;
  int thickness() const { return last - first + 1; }
};

}  // namespace

std::optional<Rect> sliderGrip(const Pixels& image, const Rect& extents, bool vertical,
                               std::optional<double> fraction) {
  const int x0 = std::max(0, static_cast<int>(std::ceil(extents.origin.x)));
  const int y0 = std::max(0, static_cast<int>(std::ceil(extents.origin.y)));
  const int x1 = std::min(image.width, static_cast<int>(std::floor(extents.origin.x + extents.size.width)));
  const int y1 = std::min(image.height, static_cast<int>(std::floor(extents.origin.y + extents.size.height)));
  if (image.data == nullptr || x1 - x0 < 2 || y1 - y0 < 2) return std::nullopt;
  const int l0 = vertical ? y0 : x0, l1 = vertical ? y1 : x1;
  const int s0 = vertical ? x0 : y0, s1 = vertical ? x1 : y1;
  auto colour = [&](int along, int across) {
    return vertical ? colourAt(image, across, along) : colourAt(image, along, across);
  };

  // Most of a slider is its background: the trough is thin, the knob and the value small.
  std::unordered_map<uint32_t, int> counts;
  for (int s = s0; s < s1; ++s)
    for (int l = l0; l < l1; ++l) ++counts[colour(l, s)];
  const uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;

  // The thickest band of lines drawn over half the length or more; a value, a label or tick
  // marks cover far less.
  std::optional<Trough> best, current;
  for (int s = s0; s < s1; ++s) {
    int drawn = 0, start = l1, end = l0;
    for (int l = l0; l < l1; ++l)
      if (differs(colour(l, s), background)) {
        ++drawn;
        start = std::min(start, l);
        end = std::max(end, l);
      }
    if (2 * drawn < l1 - l0) {
      current.reset();
      continue;
    }
    if (!current) current = Trough{s, s, start, end};
    current->last = s;
    current->start = std::min(current->start, start);
    current->end = std::max(current->end, end);
    if (!best || current->thickness() > best->thickness()) best = current;
  }
  if (!best) return std::nullopt;

  // A square as thick as the trough, at least two pixels wide so that it counts as shown. The
  // knob is the slider's thickest part, its extents sized to hold it around the trough: it
  // travels the trough's length less the distance to the nearer edge across at either end.
  const double side = std::min<double>(std::max(best->thickness(), 2), s1 - s0);
  if (best->end + 1 - best->start < side) return std::nullopt;
  const double middle = best->first + best->thickness() / 2.0;
  const double across = std::clamp(middle - side / 2, double(s0), s1 - side);
  const double inset = std::max(side / 2, std::min(middle - s0, s1 - middle));
  double low = best->start + inset, high = best->end + 1 - inset;
  if (high < low) low = high = (best->start + best->end + 1) / 2.0;
  const double along = (fraction ? low + std::clamp(*fraction, 0.0, 1.0) * (high - low) : (low + high) / 2) - side / 2;
  if (vertical) return Rect{{across, along}, {side, side}};
  return Rect{{along, across}, {side, side}};
}

}  // namespace platform::linux_desktop
