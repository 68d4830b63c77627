#include "platform/linux/input/delivery.h"

#include "platform/event_records.h"
#include "platform/linux/display/key_windows.h"
#include "platform/linux/input/keys.h"
#include "platform/linux/input/routes.h"

namespace platform::linux_desktop {
namespace {

std::optional<int64_t> field(const CGEvent& event, uint32_t number) {
  std::optional<int64_t> value;
  for (const auto& [f, v] : event.fields)
    if (f == number) value = v;
  return value;
}

std::optional<PointerAction> pointerAction(uint32_t type) {
  switch (type) {
    case CGEventType::mouseMoved: return PointerAction::move;
    case CGEventType::leftMouseDown: return PointerAction::press;
    case CGEventType::leftMouseUp: return PointerAction::release;
    case CGEventType::leftMouseDragged: return PointerAction::drag;
    default: return std::nullopt;
  }
}

void deliverPointer(int32_t pid, const CGEvent& event) {
  const auto action = pointerAction(event.type);
  if (!action) return;
  const auto number = field(event, EventField::windowNumber);
  const auto window = number ? std::optional(static_cast<uint32_t>(*number)) : keyTarget(pid);
  if (!window) return;
  PointerInput input{inputTarget(pid, *window), *action, event.location, {}, field(event, EventField::clickGroup)};
  if (event.windowLocation) {
    input.inFrame = *event.windowLocation;
  } else {
    auto toplevel = displayServer().toplevel(*window);
    if (!toplevel || !toplevel->placement) return;
    const Point& origin = toplevel->placement->frame.origin;
    input.inFrame = {event.location.x - origin.x, event.location.y - origin.y};
  }
  displayServer().pointer(input);
}

bool deliverKey(int32_t pid, const CGEvent& event) {
  const bool down = event.type == CGEventType::keyDown;
  // A character is typed whole on its key down; its key up has nothing left to send.
  if (!event.unicode.empty() && !down) return true;
  const auto window = keyTarget(pid);
  if (!window) return true;
  const InputTarget target = inputTarget(pid, *window);
  if (!event.unicode.empty()) {
    for (char32_t c : codePoints(event.unicode))
      if (!displayServer().typeCharacter(target, keysymForCodePoint(c))) return false;
    return true;
  }
  const auto keysym = keysymForMacKeyCode(event.keyCode);
  if (!keysym) return true;
  return displayServer().key(target, *keysym, modifiersOf(event.flags), down);
}

}  // namespace

bool deliverEvent(int32_t pid, const CGEvent& event) {
  if (event.type == CGEventType::keyDown || event.type == CGEventType::keyUp) return deliverKey(pid, event);
  deliverPointer(pid, event);
  return true;
}

}  // namespace platform::linux_desktop
