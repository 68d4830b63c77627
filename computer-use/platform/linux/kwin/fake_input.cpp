#include "platform/linux/kwin/fake_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "fake-input-client-protocol.h"

namespace platform::linux_desktop::kwin {
namespace {

constexpr uint32_t leftButton = 0x110;  // BTN_LEFT
constexpr uint32_t keymapFormatXkbV1 = 1;
// keyboard_key came with version 4.
constexpr uint32_t fakeInputVersion = 4;

struct Keymap {
  std::string text;
  bool came = false;
};
void keymap(void* data, wl_keyboard*, uint32_t format, int fd, uint32_t size) {
  auto* k = static_cast<Keymap*>(data);
  k->came = true;
  if (format == keymapFormatXkbV1 && size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      k->text.assign(static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size));
      munmap(map, size);
    }
  }
  close(fd);
}
void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void keyEvent(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}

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

std::string seatKeymap(wayland::Session& session, wayland::Clock::time_point deadline) {
  if (session.seat() == nullptr) return "";
  Keymap map;
  static const wl_keyboard_listener listener{keymap, enter, leave, keyEvent, modifiers, nullptr};
  wl_keyboard* keyboard = wl_seat_get_keyboard(session.seat());
  wl_keyboard_add_listener(keyboard, &listener, &map);
  session.dispatchUntil([&] { return map.came; }, deadline);
  wl_keyboard_destroy(keyboard);
  return map.text;
}

}  // namespace platform::linux_desktop::kwin
