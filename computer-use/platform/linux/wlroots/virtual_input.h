#pragma once
// The run's virtual pointer and keyboard (wlr-virtual-pointer, virtual-keyboard): input devices
// of the seat like real ones, so their events reach the surface that has the pointer or the
// keyboard focus, whichever it is. Made once and kept for the run's events: a device is new to
// the seat for a while.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/linux/wayland/session.h"
#include "platform/linux/wlroots/key_table.h"
#include "platform/value.h"

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace platform::linux_desktop::wayland {

class VirtualPointer {
 public:
  // None without the manager, or when the compositor did not tell the seat's devices by the
  // deadline.
  static std::unique_ptr<VirtualPointer> create(Session& session, Clock::time_point deadline);
  ~VirtualPointer();

  // Moves to the point of the layout; false when the compositor did not take it in time.
  bool moveTo(Point point, Clock::time_point deadline);
  // The left button.
  bool button(bool down, Clock::time_point deadline);
  Clock::time_point created() const { return created_; }
  // Whether the seat had no pointer before this one: its clients then had none either, and make
  // theirs only when told of this one.
  bool firstOfItsSeat() const { return firstOfItsSeat_; }

 private:
  explicit VirtualPointer(Session& session) : session_(session) {}
  Session& session_;
  zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  Clock::time_point created_;
  bool firstOfItsSeat_ = false;
};

class VirtualKeyboard {
 public:
  // None without the manager or a seat, or when the compositor did not take the device by the
  // deadline.
  static std::unique_ptr<VirtualKeyboard> create(Session& session, Clock::time_point deadline);
  ~VirtualKeyboard();

  // Presses or releases the key that types the keysym with the modifiers (ModifierMask bits)
  // held; false when the map has no room for it or the compositor did not take it in time.
  bool key(uint32_t keysym, uint32_t modifiers, bool down, Clock::time_point deadline);
  Clock::time_point created() const { return created_; }

 private:
  explicit VirtualKeyboard(Session& session) : session_(session) {}
  bool sendKeymap();
  Session& session_;
  zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  KeyTable table_;
  uint32_t modifiers_ = 0;
  Clock::time_point created_;
};

}  // namespace platform::linux_desktop::wayland
