#pragma once
// Where a press takes hold of a slider. A slider's extents may hold more than its trough: GTK
// draws the value above it, one line of text that grows with the text's scale while the trough
// does not, so the middle of the extents can lie on the value, where a press moves nothing.

#include <optional>

#include "platform/linux/display/pixels.h"
#include "platform/value.h"

namespace platform::linux_desktop {

// The slider's grip in the window's image, whose pixels are those of the window's frame: a
// square on the trough (the lines across the long axis that differ from the slider's background
// over at least half its length), `fraction` of the way along the knob's travel (its middle
// without one), where the knob of a value that far from the minimum is drawn. The knob travels
// the trough less, at either end, the distance from the trough's middle line to the extents'
// nearer edge across. None when the extents hold no such trough within the image. The square
// lies inside the extents.
std::optional<Rect> sliderGrip(const Pixels& image, const Rect& extents, bool vertical, std::optional<double> fraction);

}  // namespace platform::linux_desktop
