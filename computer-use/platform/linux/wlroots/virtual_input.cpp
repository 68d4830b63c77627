#include "platform/linux/wlroots/virtual_input.h"

#include <unistd.h>

#include <cmath>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace platform::linux_desktop::wayland {
namespace {

// Input events carry milliseconds of one clock per device.
uint32_t now() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

constexpr uint32_t leftButton = 0x110;  // BTN_LEFT
constexpr uint32_t keymapFormatXkbV1 = 1;
// XKB keycodes are evdev codes plus 8; the protocol carries evdev codes.
constexpr uint32_t evdevOffset = 8;

}  // namespace

std::unique_ptr<VirtualPointer> VirtualPointer::create(Session& session, Clock::time_point deadline) {
  auto* manager = session.bind<zwlr_virtual_pointer_manager_v1>(zwlr_virtual_pointer_manager_v1_interface, 2);
  if (manager == nullptr) return nullptr;
  // The seat's devices as they are now, not as when the run connected.
  if (!session.roundTrip(deadline)) {
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    return nullptr;
  }
  std::unique_ptr<VirtualPointer> p(new VirtualPointer(session));
  p->manager_ = manager;
  p->pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, session.seat());
  p->created_ = Clock::now();
  p->firstOfItsSeat_ = (session.seatCapabilities() & WL_SEAT_CAPABILITY_POINTER) == 0;
  return p;
}

VirtualPointer::~VirtualPointer() {
  zwlr_virtual_pointer_v1_destroy(pointer_);
  zwlr_virtual_pointer_manager_v1_destroy(manager_);
  session_.flush();
}

bool VirtualPointer::moveTo(Point point, Clock::time_point deadline) {
  const Rect box = session_.layoutBox();
  const double x = point.x - box.origin.x, y = point.y - box.origin.y;
  if (box.size.width <= 0 || box.size.height <= 0 || x < 0 || y < 0 || x > box.size.width || y > box.size.height)
    return false;
  zwlr_virtual_pointer_v1_motion_absolute(pointer_, now(), static_cast<uint32_t>(std::lround(x)),
                                          static_cast<uint32_t>(std::lround(y)), static_cast<uint32_t>(box.size.width),
                                          static_cast<uint32_t>(box.size.height));
  zwlr_virtual_pointer_v1_frame(pointer_);
  return session_.roundTrip(deadline);
}

bool VirtualPointer::button(bool down, Clock::time_point deadline) {
  zwlr_virtual_pointer_v1_button(pointer_, now(), leftButton,
                                 down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  return session_.roundTrip(deadline);
}

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::create(Session& session, Clock::time_point deadline) {
  if (session.seat() == nullptr) return nullptr;
  auto* manager = session.bind<zwp_virtual_keyboard_manager_v1>(zwp_virtual_keyboard_manager_v1_interface, 1);
  if (manager == nullptr) return nullptr;
  std::unique_ptr<VirtualKeyboard> k(new VirtualKeyboard(session));
  k->manager_ = manager;
  k->keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, session.seat());
  k->created_ = Clock::now();
  if (!k->sendKeymap()) return nullptr;
  // sway makes a keyboard the seat's on its first event, telling the focused client anew, and
  // that client dropped the key that came with it (measured): the first event is no key, and
  // it is handled before any key is sent.
  zwp_virtual_keyboard_v1_modifiers(k->keyboard_, 0, 0, 0, 0);
  if (!session.roundTrip(deadline)) return nullptr;
  return k;
}

VirtualKeyboard::~VirtualKeyboard() {
  zwp_virtual_keyboard_v1_destroy(keyboard_);
  zwp_virtual_keyboard_manager_v1_destroy(manager_);
  session_.flush();
}

bool VirtualKeyboard::sendKeymap() {
  // The compositor maps the text with its terminating null.
  const std::string text = table_.keymapText();
  const int fd = memoryFile(std::string(text.c_str(), text.size() + 1));
  if (fd < 0) return false;
  zwp_virtual_keyboard_v1_keymap(keyboard_, keymapFormatXkbV1, fd, static_cast<uint32_t>(text.size() + 1));
  close(fd);
  return true;
}

bool VirtualKeyboard::key(uint32_t keysym, uint32_t modifiers, bool down, Clock::time_point deadline) {
  bool changed = false;
  auto code = table_.keycode(keysym, changed);
  if (!code || (changed && !sendKeymap())) return false;
  // The modifiers are told as state, before the press and after the release: wlroots does not
  // derive them from a virtual keyboard's keys.
  if (down && modifiers != modifiers_) {
    zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers, 0, 0, 0);
    modifiers_ = modifiers;
  }
  zwp_virtual_keyboard_v1_key(keyboard_, now(), *code - evdevOffset,
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  table_.setHeld(*code, down);
  if (!down && modifiers_ != 0) {
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    modifiers_ = 0;
  }
  return session_.roundTrip(deadline);
}

}  // namespace platform::linux_desktop::wayland
