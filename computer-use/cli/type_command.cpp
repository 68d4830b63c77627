// The type command: text inserted through accessibility when that visibly works, typed as key
// events to the process otherwise.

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
#include "cli/startup.h"
#include "core/result.h"
#include "core/run_state.h"
#include "input/gestures.h"
#include "input/keyboard.h"
#include "platform/ax_constants.h"
#include "platform/platform.h"
#include "text/unicode.h"

namespace dorv {
namespace {

namespace AXAction = platform::AXAction;
namespace AXAttribute = platform::AXAttribute;
using platform::AXUIElement;
using platform::Value;

struct Target {
  AXUIElement element;
  std::string what;  // names it when it is gone
};

// Presses or focuses element n of the window so that it takes the text; the element, named as listed.
Target prepareIndexed(const platform::RunningApplication& app, const ResolvedWindow& window, int64_t n) {
  auto elements = collect(window.element, app).interactive;
  if (n < 0 || n >= static_cast<int64_t>(elements.size()))
    fail("No element " + std::to_string(n) + ". Screenshot again.");
  const Element& element = elements[static_cast<size_t>(n)];
  const Target target{element.ref, listedName(n, element.role, element.label)};
  auto& ax = platform::accessibility();
  auto names = ax::actions(element.ref);
  if (std::find(names.begin(), names.end(), AXAction::press) != names.end()) {
    failIfGone(ax.performAction(element.ref, AXAction::press), target.what);
  } else if (isChromium(app)) {
    failIfGone(element.ref, target.what);
    const auto& f = element.frame;
    backgroundClick(app.processIdentifier, {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2},
                    window.info.id, window.info.frame.origin);
  } else {
    failIfGone(ax.setAttributeValue(element.ref, AXAttribute::focused, Value(true)), target.what);
  }
  platform::system().sleepMicros(100'000);
  return target;
}

// Whether setting the selected text changed the element's value.
bool inserted(const Target& target, const std::string& text, bool keysWanted) {
  if (!target.element) return false;
  const auto before = ax::stringValue(target.element);
  if (keysWanted || !ax::settable(target.element, AXAttribute::selectedText)) return false;
  auto error = platform::accessibility().setAttributeValue(target.element, AXAttribute::selectedText, Value(text));
  failIfGone(error, target.what);
  if (error != platform::AXErrorCode::success) return false;
  auto value = ax::attr(target.element, AXAttribute::value);
  const std::string* after = value ? value->get<std::string>() : nullptr;
  return after ? before != *after : before.has_value();
}

}  // namespace

void typeCommand() {
  auto given = option("--text");
  if (!given) fail("type needs --text");
  // Decoded once: what is inserted or typed, and reported, is the same valid text.
  const std::string text = text::typable(*given);
  if (args.empty()) fail("type needs an app");
  auto captureReady = prepareCapture();  // for the frame after the typing
  auto app = resolveApp(args.front());
  auto window = axWindow(app, windowOption);
  setBeforeFailure([app] { restoreFront(app); });

  Target target;
  std::optional<int64_t> index;
  if (auto value = option("--index"))
    index = parseInteger(*value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  if (index) {
    target = prepareIndexed(app, window, *index);
  } else {
    target = {ax::element(ax::attr(platform::accessibility().createApplication(app.processIdentifier),
                                   AXAttribute::focusedUIElement)),
              "The focused element"};
  }
  const bool keysWanted = std::find(args.begin(), args.end(), "--keys") != args.end();

  std::string via = AXAttribute::selectedText;
  if (!inserted(target, text, keysWanted)) {
    // Keys for a field that is gone would go to whatever holds the focus now.
    if (target.element) failIfGone(target.element, target.what);
    failIfGone(window.element, "Window " + std::to_string(window.info.id));
    ensureKeyWindow(app, window.info.id);
    postText(app.processIdentifier, text);
    via = "key events";
  }
  restoreFront(app);
  recordActivity(app, window.info, "type");
  emit(Json{{"ok", true}, {"typed", text}, {"via", via}});
}

}  // namespace dorv
