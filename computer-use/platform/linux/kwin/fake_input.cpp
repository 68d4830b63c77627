#include "platform/linux/kwin/fake_input.h"

#include "fake-input-client-protocol.h"

namespace platform::linux_desktop::kwin {
namespace {

constexpr uint32_t leftButton = 0x110;  // BTN_LEFT
// keyboard_key came with version 4.
constexpr uint32_t fakeInputVersion = 4;

}  // namespace

std::unique_ptr<FakeInput> FakeInput::create(wayland::Session& session) {
  auto* input =
      session.bind<org_kde_kwin_fake_input>(org_kde_kwin_fake_input_interface, fakeInputVersion, fakeInputVersion);
  if (input == nullptr) return nullptr;
  std::unique_ptr<FakeInput> fake(new FakeInput(session));
  fake->input_ = input;
  org_kde_kwin_fake_input_authenticate(input, "Dorv", "Operates the user's windows for the assistant");
  return fake;
}

FakeInput::~FakeInput() {
  org_kde_kwin_fake_input_destroy(input_);
  session_.flush();
}

bool FakeInput::key(uint32_t evdevCode, bool down, wayland::Clock::time_point deadline) {
  org_kde_kwin_fake_input_keyboard_key(input_, evdevCode,
                                       down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  return session_.roundTrip(deadline);
}

bool FakeInput::moveTo(Point point, wayland::Clock::time_point deadline) {
  org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_double(point.x), wl_fixed_from_double(point.y));
  return session_.roundTrip(deadline);
}

bool FakeInput::button(bool down, wayland::Clock::time_point deadline) {
  org_kde_kwin_fake_input_button(input_, leftButton,
                                 down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  return session_.roundTrip(deadline);
}

}  // namespace platform::linux_desktop::kwin
