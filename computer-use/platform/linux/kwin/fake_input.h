#pragma once
// KWin's fake input (org_kde_kwin_fake_input): keys by evdev code and the pointer, delivered as
// a real device's would be, to whatever has the keyboard focus or is under the pointer. KWin
// offers the interface only to a program whose installed desktop file lists it.

#include <cstdint>
#include <memory>

#include "platform/linux/wayland/session.h"
#include "platform/value.h"

struct org_kde_kwin_fake_input;

namespace platform::linux_desktop::kwin {

class FakeInput {
 public:
  // None when KWin does not offer the interface to this program.
  static std::unique_ptr<FakeInput> create(wayland::Session& session);
  ~FakeInput();
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;

  // False when KWin did not take it by the deadline.
  bool key(uint32_t evdevCode, bool down, wayland::Clock::time_point deadline);
  // To the point of the layout.
  bool moveTo(Point point, wayland::Clock::time_point deadline);
  // The left button.
  bool button(bool down, wayland::Clock::time_point deadline);

 private:
  explicit FakeInput(wayland::Session& session) : session_(session) {}
  wayland::Session& session_;
  org_kde_kwin_fake_input* input_ = nullptr;
};

}  // namespace platform::linux_desktop::kwin
