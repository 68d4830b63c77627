#include "platform/linux/compositor/seat_keymap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace platform::linux_desktop::compositor {
namespace {

constexpr uint32_t keymapFormatXkbV1 = 1;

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

}  // namespace platform::linux_desktop::compositor
