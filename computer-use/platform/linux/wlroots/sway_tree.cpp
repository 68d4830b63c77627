#include "platform/linux/wlroots/sway_tree.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace platform::linux_desktop::sway {
namespace {

using nlohmann::json;

// The names sway gives its own containers: the output and the workspace of the scratchpad.
constexpr char scratchpadWorkspace[] = "__i3_scratch";

std::string text(const json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Rect rect(const json& node, const char* key) {
  auto it = node.find(key);
  if (it == node.end() || !it->is_object()) return {};
  auto number = [&](const char* k) { return it->value(k, 0.0); };
  return Rect{{number("x"), number("y")}, {number("width"), number("height")}};
}

// Children in focus order: those the focus list names first, the others after in tree order.
std::vector<const json*> inFocusOrder(const json& node) {
  std::vector<const json*> children;
  for (const char* key : {"nodes", "floating_nodes"})
    if (auto it = node.find(key); it != node.end() && it->is_array())
      for (const json& child : *it) children.push_back(&child);
  std::vector<int64_t> focus;
  if (auto it = node.find("focus"); it != node.end() && it->is_array())
    for (const json& id : *it)
      if (id.is_number_integer()) focus.push_back(id.get<int64_t>());
  auto rank = [&](const json* child) {
    auto at = std::find(focus.begin(), focus.end(), child->value("id", int64_t{-1}));
    return at - focus.begin();
  };
  std::stable_sort(children.begin(), children.end(), [&](const json* a, const json* b) { return rank(a) < rank(b); });
  return children;
}

struct Walk {
  Tree tree;
  // Floating containers by id, numbered in drawing order.
  std::map<int64_t, int> drawing;

  struct Context {
    std::string workspace;
    bool workspaceVisible = false;
    std::optional<int> floatingOrder;
  };

  void view(const json& node, const Context& context) {
    View v;
    v.conId = node.value("id", int64_t{0});
    auto xWindow = node.find("window");
    v.xwayland = text(node, "shell") == "xwayland" && xWindow != node.end() && xWindow->is_number_unsigned();
    std::optional<uint32_t> id = v.xwayland ? std::optional(xWindow->get<uint32_t>()) : nativeWindowId(v.conId);
    if (!id || (v.xwayland && isNativeWindowId(*id))) return;
    v.id = *id;
    if (auto pid = node.find("pid"); pid != node.end() && pid->is_number_integer() && pid->get<int64_t>() > 0)
      v.pid = pid->get<int32_t>();
    v.title = text(node, "name");
    v.appId = text(node, "app_id");
    if (auto properties = node.find("window_properties"); properties != node.end() && properties->is_object()) {
      v.className = text(*properties, "class");
      v.instance = text(*properties, "instance");
    }
    const Rect outer = rect(node, "rect"), inner = rect(node, "window_rect");
    v.area = Rect{{outer.origin.x + inner.origin.x, outer.origin.y + inner.origin.y}, inner.size};
    v.visible = node.value("visible", false);
    v.focused = node.value("focused", false);
    v.workspace = context.workspace;
    v.workspaceVisible = context.workspaceVisible;
    v.scratchpad = context.workspace == scratchpadWorkspace;
    v.floatingOrder = context.floatingOrder;
    tree.views.push_back(std::move(v));
  }

  void node(const json& n, Context context, const std::vector<int64_t>& visibleWorkspaces) {
    const std::string type = text(n, "type");
    if (type == "workspace") {
      context.workspace = text(n, "name");
      context.workspaceVisible = std::find(visibleWorkspaces.begin(), visibleWorkspaces.end(),
                                           n.value("id", int64_t{-1})) != visibleWorkspaces.end();
    }
    if (auto it = drawing.find(n.value("id", int64_t{-1})); it != drawing.end()) context.floatingOrder = it->second;
    const bool leaf = (type == "con" || type == "floating_con") && n.contains("pid") &&
                      n.value("nodes", json::array()).empty() && n.value("floating_nodes", json::array()).empty();
    if (leaf) {
      view(n, context);
      return;
    }
    for (const json* child : inFocusOrder(n)) node(*child, context, visibleWorkspaces);
  }
};

// The workspace each output shows: the first of its focus list.
std::vector<int64_t> visibleWorkspaces(const json& root) {
  std::vector<int64_t> shown;
  for (const json& output : root.value("nodes", json::array())) {
    if (text(output, "name") == "__i3") continue;
    auto focus = output.value("focus", json::array());
    if (!focus.empty() && focus.front().is_number_integer()) shown.push_back(focus.front().get<int64_t>());
  }
  return shown;
}

// sway draws each output's shown workspace, its tiled containers first, then the floating ones
// of every output in the tree's order, each output's in the order of its list.
std::map<int64_t, int> floatingDrawingOrder(const json& root) {
  std::map<int64_t, int> order;
  for (const json& output : root.value("nodes", json::array()))
    for (const json& workspace : output.value("nodes", json::array()))
      for (const json& floating : workspace.value("floating_nodes", json::array()))
        order.emplace(floating.value("id", int64_t{-1}), static_cast<int>(order.size()));
  return order;
}

bool intersects(const Rect& a, const Rect& b) {
  return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
         a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

}  // namespace

std::optional<uint32_t> nativeWindowId(int64_t conId) {
  if (conId <= 0 || conId >= static_cast<int64_t>(nativeWindowBit)) return std::nullopt;
  return static_cast<uint32_t>(conId) | nativeWindowBit;
}

bool isNativeWindowId(uint32_t id) { return (id & nativeWindowBit) != 0; }

const View* Tree::find(uint32_t id) const {
  for (const View& v : views)
    if (v.id == id) return &v;
  return nullptr;
}

const View* Tree::focused() const {
  for (const View& v : views)
    if (v.focused) return &v;
  return nullptr;
}

bool Tree::covered(const View& view) const {
  for (const View& other : views) {
    if (&other == &view || !other.visible || !other.floatingOrder) continue;
    const bool above = !view.floatingOrder || *other.floatingOrder > *view.floatingOrder;
    if (above && intersects(other.area, view.area)) return true;
  }
  return false;
}

std::optional<Tree> parseTree(const std::string& text) {
  json root = json::parse(text, nullptr, false);
  if (!root.is_object() || root.value("type", "") != "root") return std::nullopt;
  Walk walk{{}, floatingDrawingOrder(root)};
  walk.node(root, {}, visibleWorkspaces(root));
  return std::move(walk.tree);
}

std::optional<int64_t> focusedContainer(const std::string& text) {
  json seats = json::parse(text, nullptr, false);
  if (!seats.is_array()) return std::nullopt;
  for (const json& seat : seats)
    if (auto focus = seat.find("focus"); focus != seat.end() && focus->is_number_integer() && focus->get<int64_t>() > 0)
      return focus->get<int64_t>();
  return std::nullopt;
}

bool commandsSucceeded(const std::string& text) {
  json results = json::parse(text, nullptr, false);
  if (!results.is_array() || results.empty()) return false;
  return std::all_of(results.begin(), results.end(),
                     [](const json& r) { return r.is_object() && r.value("success", false); });
}

}  // namespace platform::linux_desktop::sway
