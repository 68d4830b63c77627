#include "platform/linux/display/key_windows.h"

#include <map>

namespace platform::linux_desktop {
namespace {

std::map<int32_t, uint32_t>& keyWindows() {
  static std::map<int32_t, uint32_t> windows;
  return windows;
}

}  // namespace

void setKeyWindow(int32_t pid, uint32_t window) { keyWindows()[pid] = window; }

std::optional<uint32_t> keyWindow(int32_t pid) {
  auto it = keyWindows().find(pid);
  if (it == keyWindows().end()) return std::nullopt;
  return it->second;
}

std::optional<uint32_t> keyTarget(int32_t pid, const Toplevels& desktop) {
  auto first = [&](auto&& fits) -> std::optional<uint32_t> {
    for (const Toplevel& t : desktop.windows)
      if (t.pid == pid && fits(t)) return t.id;
    return std::nullopt;
  };
  const auto key = keyWindow(pid);
  if (auto window = first([&](const Toplevel& t) { return t.id == key; })) return window;
  if (auto window = first([](const Toplevel& t) { return t.shown; })) return window;
  return first([](const Toplevel&) { return true; });
}

std::optional<uint32_t> keyTarget(int32_t pid) {
  auto desktop = displayServer().toplevels(0);
  return desktop ? keyTarget(pid, *desktop) : std::nullopt;
}

}  // namespace platform::linux_desktop
