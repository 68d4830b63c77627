#include "platform/linux/gnome/gnome_windows.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop::gnome {
namespace {

using nlohmann::json;

// Mutter's window types (MetaWindowType, by number) that are not ordinary windows or dialogs,
// and their layers.
const std::pair<int64_t, int> typeLayers[] = {
    {1, WindowLayer::desktop},     // desktop
    {2, WindowLayer::dock},        // dock
    {5, WindowLayer::floating},    // toolbar
    {6, WindowLayer::floating},    // menu
    {7, WindowLayer::floating},    // utility
    {8, WindowLayer::floating},    // splash screen
    {9, WindowLayer::popUpMenu},   // dropdown menu
    {10, WindowLayer::popUpMenu},  // popup menu
    {11, WindowLayer::overlay},    // tooltip
    {12, WindowLayer::overlay},    // notification
    {13, WindowLayer::popUpMenu},  // combo box
    {14, WindowLayer::overlay},    // dragged icon
    {15, WindowLayer::overlay},    // other override-redirect window
};

int layerOf(int64_t type) {
  for (const auto& [t, layer] : typeLayers)
    if (t == type) return layer;
  return WindowLayer::normal;
}

std::optional<Rect> rectOf(const json& value) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  for (const json& n : value)
    if (!n.is_number()) return std::nullopt;
  return Rect{{value[0].get<double>(), value[1].get<double>()}, {value[2].get<double>(), value[3].get<double>()}};
}

std::string textOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

bool flagOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<uint32_t> idOf(const json& value) {
  if (!value.is_number_unsigned() || value.get<uint64_t>() == 0 || value.get<uint64_t>() > UINT32_MAX)
    return std::nullopt;
  return static_cast<uint32_t>(value.get<uint64_t>());
}

}  // namespace

bool isNativeWindowId(uint32_t id) { return (id & nativeWindowBit) != 0; }

const Window* Windows::find(uint32_t id) const {
  auto it = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.id == id; });
  return it != windows.end() ? &*it : nullptr;
}

std::optional<Windows> parseWindows(const std::string& text) {
  const json root = json::parse(text, nullptr, false);
  if (!root.is_object() || !root.contains("windows") || !root["windows"].is_array()) return std::nullopt;
  Windows windows;
  for (const json& w : root["windows"]) {
    if (!w.is_object()) continue;
    auto id = idOf(w.value("id", json()));
    auto frame = rectOf(w.value("frame", json())), client = rectOf(w.value("client", json()));
    auto content = rectOf(w.value("content", json()));
    if (!id || !frame || !client || !content) continue;
    Window window;
    window.id = *id;
    window.xwayland = flagOf(w, "x11");
    if (w.contains("pid") && w["pid"].is_number_integer() && w["pid"].get<int64_t>() > 0 &&
        w["pid"].get<int64_t>() <= INT32_MAX)
      window.pid = static_cast<int32_t>(w["pid"].get<int64_t>());
    window.layer = layerOf(w.contains("type") && w["type"].is_number_integer() ? w["type"].get<int64_t>() : 0);
    window.title = textOf(w, "title");
    window.wmClass = textOf(w, "wmClass");
    window.wmInstance = textOf(w, "wmInstance");
    window.gtkApplicationId = textOf(w, "appId");
    window.desktopId = textOf(w, "desktopId");
    if (window.desktopId.size() > 8 && window.desktopId.ends_with(".desktop"))
      window.desktopId.resize(window.desktopId.size() - 8);
    window.frame = *frame;
    window.client = *client;
    window.content = *content;
    window.minimised = flagOf(w, "minimized");
    window.onActiveWorkspace = flagOf(w, "onActiveWorkspace");
    window.shown = flagOf(w, "shown");
    windows.windows.push_back(std::move(window));
  }
  if (root.contains("focus")) windows.focus = idOf(root["focus"]);
  windows.focusTakesInput = windows.focus.has_value() && flagOf(root, "input");
  return windows;
}

}  // namespace platform::linux_desktop::gnome
