#include "platform/linux/accessibility/application_windows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/linux/accessibility/plain_windows.h"
#include "platform/linux/accessibility/window_pairing.h"
#include "platform/linux/atspi/registry.h"
#include "platform/linux/atspi/tree.h"
#include "platform/linux/atspi/tree_reading.h"
#include "platform/linux/display/key_windows.h"

namespace platform::linux_desktop {
namespace {

std::optional<std::string> name(const AtspiElement& element) {
  gchar* text = nullptr;
  ask(element.accessible(), [&](GError** e) { text = atspi_accessible_get_name(element.accessible(), e); });
  return takeString(text);
}

// Where a window's content starts in its own coordinates: the least position of its laid-out
// children, around which a native Wayland toolkit draws its shadow. None without any.
std::optional<Point> contentOffset(const AtspiElement& window) {
  std::optional<Point> least;
  for (auto& child : children(window, false)) {
    const AtspiElement* c = atspiElement(child);
    auto x = c ? c->reportedExtents() : std::nullopt;
    // Offscreen children are at INT_MIN.
    if (!x || x->x < 0 || x->y < 0 || x->width <= 0 || x->height <= 0) continue;
    least = Point{std::min<double>(least ? least->x : x->x, x->x), std::min<double>(least ? least->y : x->y, x->y)};
  }
  return least;
}

// The toplevels with their placements: none without a display server.
Toplevels desktopNow() { return displayServer().toplevels(ToplevelDetail::placement).value_or(Toplevels{}); }

// What an application's top objects say of themselves. A command's resolution asks for the main
// window, the focused one, the list and each window's number and frame within a few milliseconds,
// and each would ask the application again, round trip after round trip; the desktop changes
// under them and is read afresh each time, the application's answers are kept for one
// resolution and dropped as readings are, when this process acts on an application.
struct TopObject {
  AXUIElement element;
  std::optional<Rect> extents;
  std::optional<std::string> title;                   // asked once titles must tell windows apart
  std::optional<std::optional<Point>> contentOffset;  // asked for a native client's window
};
struct TopObjects {
  AtspiAccessible* application = nullptr;
  std::vector<TopObject> objects;
  std::chrono::steady_clock::time_point taken;
  uint64_t forgotten = 0;
};
constexpr std::chrono::milliseconds topObjectsLifetime{50};

std::vector<TopObject>& topObjects(const AtspiElement& application) {
  // Never destroyed: its handles would be released after the accessibility stack they belong to.
  static auto& byProcess = *new std::map<pid_t, TopObjects>;
  TopObjects& known = byProcess[application.pid()];
  const auto now = std::chrono::steady_clock::now();
  if (known.application == application.accessible() && known.forgotten == readingsForgotten() &&
      now - known.taken < topObjectsLifetime)
    return known.objects;
  known = TopObjects{application.accessible(), {}, now, readingsForgotten()};
  // Without a reading at hand the few windows are asked for one by one: taking a reading here
  // would read the whole tree before a command wants it (a screenshot reads it after its image).
  if (application.accessible() == nullptr) return known.objects;
  for (auto& child : children(application, false)) {
    const AtspiElement* w = atspiElement(child);
    if (!isTopObject(w->accessible(), w->role().value_or(ATSPI_ROLE_INVALID))) continue;
    TopObject object{child, std::nullopt, std::nullopt, std::nullopt};
    if (auto x = w->extents(false))
      object.extents = Rect{{double(x->x), double(x->y)}, {double(x->width), double(x->height)}};
    known.objects.push_back(std::move(object));
  }
  return known.objects;
}

std::vector<MatchedWindow> matchedWindows(const AtspiElement& application, const Toplevels& desktop) {
  std::vector<TopObject>& objects = topObjects(application);
  std::vector<MatchedWindow> windows;
  for (const TopObject& object : objects) windows.push_back({object.element, std::nullopt});
  std::vector<Toplevel> toplevels;
  for (const Toplevel& t : desktop.windows)
    if (t.pid == application.pid() && t.placement) toplevels.push_back(t);
  // Where a native client's (0,0) lies is measured: where its children start tells the toolkit's
  // shadow, or whether it counts from past the shadow of the buffer the compositor tells.
  const bool native =
      std::any_of(toplevels.begin(), toplevels.end(), [](const Toplevel& t) { return t.nativeWayland; });
  std::vector<AccessibleWindowFacts> facts;
  for (TopObject& object : objects) {
    const AtspiElement& w = *atspiElement(object.element);
    AccessibleWindowFacts f;
    f.extents = object.extents;
    // Titles only tell windows apart: one window needs none.
    if (toplevels.size() > 1) {
      if (!object.title) object.title = name(w).value_or("");
      f.title = *object.title;
    }
    if (native && f.extents && f.extents->origin == Point{}) {
      if (!object.contentOffset) object.contentOffset = contentOffset(w);
      f.contentOffset = *object.contentOffset;
    }
    facts.push_back(f);
  }
  std::vector<bool> taken(toplevels.size(), false);
  auto pairs = pairWindows(facts, toplevels);
  for (size_t i = 0; i < windows.size(); ++i) {
    if (!pairs[i]) continue;
    taken[pairs[i]->toplevel] = true;
    windows[i].toplevel = toplevels[pairs[i]->toplevel];
    std::optional<WindowMapping> mapping;
    if (pairs[i]->origin || pairs[i]->scale != 1)
      mapping = WindowMapping{pairs[i]->origin.value_or(Point{}), pairs[i]->scale};
    setWindowMapping(atspiElement(windows[i].element)->accessible(), mapping);
  }
  for (size_t i = 0; i < toplevels.size(); ++i)
    if (!taken[i]) windows.push_back({plainWindowHandle(toplevels[i].id, application.pid()), toplevels[i]});
  return windows;
}

// The active window, else the one made key in this run; for the main window also the one key
// events go to (the topmost shown one), else any.
AXUIElement pickWindow(const AtspiElement& application, bool focusedOnly) {
  const Toplevels desktop = desktopNow();
  auto windows = matchedWindows(application, desktop);
  auto byToplevel = [&](std::optional<uint32_t> id) -> AXUIElement {
    for (auto& w : windows)
      if (id && w.toplevel && w.toplevel->id == *id) return w.element;
    return {};
  };
  if (auto w = byToplevel(desktop.active)) return w;
  for (auto& w : windows) {
    const AtspiElement* accessible = atspiElement(w.element);
    auto bits = accessible ? states(*accessible) : std::nullopt;
    if (bits && hasState(*bits, ATSPI_STATE_ACTIVE)) return w.element;
  }
  if (auto w = byToplevel(keyWindow(application.pid()))) return w;
  if (focusedOnly) return {};
  if (auto w = byToplevel(keyTarget(application.pid(), desktop))) return w;
  return windows.empty() ? AXUIElement() : windows.front().element;
}

}  // namespace

std::vector<MatchedWindow> matchedWindows(const AtspiElement& application) {
  return matchedWindows(application, desktopNow());
}

AXUIElement focusedWindow(const AtspiElement& application) { return pickWindow(application, true); }
AXUIElement mainWindow(const AtspiElement& application) { return pickWindow(application, false); }

AXUIElement elementAt(const AtspiElement& application, int x, int y) {
  const Toplevels desktop = desktopNow();
  const Toplevel* top = nullptr;
  for (const Toplevel& t : desktop.windows)
    if (t.shown && t.placement && contains(t.placement->frame, Point{double(x), double(y)})) {
      top = &t;
      break;
    }
  if (top == nullptr || top->pid != application.pid()) return {};
  AXUIElement current;
  for (auto& w : matchedWindows(application, desktop))
    if (w.toplevel && w.toplevel->id == top->id) current = w.element;
  // A toolkit that knows only its window's own coordinates (GTK 4 on X11, a native Wayland
  // client), or only its own points, is asked in them; a pane counting from its own origin, in
  // its.
  std::optional<WindowMapping> mapping;
  if (atspiElement(current)) mapping = windowMapping(atspiElement(current)->accessible());
  for (int depth = 0; current && atspiElement(current) && depth < 64; ++depth) {
    AtspiAccessible* a = atspiElement(current)->accessible();
    if (auto own = ownMapping(a)) mapping = own;
    const WindowMapping m = mapping.value_or(WindowMapping{});
    const int askX = static_cast<int>(std::floor((x - m.origin.x) / m.scale));
    const int askY = static_cast<int>(std::floor((y - m.origin.y) / m.scale));
    const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(a));
    if (!component) break;
    AtspiAccessible* hit = nullptr;
    ask(a, [&](GError** e) {
      hit = atspi_component_get_accessible_at_point(component.get(), askX, askY, ATSPI_COORD_TYPE_SCREEN, e);
    });
    if (hit == nullptr || hit == a) {
      if (hit != nullptr) g_object_unref(hit);
      break;
    }
    AXUIElement next = wrap(hit, application.pid());
    // A toolkit may answer with a deeper descendant than a child: only an only child is known to
    // be the child.
    gint count = 0;
    GObjectPtr<AtspiAccessible> only;
    if (ask(a, [&](GError** e) { count = atspi_accessible_get_child_count(a, e); }) && count == 1)
      ask(a, [&](GError** e) { only.reset(atspi_accessible_get_child_at_index(a, 0, e)); });
    if (only && only.get() == hit) {
      noteContainer(*atspiElement(next), *atspiElement(current));
      notePane(*atspiElement(current), *atspiElement(next));
    }
    current = std::move(next);
  }
  return current;
}

void notePane(const AtspiElement& container, const AtspiElement& onlyChild) {
  // Scrolled content lies elsewhere than its viewport by design.
  const AtspiRole role = container.role().value_or(ATSPI_ROLE_INVALID);
  if (role == ATSPI_ROLE_VIEWPORT || role == ATSPI_ROLE_SCROLL_PANE || role == ATSPI_ROLE_APPLICATION) return;
  auto rect = [](const AtspiRect& r) { return Rect{{double(r.x), double(r.y)}, {double(r.width), double(r.height)}}; };
  auto outer = container.reportedExtents();
  auto inner = outer ? onlyChild.reportedExtents() : std::nullopt;
  auto offset = inner ? paneOffset(rect(*outer), rect(*inner)) : std::nullopt;
  if (!offset) return;
  const WindowMapping around = windowMapping(container.accessible()).value_or(WindowMapping{});
  setPaneMapping(onlyChild.accessible(),
                 WindowMapping{{around.origin.x + around.scale * offset->x, around.origin.y + around.scale * offset->y},
                               around.scale});
}

}  // namespace platform::linux_desktop
