#include "platform/linux/accessibility/window_pairing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace platform::linux_desktop {
namespace {

// Shadows and decorations stay within this many points of a side.
constexpr double maxSlack = 96;

struct Fit {
  double distance = 0;
  std::optional<Point> origin;
  double scale = 1;
};

bool atZero(const Point& p) { return p.x == 0 && p.y == 0; }

double sizeGap(const Rect& a, const Rect& b) {
  return std::abs(a.size.width - b.size.width) + std::abs(a.size.height - b.size.height);
}

// The toolkit's (0,0) for extents without a screen position: the content of the rectangle, the
// difference in size split evenly between the sides.
Point contentOrigin(const Rect& extents, const Rect& r) {
  return {r.origin.x + std::floor((r.size.width - extents.size.width) / 2),
          r.origin.y + std::floor((r.size.height - extents.size.height) / 2)};
}

// How many times larger the rectangle is than the extents, in quarters from 1.25 to 4 (the
// scales toolkits offer), when width and height agree on it; else 1.
double scaleBetween(const Rect& extents, const Rect& r) {
  if (extents.size.width <= 0 || extents.size.height <= 0) return 1;
  const double wide = r.size.width / extents.size.width, high = r.size.height / extents.size.height;
  const double scale = std::round((wide + high) / 2 * 4) / 4;
  if (scale < 1.25 || scale > 4 || std::abs(wide - high) > 0.1 * scale) return 1;
  return scale;
}

Rect scaled(const Rect& r, double scale) {
  return {{r.origin.x * scale, r.origin.y * scale}, {r.size.width * scale, r.size.height * scale}};
}

double distance(Point a, Point b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

// Where a native Wayland client's (0,0) lies: where the compositor tells the buffer, the buffer
// (GTK 3 counts from it, its shadow included) or the content (GTK 4 counts from there, past its
// shadow), whichever the laid-out children start nearer to; else the content less the toolkit's
// shadow, measured when it could be.
Point surfaceOrigin(const Rect& extents, const Placement& placement, std::optional<Point> contentOffset) {
  if (placement.client != placement.content) {
    const Point shadow{placement.content.origin.x - placement.client.origin.x,
                       placement.content.origin.y - placement.client.origin.y};
    if (contentOffset && distance(*contentOffset, Point{}) < distance(*contentOffset, shadow))
      return placement.content.origin;
    return placement.client.origin;
  }
  if (contentOffset && contentOffset->x <= maxSlack && contentOffset->y <= maxSlack)
    return {placement.content.origin.x - contentOffset->x, placement.content.origin.y - contentOffset->y};
  return contentOrigin(extents, placement.content);
}

std::optional<Fit> fit(const AccessibleWindowFacts& window, const Toplevel& toplevel) {
  const Rect& extents = *window.extents;
  const Placement& placement = *toplevel.placement;
  // Only the size tells of a native Wayland window, and little: its surface may be larger than
  // the space the compositor gives it (a tile narrower than the window's least size).
  if (toplevel.nativeWayland)
    return Fit{std::min(sizeGap(extents, placement.client), sizeGap(extents, placement.content)),
               surfaceOrigin(extents, placement, window.contentOffset)};
  std::optional<Fit> best;
  for (const Rect& r : {placement.frame, placement.client, placement.content}) {
    const double scale = scaleBetween(extents, r);
    const Rect e = scaled(extents, scale);
    const double size = sizeGap(e, r);
    const bool positioned = !atZero(e.origin) || atZero(r.origin);
    const double position = positioned ? std::abs(e.origin.x - r.origin.x) + std::abs(e.origin.y - r.origin.y) : 0;
    if (size > 2 * maxSlack || position > 2 * maxSlack) continue;
    // Without a position the same size says less, and a scale that a size happens to give less
    // than none.
    Fit f{size + position + (positioned ? 0 : 1) + (scale == 1 ? 0 : 2), std::nullopt, scale};
    // A scaled toolkit's points are rounded to whole points: its window is put where it is.
    if (!positioned)
      f.origin = contentOrigin(e, r);
    else if (scale != 1)
      f.origin = Point{r.origin.x - e.origin.x, r.origin.y - e.origin.y};
    if (!best || f.distance < best->distance) best = f;
  }
  return best;
}

}  // namespace

std::vector<std::optional<Pairing>> pairWindows(const std::vector<AccessibleWindowFacts>& windows,
                                                const std::vector<Toplevel>& toplevels) {
  struct Candidate {
    // A native Wayland window's title tells more than its size.
    bool nativeTitleDiffers;
    double distance;
    bool titleDiffers;
    size_t fromTop;
    size_t window;
    std::optional<Point> origin;
    double scale;
  };
  std::vector<Candidate> candidates;
  for (size_t w = 0; w < windows.size(); ++w) {
    if (!windows[w].extents) continue;
    for (size_t t = 0; t < toplevels.size(); ++t)
      if (auto f = fit(windows[w], toplevels[t])) {
        const bool titleDiffers = windows[w].title != toplevels[t].title;
        candidates.push_back(
            {toplevels[t].nativeWayland && titleDiffers, f->distance, titleDiffers, t, w, f->origin, f->scale});
      }
  }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.nativeTitleDiffers, a.distance, a.titleDiffers, a.fromTop) <
           std::tie(b.nativeTitleDiffers, b.distance, b.titleDiffers, b.fromTop);
  });
  std::vector<std::optional<Pairing>> pairs(windows.size());
  std::vector<bool> taken(toplevels.size(), false);
  for (const Candidate& c : candidates) {
    if (pairs[c.window] || taken[c.fromTop]) continue;
    pairs[c.window] = Pairing{c.fromTop, c.origin, c.scale};
    taken[c.fromTop] = true;
  }
  if (windows.size() == 1 && toplevels.size() == 1 && !pairs[0]) {
    Pairing only{0, std::nullopt};
    const auto& extents = windows[0].extents;
    const Rect& content = toplevels[0].placement->content;
    if (extents && atZero(extents->origin) && !atZero(content.origin)) only.origin = contentOrigin(*extents, content);
    pairs[0] = only;
  }
  return pairs;
}

std::optional<Point> paneOffset(const Rect& container, const Rect& onlyChild) {
  // GTK answers INT_MIN for what it does not lay out.
  const auto laidOut = [](const Rect& r) { return r.origin.x > INT_MIN && r.origin.y > INT_MIN && r.size.width > 1; };
  if (!laidOut(container) || !laidOut(onlyChild) || container.size != onlyChild.size ||
      container.origin == onlyChild.origin)
    return std::nullopt;
  return Point{container.origin.x - onlyChild.origin.x, container.origin.y - onlyChild.origin.y};
}

}  // namespace platform::linux_desktop
