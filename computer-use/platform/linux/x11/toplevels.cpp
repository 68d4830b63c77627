#include "platform/linux/x11/toplevels.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <glib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/linux/common/utf8.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/server_tree.h"

namespace platform::linux_desktop {
namespace {

// _NET_WM_WINDOW_TYPE values and their layers; the first type a window lists that is known
// here decides, as EWMH asks.
const std::pair<const char*, int> windowTypeLayers[] = {
    {"_NET_WM_WINDOW_TYPE_NORMAL", WindowLayer::normal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", WindowLayer::normal},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", WindowLayer::desktop},
    {"_NET_WM_WINDOW_TYPE_DOCK", WindowLayer::dock},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", WindowLayer::floating},
    {"_NET_WM_WINDOW_TYPE_MENU", WindowLayer::floating},
    {"_NET_WM_WINDOW_TYPE_UTILITY", WindowLayer::floating},
    {"_NET_WM_WINDOW_TYPE_SPLASH", WindowLayer::floating},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowLayer::popUpMenu},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowLayer::popUpMenu},
    {"_NET_WM_WINDOW_TYPE_COMBO", WindowLayer::popUpMenu},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", WindowLayer::overlay},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowLayer::overlay},
    {"_NET_WM_WINDOW_TYPE_DND", WindowLayer::overlay},
};

// Property lengths in 32-bit units, as XGetTextProperty and XGetClassHint ask.
constexpr uint32_t titleLength = 1'000'000;
constexpr uint32_t classLength = 8192;

void internWindowAtoms() {
  static const bool done = [] {
    std::vector<const char*> names = {"_NET_CLIENT_LIST_STACKING",
                                      "_NET_ACTIVE_WINDOW",
                                      "_NET_WM_PID",
                                      "_NET_WM_NAME",
                                      "UTF8_STRING",
                                      "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN",
                                      "_NET_FRAME_EXTENTS",
                                      "_GTK_FRAME_EXTENTS",
                                      "_GTK_APPLICATION_ID",
                                      "_KDE_NET_WM_DESKTOP_FILE",
                                      "_NET_WM_DESKTOP",
                                      "_NET_CURRENT_DESKTOP",
                                      "WM_STATE"};
    for (const auto& [name, layer] : windowTypeLayers) names.push_back(name);
    internAtoms(names);
    return true;
  }();
  (void)done;
}

// Latin-1, the encoding of a STRING property, as UTF-8.
std::string latin1ToUtf8(const unsigned char* bytes, unsigned long length) {
  std::string text;
  text.reserve(length * 2);
  for (unsigned long i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return text;
}

// A text property in whatever encoding its type names (UTF8_STRING, STRING, COMPOUND_TEXT), as
// UTF-8; none when the window lacks it or it cannot be converted. Only COMPOUND_TEXT goes through
// Xlib's conversion: it loads the locale database, a fifth of a listing run's instructions.
std::optional<std::string> textOf(const std::optional<PropertyData>& property) {
  Display* d = display();
  if (d == nullptr || !property) return std::nullopt;
  const char* bytes = property->bytes.c_str();
  // A NUL separates the elements of a text list; a title is the first.
  const size_t length = strnlen(bytes, property->bytes.size());
  if (property->format == 8 && property->type == atom("UTF8_STRING")) return validUtf8(std::string(bytes, length));
  if (property->format == 8 && property->type == XA_STRING) {
    // xdotool and some scripts store UTF-8 bytes as STRING; real Latin-1 text other than ASCII
    // is almost never valid UTF-8.
    if (g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) return std::string(bytes, length);
    return latin1ToUtf8(reinterpret_cast<const unsigned char*>(bytes), length);
  }
  XTextProperty text{reinterpret_cast<unsigned char*>(const_cast<char*>(bytes)), property->type, property->format,
                     property->bytes.size() / static_cast<size_t>(property->format / 8)};
  std::optional<std::string> result;
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= Success && list && count > 0) result = validUtf8(list[0]);
  if (list) XFreeStringList(list);
  return result;
}

// The title properties, in the order that decides.
struct TitleCookies {
  xcb_get_property_cookie_t netName, name;
};
TitleCookies requestTitle(Window window) {
  return {requestProperty(window, atom("_NET_WM_NAME"), AnyPropertyType, titleLength),
          requestProperty(window, XA_WM_NAME, AnyPropertyType, titleLength)};
}
std::optional<std::string> titleReply(const TitleCookies& cookies) {
  auto netName = textOf(propertyReply(cookies.netName));
  auto name = textOf(propertyReply(cookies.name));
  return netName ? netName : name;
}

std::optional<int32_t> pidOf(const std::optional<std::vector<unsigned long>>& pid) {
  if (!pid || pid->empty() || (*pid)[0] == 0 || (*pid)[0] > 0x7fffffff) return std::nullopt;
  return static_cast<int32_t>((*pid)[0]);
}

int layerOf(const std::optional<std::vector<unsigned long>>& types) {
  if (types) {
    for (unsigned long type : *types)
      for (const auto& [name, layer] : windowTypeLayers)
        if (type == atom(name)) return layer;
  }
  // Untyped managed windows are normal windows, or dialogs when transient: both layer 0.
  return WindowLayer::normal;
}

// WM_CLASS read as XGetClassHint reads it: the instance up to the first NUL, the class up to
// the next; both "" without one.
void readClass(const std::optional<PropertyData>& property, WindowIdentity& identity) {
  if (!property || property->type != XA_STRING || property->format != 8) return;
  const char* data = property->bytes.c_str();
  const size_t instanceLength = strlen(data);
  const char* className = data + std::min(instanceLength + 1, property->bytes.size());
  identity.instance = validUtf8(std::string(data, instanceLength));
  identity.className = validUtf8(className);
}

std::string utf8TextOf(const std::optional<PropertyData>& property) {
  return property && property->format == 8 && !property->bytes.empty() ? validUtf8(property->bytes) : "";
}

bool hiddenIn(const std::optional<std::vector<unsigned long>>& states) {
  return states && std::find(states->begin(), states->end(), atom("_NET_WM_STATE_HIDDEN")) != states->end();
}

// A rectangle grown by the sides of an extents property (left, right, top, bottom); the
// rectangle itself without them.
Rect grown(const Rect& r, const std::optional<std::vector<unsigned long>>& sides) {
  if (!sides || sides->size() < 4) return r;
  const double left = double((*sides)[0]), right = double((*sides)[1]);
  const double top = double((*sides)[2]), bottom = double((*sides)[3]);
  return Rect{{r.origin.x - left, r.origin.y - top}, {r.size.width + left + right, r.size.height + top + bottom}};
}

// The requests for what a reading asks of a window.
struct WindowCookies {
  xcb_get_property_cookie_t pid{}, type{}, state{};
  xcb_get_window_attributes_cookie_t attributes{};
  // With ToplevelDetail::placement.
  xcb_get_geometry_cookie_t geometry{};
  xcb_translate_coordinates_cookie_t origin{};
  xcb_get_property_cookie_t frameExtents{}, shadow{};
  TitleCookies title{};
  // With ToplevelDetail::identity.
  xcb_get_property_cookie_t wmClass{}, applicationId{}, kdeDesktopFile{};
};

WindowCookies requestWindow(Window window, unsigned detail, xcb_window_t root) {
  xcb_connection_t* c = connection();
  const auto w = static_cast<xcb_window_t>(window);
  WindowCookies k;
  k.pid = requestProperty(window, atom("_NET_WM_PID"), XA_CARDINAL);
  k.type = requestProperty(window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM);
  k.state = requestProperty(window, atom("_NET_WM_STATE"), XA_ATOM);
  k.attributes = xcb_get_window_attributes(c, w);
  if (detail & ToplevelDetail::placement) {
    k.geometry = xcb_get_geometry(c, w);
    // Managed windows belong to the root whose client list names them.
    k.origin = xcb_translate_coordinates(c, w, root, 0, 0);
    k.frameExtents = requestProperty(window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    k.shadow = requestProperty(window, atom("_GTK_FRAME_EXTENTS"), XA_CARDINAL);
    k.title = requestTitle(window);
  }
  if (detail & ToplevelDetail::identity) {
    k.wmClass = requestProperty(window, XA_WM_CLASS, XA_STRING, classLength);
    k.applicationId = requestProperty(window, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"));
    k.kdeDesktopFile = requestProperty(window, atom("_KDE_NET_WM_DESKTOP_FILE"), atom("UTF8_STRING"));
  }
  return k;
}

std::vector<WindowCookies> requestWindows(const std::vector<Window>& windows, unsigned detail, xcb_window_t root) {
  std::vector<WindowCookies> cookies;
  for (Window window : windows) cookies.push_back(requestWindow(window, detail, root));
  return cookies;
}

void discard(const WindowCookies& k) {
  xcb_connection_t* c = connection();
  for (unsigned int sequence :
       {k.pid.sequence, k.type.sequence, k.state.sequence, k.attributes.sequence, k.geometry.sequence,
        k.origin.sequence, k.frameExtents.sequence, k.shadow.sequence, k.title.netName.sequence, k.title.name.sequence,
        k.wmClass.sequence, k.applicationId.sequence, k.kdeDesktopFile.sequence})
    if (sequence != 0) xcb_discard_reply(c, sequence);
}

Toplevel readWindow(Window window, const WindowCookies& k, unsigned detail, xcb_window_t root) {
  xcb_connection_t* c = connection();
  Toplevel toplevel;
  toplevel.id = static_cast<uint32_t>(window);
  toplevel.pid = pidOf(cardinalItems(propertyReply(k.pid)));
  toplevel.layer = layerOf(cardinalItems(propertyReply(k.type)));
  const bool hidden = hiddenIn(cardinalItems(propertyReply(k.state)));
  xcb_generic_error_t* error = nullptr;
  auto attributes = answer(xcb_get_window_attributes_reply(c, k.attributes, &error), error);
  toplevel.shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
  if (detail & ToplevelDetail::placement) {
    auto geometry = answer(xcb_get_geometry_reply(c, k.geometry, &error), error);
    auto origin = answer(xcb_translate_coordinates_reply(c, k.origin, &error), error);
    auto frameExtents = cardinalItems(propertyReply(k.frameExtents));
    auto shadow = cardinalItems(propertyReply(k.shadow));
    toplevel.title = titleReply(k.title).value_or("");
    if (attributes && geometry && origin && origin->same_screen && geometry->root == root) {
      Placement& placement = toplevel.placement.emplace();
      placement.client =
          Rect{{double(origin->dst_x), double(origin->dst_y)}, {double(geometry->width), double(geometry->height)}};
      placement.frame = grown(placement.client, frameExtents);
      // The toolkit's shadow lies inside the client: the content is the client shrunk by it.
      const Rect withShadow = grown(placement.client, shadow);
      const Rect& c = placement.client;
      placement.content = {{2 * c.origin.x - withShadow.origin.x, 2 * c.origin.y - withShadow.origin.y},
                           {2 * c.size.width - withShadow.size.width, 2 * c.size.height - withShadow.size.height}};
    }
  }
  if (detail & ToplevelDetail::identity) {
    readClass(propertyReply(k.wmClass), toplevel.identity);
    toplevel.identity.applicationId = utf8TextOf(propertyReply(k.applicationId));
    toplevel.identity.kdeDesktopFile = utf8TextOf(propertyReply(k.kdeDesktopFile));
  }
  return toplevel;
}

// The process of the X client that created the window, as the server knows it (Tk and plain X
// toolkits set no _NET_WM_PID); none without the X-Resource extension or for remote clients.
std::optional<int32_t> clientPid(Window window) {
  Display* d = display();
  static const bool available = [d] {
    int event = 0, error = 0;
    return d != nullptr && XResQueryExtension(d, &event, &error);
  }();
  if (!available) return std::nullopt;
  XResClientIdSpec query{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  std::optional<int32_t> pid;
  if (checked([&](Display* dd) { XResQueryClientIds(dd, 1, &query, &count, &ids); })) {
    for (long i = 0; i < count && !pid; ++i)
      if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
        const pid_t found = XResGetClientPid(&ids[i]);
        if (found > 0) pid = static_cast<int32_t>(found);
      }
  }
  if (ids) XResClientIdsDestroy(count, ids);
  return pid;
}

// Tk and plain X toolkits set no _NET_WM_PID.
void completeOwners(std::vector<Toplevel>& toplevels) {
  for (Toplevel& toplevel : toplevels)
    if (!toplevel.pid) toplevel.pid = clientPid(toplevel.id);
}

xcb_window_t rootWindow() { return static_cast<xcb_window_t>(DefaultRootWindow(display())); }

}  // namespace

std::optional<Toplevels> readToplevels(unsigned detail) {
  if (connection() == nullptr) return std::nullopt;
  internWindowAtoms();
  const xcb_window_t root = rootWindow();
  // The windows of the previous list are asked about along with the list: when it has not
  // changed since, as between the lookups of one run, their answers take no round trip more.
  static std::vector<Window> previous;
  const auto stackingCookie = requestProperty(root, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
  const auto activeCookie = requestProperty(root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
  std::vector<WindowCookies> cookies = requestWindows(previous, detail, root);
  const auto stacking = cardinalItems(propertyReply(stackingCookie));
  const auto active = cardinalItems(propertyReply(activeCookie));
  // Without an EWMH window manager the server's tree tells the windows and their order, and the
  // input focus the active one.
  const ServerTree tree = stacking ? ServerTree{} : readServerTree();
  const std::vector<Window> clients =
      stacking ? std::vector<Window>(stacking->rbegin(), stacking->rend()) : tree.clients;
  if (clients != previous) {
    for (const WindowCookies& k : cookies) discard(k);
    cookies = requestWindows(clients, detail, root);
    previous = clients;
  }
  Toplevels result;
  if (!stacking) {
    if (auto focused = focusedClient(tree)) result.active = static_cast<uint32_t>(*focused);
  } else if (active && !active->empty() && (*active)[0] != None) {
    result.active = static_cast<uint32_t>((*active)[0]);
  }
  for (size_t i = 0; i < clients.size(); ++i)
    result.windows.push_back(readWindow(clients[i], cookies[i], detail, root));
  completeOwners(result.windows);
  return result;
}

std::optional<Toplevel> readToplevel(Window window) {
  if (connection() == nullptr) return std::nullopt;
  internWindowAtoms();
  const xcb_window_t root = rootWindow();
  // Typing asks with every key: only the one window is read, along with the list.
  const auto stackingCookie = requestProperty(root, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
  const WindowCookies cookies = requestWindow(window, ToplevelDetail::placement, root);
  const auto stacking = cardinalItems(propertyReply(stackingCookie));
  const auto clients = stacking ? *stacking : readServerTree().clients;
  if (std::find(clients.begin(), clients.end(), window) == clients.end()) {
    discard(cookies);
    return std::nullopt;
  }
  std::vector<Toplevel> one{readWindow(window, cookies, ToplevelDetail::placement, root)};
  completeOwners(one);
  return one.front();
}

std::optional<Window> readActiveWindow() {
  if (connection() == nullptr) return std::nullopt;
  auto active = readCardinals(rootWindow(), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
  if (!active) return focusedClient(readServerTree());
  if (active->empty() || (*active)[0] == None) return std::nullopt;
  return static_cast<Window>((*active)[0]);
}

std::optional<unsigned long> otherDesktop(Window window) {
  if (connection() == nullptr) return std::nullopt;
  internWindowAtoms();
  const auto desktopCookie = requestProperty(window, atom("_NET_WM_DESKTOP"), XA_CARDINAL);
  const auto currentCookie = requestProperty(rootWindow(), atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL);
  auto desktop = cardinalItems(propertyReply(desktopCookie));
  auto current = cardinalItems(propertyReply(currentCookie));
  constexpr unsigned long allDesktops = 0xFFFFFFFF;
  if (!desktop || !current || desktop->empty() || current->empty() || desktop->front() == allDesktops ||
      desktop->front() == current->front())
    return std::nullopt;
  return desktop->front();
}

HiddenReason hiddenReasonOf(Window window) {
  if (connection() == nullptr) return HiddenReason::unknown;
  internWindowAtoms();
  if (hiddenIn(readCardinals(window, atom("_NET_WM_STATE"), XA_ATOM))) return HiddenReason::minimised;
  if (otherDesktop(window)) return HiddenReason::otherDesktop;
  return HiddenReason::unknown;
}

}  // namespace platform::linux_desktop
