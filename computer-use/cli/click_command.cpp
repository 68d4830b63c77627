// The click command: an element by its screenshot number, or a point of the window, pressed
// through accessibility where possible and clicked in the background otherwise.

#include <algorithm>
#include <limits>

#include "accessibility/attributes.h"
#include "accessibility/collect.h"
#include "accessibility/focus.h"
#include "accessibility/window_resolution.h"
#include "activity/record.h"
#include "apps/running.h"
#include "capture/capture.h"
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

namespace AXAction = platform::AXAction;
namespace AXAttribute = platform::AXAttribute;
namespace AXErrorCode = platform::AXErrorCode;
namespace AXRole = platform::AXRole;
using platform::Point;
using platform::Value;

Point centre(const platform::Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

std::string quoted(const std::string& role, const std::string& label) { return role + " \"" + label + "\""; }

// The way an element was operated, or none when only a background click at its centre is left.
std::optional<std::string> operate(const platform::RunningApplication& app, const Element& element,
                                   const std::string& what) {
  auto& ax = platform::accessibility();
  auto has = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  auto done = [&](platform::AXError error) {
    failIfGone(error, what);
    return error == AXErrorCode::success;
  };
  if (has(ax::actions(element.ref), AXAction::press) && done(ax.performAction(element.ref, AXAction::press)))
    return AXAction::press;
  if (ax::settable(element.ref, AXAttribute::selected) &&
      done(ax.setAttributeValue(element.ref, AXAttribute::selected, Value(true))))
    return AXAttribute::selected;
  if (!isChromium(app) && ax::settable(element.ref, AXAttribute::focused) &&
      done(ax.setAttributeValue(element.ref, AXAttribute::focused, Value(true))))
    return AXAttribute::focused;
  failIfGone(element.ref, what);
  return std::nullopt;
}

struct Clicked {
  std::string what;
  std::string via;
};

Clicked clickByIndex(const platform::RunningApplication& app, const ResolvedWindow& window, int64_t n) {
  auto elements = collect(window.element, app).interactive;
  if (n < 0 || n >= static_cast<int64_t>(elements.size()))
    fail("No element " + std::to_string(n) + "; the window has " + std::to_string(elements.size()) +
         ". Screenshot again.");
  const Element& element = elements[static_cast<size_t>(n)];
  const std::string what = listedName(n, element.role, element.label);
  if (auto via = operate(app, element, what)) return {what, *via};
  backgroundClick(app.processIdentifier, centre(element.frame), window.info.id, window.info.frame.origin);
  return {what, "background click"};
}

// The element under the point, or the nearest ancestor below its window that can be pressed.
std::optional<Clicked> pressAt(const platform::RunningApplication& app, const ResolvedWindow& window, Point at) {
  auto& ax = platform::accessibility();
  platform::AXUIElement hit;
  ax.copyElementAtPosition(ax.createApplication(app.processIdentifier), static_cast<float>(at.x),
                           static_cast<float>(at.y), &hit);
  platform::AXUIElement current = hit ? ax::inWindow(hit, window.info.id) : platform::AXUIElement();
  while (current) {
    auto names = ax::actions(current);
    if (std::find(names.begin(), names.end(), AXAction::press) != names.end()) {
      if (ax.performAction(current, AXAction::press) != AXErrorCode::success) return std::nullopt;
      return Clicked{quoted(ax::text(current, AXAttribute::role).value_or(""), ax::label(current)), AXAction::press};
    }
    platform::AXUIElement parent = ax::element(ax::attr(current, AXAttribute::parent));
    if (!parent) return std::nullopt;
    auto role = ax::text(parent, AXAttribute::role);
    if (role == AXRole::window || role == AXRole::webArea) return std::nullopt;
    current = parent;
  }
  return std::nullopt;
}

Clicked clickByPoint(const platform::RunningApplication& app, const ResolvedWindow& window) {
  auto value = option("--at");
  if (!value) fail("click needs --index <n> or --at <x>,<y>");
  auto offset = pointArgument(*value);
  if (!offset) fail("--at takes x,y");
  if (auto off = offWindow("--at", *value, *offset, window.info.frame.size)) fail(*off);
  const Point origin = window.info.frame.origin;
  const Point at{origin.x + offset->x, origin.y + offset->y};
  if (auto pressed = pressAt(app, window, at)) return *pressed;
  failIfGone(window.element, "Window " + std::to_string(window.info.id));
  backgroundClick(app.processIdentifier, at, window.info.id, origin);
  return {*value, "background click"};
}

}  // namespace

void clickCommand() {
  if (args.empty()) fail("click needs an app");
  auto captureReady = prepareCapture();  // for the frame after the click
  auto app = resolveApp(args.front());
  auto window = axWindow(app, windowOption);
  std::optional<int64_t> index;
  if (auto value = option("--index"))
    index = parseInteger(*value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  Clicked clicked = index ? clickByIndex(app, window, *index) : clickByPoint(app, window);
  restoreFront(app);
  recordActivity(app, window.info, "click");
  emit(Json{{"ok", true}, {"clicked", clicked.what}, {"via", clicked.via}});
}

}  // namespace dorv
