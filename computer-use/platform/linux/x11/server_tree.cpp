/*
 * Finds client windows from the X server's own window tree when no EWMH client list exists.
 * readServerTree lists the root's children, asks of each, in one batch, its attributes, WM_STATE
 * and children, then asks in a second batch for the WM_STATE of the children of tops lacking one.
 * A top with WM_STATE is its own client; otherwise its first child with WM_STATE is. focusedClient
 * takes the ServerTree this produced and walks from the focused window up to a top, returning the
 * client at that top's index.
 */
#include "platform/linux/x11/server_tree.h"

#include <algorithm>

#include "platform/linux/x11/connection.h"

namespace platform::linux_desktop {
namespace {

// A query-tree reply lists children in stacking order, bottommost first, which readServerTree
// relies on when it reverses the list.
std::vector<xcb_window_t> childrenOf(const xcb_query_tree_reply_t& tree) {
  const xcb_window_t* children = xcb_query_tree_children(&tree);
  return {children, children + xcb_query_tree_children_length(&tree)};
}

// Reading the reply also consumes the cookie; an empty WM_STATE value counts as absent.
bool hasWmState(xcb_get_property_cookie_t cookie) {
  auto state = propertyReply(cookie);
  return state && !state->bytes.empty();
}

}  // namespace

ServerTree readServerTree() {
  xcb_connection_t* c = connection();
  if (c == nullptr) return {};
  const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display()));
  const Atom wmState = atom("WM_STATE");
  xcb_generic_error_t* error = nullptr;
  auto tree = answer(xcb_query_tree_reply(c, xcb_query_tree(c, root), &error), error);
  if (!tree) return {};
  const std::vector<xcb_window_t> tops = childrenOf(*tree);

  struct TopCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t state;
    xcb_query_tree_cookie_t subtree;
  };
  std::vector<TopCookies> cookies;
  // All three requests for every top go out before any reply is read, so the batch costs one round
  // trip.
  for (xcb_window_t top : tops)
    cookies.push_back(
        {xcb_get_window_attributes(c, top), requestProperty(top, wmState, AnyPropertyType, 2), xcb_query_tree(c, top)});

  // A frame's client is one of its children (reparenting managers put it one level down).
  struct Top {
    xcb_window_t window = XCB_NONE;
    bool managed = false, standalone = false;
    std::vector<xcb_window_t> inner;
    std::vector<xcb_get_property_cookie_t> innerStates;
  };
  std::vector<Top> found;
  for (size_t i = 0; i < tops.size(); ++i) {
    Top top;
    top.window = tops[i];
    // Every reply is read before the attributes check, so a skipped top leaves none of its replies
    // pending.
    auto attributes = answer(xcb_get_window_attributes_reply(c, cookies[i].attributes, &error), error);
    top.managed = hasWmState(cookies[i].state);
    auto subtree = answer(xcb_query_tree_reply(c, cookies[i].subtree, &error), error);
    if (!attributes) continue;
    top.standalone = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect &&
                     attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    // Only unmanaged tops have their children asked about; these requests are all sent here and
    // read in the next loop, one more round trip.
    if (!top.managed && subtree) top.inner = childrenOf(*subtree);
    for (xcb_window_t inner : top.inner) top.innerStates.push_back(requestProperty(inner, wmState, AnyPropertyType, 2));
    found.push_back(std::move(top));
  }

  std::vector<std::pair<Window, Window>> clientsAndTops;
  bool managerSeen = false;
  for (Top& top : found) {
    std::optional<xcb_window_t> client;
    if (top.managed) client = top.window;
    for (size_t j = 0; j < top.inner.size(); ++j)
      if (hasWmState(top.innerStates[j]) && !client) client = top.inner[j];
    if (client) {
      managerSeen = true;
      clientsAndTops.emplace_back(*client, top.window);
    }
  }
  // With no manager at all every shown top-level window is an application's window.
  if (!managerSeen)
    for (const Top& top : found)
      if (top.standalone) clientsAndTops.emplace_back(top.window, top.window);

  ServerTree result;
  // Reverses into front to back: children A, B, C with C on top give clients C, B, A.
  for (auto it = clientsAndTops.rbegin(); it != clientsAndTops.rend(); ++it) {
    result.clients.push_back(it->first);
    result.tops.push_back(it->second);
  }
  return result;
}

std::optional<Window> focusedClient(const ServerTree& tree) {
  xcb_connection_t* c = connection();
  if (c == nullptr) return std::nullopt;
  const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display()));
  xcb_generic_error_t* error = nullptr;
  auto focus = answer(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &error), error);
  if (!focus || focus->focus == XCB_NONE) return std::nullopt;
  xcb_window_t window = focus->focus;
  // With PointerRoot focus, or focus on the root, keys go to whatever lies under the pointer, so
  // the root's child under it is taken instead.
  if (window == XCB_INPUT_FOCUS_POINTER_ROOT || window == root) {
    auto pointer = answer(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), &error), error);
    if (!pointer || pointer->child == XCB_NONE) return std::nullopt;
    window = pointer->child;
  }
  // Up from the focused window, which may be deep inside a client, to the root's child.
  for (int depth = 0; depth < 64 && window != root && window != XCB_NONE; ++depth) {
    auto found = std::find(tree.tops.begin(), tree.tops.end(), window);
    if (found != tree.tops.end()) return tree.clients[static_cast<size_t>(found - tree.tops.begin())];
    // Not a top yet: each level costs a round trip to find the parent, and a failed query ends the
    // walk.
    auto up = answer(xcb_query_tree_reply(c, xcb_query_tree(c, window), &error), error);
    if (!up) return std::nullopt;
    window = up->parent;
  }
  return std::nullopt;
}

}  // namespace platform::linux_desktop
