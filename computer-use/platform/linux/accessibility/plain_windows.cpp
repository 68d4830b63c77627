/*
 * Answers accessibility queries for toplevels without an accessible counterpart from the display
 * server's state alone. Handles are kept weakly by toplevel id, so lookups of one window share an
 * object while any caller holds it. Role, subrole and children are fixed answers; the other
 * readable attributes ask the display server for the toplevel each time. AXMain is the only
 * writable attribute and AXRaise the only action.
 */
#include "platform/linux/accessibility/plain_windows.h"

#include <map>
#include <memory>

#include "platform/ax_constants.h"
#include "platform/linux/display/display_server.h"
#include "platform/window_server.h"

namespace platform::linux_desktop {

const PlainWindow* plainWindow(const AXUIElement& element) { return dynamic_cast<const PlainWindow*>(element.get()); }

AXUIElement plainWindowHandle(uint32_t id, int32_t pid) {
  // Weak entries do not keep windows alive; an expired one is overwritten, not erased.
  static std::map<uint32_t, std::weak_ptr<const PlainWindow>> handles;
  // handles[id] adds an empty entry for a new id, whose lock gives null. A live handle of the same
  // id but another pid is not reused.
  if (auto existing = handles[id].lock(); existing && existing->pid() == pid) return AXUIElement(existing);
  auto window = std::make_shared<const PlainWindow>(id, pid);
  handles[id] = window;
  return AXUIElement(window);
}

AXError copyPlainAttribute(const PlainWindow& window, const std::string& attribute, Value* out) {
  if (attribute == AXAttribute::role) {
    *out = AXRole::window;
    return AXErrorCode::success;
  }
  if (attribute == AXAttribute::subrole) {
    *out = AXSubrole::standardWindow;
    return AXErrorCode::success;
  }
  if (attribute == AXAttribute::children) {
    *out = Array{};
    return AXErrorCode::success;
  }
  if (attribute == AXAttribute::focused || attribute == AXAttribute::main) {
    *out = displayServer().activeWindow() == window.id();
    return AXErrorCode::success;
  }
  const bool framed =
      attribute == AXAttribute::position || attribute == AXAttribute::size || attribute == AXAttribute::frame;
  // Unsupported attributes are refused before the display server is asked.
  if (!framed && attribute != AXAttribute::title && attribute != AXAttribute::description &&
      attribute != AXAttribute::minimized)
    return AXErrorCode::attributeUnsupported;
  auto toplevel = displayServer().toplevel(window.id());
  // A toplevel that is gone or has no placement makes the element invalid, even for the title.
  if (!toplevel || !toplevel->placement) return AXErrorCode::invalidElement;
  const Rect& f = toplevel->placement->frame;
  if (attribute == AXAttribute::title)
    *out = toplevel->title;
  else if (attribute == AXAttribute::description)
    *out = std::string();
  else if (attribute == AXAttribute::minimized)
    *out = !toplevel->shown;
  else if (attribute == AXAttribute::position)
    *out = f.origin;
  else if (attribute == AXAttribute::size)
    *out = f.size;
  else
    *out = Dictionary{{BoundsKey::x, f.origin.x},
                      {BoundsKey::y, f.origin.y},
                      {BoundsKey::width, f.size.width},
                      {BoundsKey::height, f.size.height}};
  return AXErrorCode::success;
}

bool plainAttributeSettable(const std::string& attribute) { return attribute == AXAttribute::main; }

AXError setPlainAttribute(const PlainWindow& window, const std::string& attribute, const Value& value) {
  const bool* flag = value.get<bool>();
  // The attribute is checked before the value, so an unsupported attribute reports
  // attributeUnsupported whatever the value.
  if (!plainAttributeSettable(attribute)) return AXErrorCode::attributeUnsupported;
  if (flag == nullptr) return AXErrorCode::illegalArgument;
  if (!*flag) return AXErrorCode::cannotComplete;
  return displayServer().activate(window.id()) ? AXErrorCode::success : AXErrorCode::cannotComplete;
}

AXError performPlainAction(const PlainWindow& window, const std::string& action) {
  if (action != AXAction::raise) return AXErrorCode::actionUnsupported;
  return displayServer().raise(window.id()) ? AXErrorCode::success : AXErrorCode::cannotComplete;
}

}  // namespace platform::linux_desktop
