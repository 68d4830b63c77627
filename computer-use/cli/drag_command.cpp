// The drag command: press, move and release in a background window.

#include "accessibility/attributes.h"
#include "accessibility/collect.h"
#include "accessibility/focus.h"
#include "accessibility/window_resolution.h"
#include "activity/record.h"
#include "apps/running.h"
#include "cli/commands.h"
#include "cli/gone.h"
#include "cli/point_argument.h"
#include "cli/startup.h"
#include "core/run_state.h"
#include "input/gestures.h"
#include "platform/ax_constants.h"
#include "platform/platform.h"

namespace dorv {
namespace {

namespace AXAttribute = platform::AXAttribute;

// A slider that the drag takes hold of, and its value then.
struct HeldSlider {
  platform::AXUIElement element;
  std::string label;
  double value = 0;
};

std::optional<double> sliderValue(const platform::AXUIElement& slider) {
  auto value = ax::attr(slider, AXAttribute::value);
  const double* number = value ? value->get<double>() : nullptr;
  return number ? std::optional(*number) : std::nullopt;
}

// Found among the window's elements rather than by hit-testing, which a covered window fails.
std::optional<HeldSlider> sliderAt(const platform::RunningApplication& app, const ResolvedWindow& window,
                                   platform::Point at) {
  for (const Element& element : collect(window.element, app).interactive) {
    const platform::Rect& f = element.frame;
    if (element.role != platform::AXRole::slider || at.x < f.origin.x || at.y < f.origin.y ||
        at.x >= f.origin.x + f.size.width || at.y >= f.origin.y + f.size.height)
      continue;
    if (auto value = sliderValue(element.ref)) return HeldSlider{element.ref, element.label, *value};
  }
  return std::nullopt;
}

// Whether the slider's value left where it was, given the application a moment to handle the
// drag's events, which reach it apart from the accessibility bus.
bool moved(const HeldSlider& slider) {
  for (int pause = 0; pause < 10; ++pause) {
    auto now = sliderValue(slider.element);
    if (now && *now != slider.value) return true;
    platform::system().sleepMicros(50'000);
  }
  return false;
}

}  // namespace

void dragCommand() {
  const char* const usage = "drag needs an app, --from x,y and --to x,y";
  if (args.empty()) fail(usage);
  const std::string name = args.front();
  auto fromValue = option("--from");
  auto toValue = option("--to");
  if (!fromValue || !toValue) fail(usage);
  auto app = resolveApp(name);
  auto window = axWindow(app, windowOption);
  auto from = pointArgument(*fromValue);
  auto to = pointArgument(*toValue);
  if (!from || !to) fail("--from and --to take x,y");
  // The drag may end anywhere (on another window, say), but it must take hold of this one.
  if (auto off = offWindow("--from", *fromValue, *from, window.info.frame.size)) fail(*off);
  failIfGone(window.element, "Window " + std::to_string(window.info.id));
  const platform::Point o = window.info.frame.origin;
  const platform::Point start{o.x + from->x, o.y + from->y};
  // A slider the drag starts on but does not move was not taken hold of: its drawn value or
  // its border is no handle.
  auto slider = *from != *to ? sliderAt(app, window, start) : std::nullopt;
  backgroundDrag(app.processIdentifier, start, {o.x + to->x, o.y + to->y}, o, window.info.id, 24);
  restoreFront(app);
  if (slider && !moved(*slider))
    fail("The drag from " + *fromValue + " left the slider \"" + slider->label +
         "\" as it was: it took hold of no "
         "part of it that moves. Screenshot again and drag from its knob.");
  recordActivity(app, window.info, "drag");
  emit(Json{{"ok", true}, {"dragged", *fromValue + " -> " + *toValue}});
}

}  // namespace dorv
