#include "platform/linux/kwin/kwin_windows.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop::kwin {
namespace {

using nlohmann::json;

// KWin's window types (a property each) and their layers; the first a window has decides, and
// a window of none of them is an ordinary one.
const std::pair<const char*, int> kindLayers[] = {
    {"desktopWindow", WindowLayer::desktop},   {"dock", WindowLayer::dock},
    {"popupMenu", WindowLayer::popUpMenu},     {"dropdownMenu", WindowLayer::popUpMenu},
    {"comboBox", WindowLayer::popUpMenu},      {"tooltip", WindowLayer::overlay},
    {"notification", WindowLayer::overlay},    {"criticalNotification", WindowLayer::overlay},
    {"onScreenDisplay", WindowLayer::overlay}, {"dndIcon", WindowLayer::overlay},
    {"toolbar", WindowLayer::floating},        {"menu", WindowLayer::floating},
    {"utility", WindowLayer::floating},        {"splash", WindowLayer::floating},
};

// What every script that names windows starts with: the one place where ids are made.
std::string idFunction() {
  return "function dorvId(w) {\n"
         "  if (w.windowId) return w.windowId;\n"
         "  var uuid = String(w.internalId).replace(/[^0-9a-fA-F]/g, \"\");\n"
         "  return (parseInt(uuid.substr(0, 8), 16) | " +
         std::to_string(nativeWindowBit) +
         ") >>> 0;\n"
         "}\n";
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

int layerOf(const std::string& kind) {
  for (const auto& [name, layer] : kindLayers)
    if (kind == name) return layer;
  return WindowLayer::normal;
}

}  // namespace

bool isNativeWindowId(uint32_t id) { return (id & nativeWindowBit) != 0; }

const Window* Windows::find(uint32_t id) const {
  auto it = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.id == id; });
  return it != windows.end() ? &*it : nullptr;
}

std::string listingScript() {
  std::string kinds;
  for (const auto& [name, layer] : kindLayers) kinds += std::string(kinds.empty() ? "" : ", ") + "\"" + name + "\"";
  return idFunction() +
         "function rect(r) { return [r.x, r.y, r.width, r.height]; }\n"
         "var kinds = [" +
         kinds +
         "];\n"
         "var list = [];\n"
         "var all = workspace.clientList();\n"
         "for (var i = 0; i < all.length; ++i) {\n"
         "  var w = all[i];\n"
         "  var kind = \"\";\n"
         "  for (var k = 0; k < kinds.length && kind == \"\"; ++k) if (w[kinds[k]]) kind = kinds[k];\n"
         "  list.push({id: dorvId(w), handle: String(w.internalId), xwayland: w.windowId > 0, pid: w.pid,\n"
         "    title: w.caption, name: w.resourceName, cls: w.resourceClass, desktopFile: w.desktopFileName,\n"
         "    frame: rect(w.frameGeometry), buffer: rect(w.bufferGeometry),\n"
         "    stacking: w.stackingOrder, minimised: w.minimized, hidden: w.hidden, kind: kind,\n"
         "    currentDesktop: w.onAllDesktops || w.desktop == workspace.currentDesktop});\n"
         "}\n"
         "var active = workspace.activeClient;\n"
         "answer(JSON.stringify({windows: list, active: active ? dorvId(active) : null}));\n";
}

std::optional<Windows> parseWindows(const std::string& answer) {
  const json root = json::parse(answer, nullptr, false);
  if (!root.is_object() || !root.contains("windows") || !root["windows"].is_array()) return std::nullopt;
  std::vector<std::pair<double, Window>> stacked;
  for (const json& w : root["windows"]) {
    if (!w.is_object() || !w.contains("id") || !w["id"].is_number_unsigned()) continue;
    auto frame = rectOf(w.value("frame", json())), buffer = rectOf(w.value("buffer", json()));
    if (!frame || !buffer) continue;
    Window window;
    const uint64_t id = w["id"].get<uint64_t>();
    if (id == 0 || id > UINT32_MAX) continue;
    window.id = static_cast<uint32_t>(id);
    window.handle = textOf(w, "handle");
    window.xwayland = flagOf(w, "xwayland");
    if (w.contains("pid") && w["pid"].is_number_integer() && w["pid"].get<int64_t>() > 0 &&
        w["pid"].get<int64_t>() <= INT32_MAX)
      window.pid = static_cast<int32_t>(w["pid"].get<int64_t>());
    window.layer = layerOf(textOf(w, "kind"));
    window.title = textOf(w, "title");
    window.resourceName = textOf(w, "name");
    window.resourceClass = textOf(w, "cls");
    window.desktopFile = textOf(w, "desktopFile");
    window.frame = *frame;
    window.buffer = *buffer;
    window.minimised = flagOf(w, "minimised");
    window.onCurrentDesktop = flagOf(w, "currentDesktop");
    window.shown = !window.minimised && window.onCurrentDesktop && !flagOf(w, "hidden");
    const double stacking = w.contains("stacking") && w["stacking"].is_number() ? w["stacking"].get<double>() : 0;
    stacked.emplace_back(stacking, std::move(window));
  }
  // KWin counts the stacking order from the bottom.
  std::stable_sort(stacked.begin(), stacked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  Windows windows;
  for (auto& [stacking, window] : stacked) windows.windows.push_back(std::move(window));
  if (root.contains("active") && root["active"].is_number_unsigned() && root["active"].get<uint64_t>() <= UINT32_MAX)
    windows.active = static_cast<uint32_t>(root["active"].get<uint64_t>());
  return windows;
}

std::string activationScript(uint32_t id, bool untilActive) {
  auto quoted = [](const char* text) { return std::string("\"") + text + "\""; };
  const std::string active = quoted(Activation::active);
  return idFunction() + "var target = " + std::to_string(id) +
         ";\n"
         "var window = null;\n"
         "var all = workspace.clientList();\n"
         "for (var i = 0; i < all.length; ++i) if (dorvId(all[i]) == target) window = all[i];\n"
         "function isActive() { return workspace.activeClient && dorvId(workspace.activeClient) == target; }\n"
         "if (window === null) {\n"
         "  answer(" +
         quoted(Activation::gone) +
         ");\n"
         "} else if (isActive()) {\n"
         "  answer(" +
         active +
         ");\n"
         "} else {\n"
         // An X client becomes active once it has taken the focus KWin gave it.
         "  workspace.clientActivated.connect(function () { if (isActive()) answer(" +
         active +
         "); });\n"
         "  workspace.activeClient = window;\n"
         "  if (isActive()) answer(" +
         active + ");\n" + (untilActive ? "" : "  answer(" + quoted(Activation::requested) + ");\n") + "}\n";
}

}  // namespace platform::linux_desktop::kwin
