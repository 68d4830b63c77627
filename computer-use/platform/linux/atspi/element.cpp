/*
 * Handles for AT-SPI objects and the window mappings their extents go through. A static map from
 * proxy pointer to weak handle lets wrap() give back a live handle for the same proxy, and each
 * handle removes its entry when destroyed. Role and attributes are cached per handle, taken from a
 * reading of the tree when it holds them, else asked for through ask(). Window and pane mappings
 * are kept per bus name by object path, together with a cache of what climbing the parents found.
 * extents() turns reported coordinates into screen pixels through the nearest mapping.
 */
#include "platform/linux/atspi/element.h"

#include <glib.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/linux/atspi/registry.h"
#include "platform/linux/atspi/tree_reading.h"

namespace platform::linux_desktop {
namespace {

// Entries are weak, so the map never keeps a handle alive; the destructor removes the entry.
std::map<const AtspiAccessible*, std::weak_ptr<const AtspiElement>>& liveHandles() {
  static std::map<const AtspiAccessible*, std::weak_ptr<const AtspiElement>> handles;
  return handles;
}

}  // namespace

AtspiElement::AtspiElement(AtspiAccessible* accessible, int32_t pid) : accessible_(accessible), pid_(pid) {}

AtspiElement::~AtspiElement() {
  if (accessible_) liveHandles().erase(accessible_.get());
}

std::optional<AtspiRole> AtspiElement::role() const {
  // A reading that gives ATSPI_ROLE_INVALID is not cached, so the role is then asked of the
  // application.
  if (const ReadObject* read = role_ ? nullptr : readObject(accessible()); read && read->role != ATSPI_ROLE_INVALID)
    role_ = read->role;
  if (!role_) {
    AtspiRole role = ATSPI_ROLE_INVALID;
    // A failed call or an invalid role leaves role_ unset, so the next call tries again; once the
    // application is marked as not answering, ask() refuses at once.
    if (ask(accessible(), [&](GError** e) { role = atspi_accessible_get_role(accessible(), e); }) &&
        role != ATSPI_ROLE_INVALID)
      role_ = role;
  }
  return role_;
}

const std::map<std::string, std::string>& AtspiElement::objectAttributes() const {
  if (const ReadObject* read = attributes_ ? nullptr : readObject(accessible()); read && read->attributes)
    attributes_ = read->attributes;
  if (!attributes_) {
    // The map is set up before asking, so a failed call caches an empty map and attributes are
    // asked for at most once per handle.
    attributes_.emplace();
    GHashTablePtr table;
    if (ask(accessible(), [&](GError** e) { table.reset(atspi_accessible_get_attributes(accessible(), e)); }) &&
        table) {
      GHashTableIter it;
      gpointer key, value;
      g_hash_table_iter_init(&it, table.get());
      while (g_hash_table_iter_next(&it, &key, &value))
        attributes_->emplace(static_cast<const char*>(key), static_cast<const char*>(value));
    }
  }
  return *attributes_;
}

namespace {

struct SetMapping {
  WindowMapping mapping;
  // False for a pane; only a window's mapping may serve a whole application without climbing.
  bool window = true;
};

struct ApplicationMappings {
  // By the path of the window or pane.
  std::map<std::string, SetMapping> set;
  // What climbing found for objects on the way, by path: the elements of one window share their
  // ancestors. Forgotten whenever a mapping is set.
  std::map<std::string, std::optional<WindowMapping>> found;
};

// By bus name.
std::map<std::string, ApplicationMappings>& windowMappings() {
  static std::map<std::string, ApplicationMappings> mappings;
  return mappings;
}

void setMapping(AtspiAccessible* accessible, std::optional<WindowMapping> mapping, bool window) {
  if (accessible == nullptr) return;
  auto& app = windowMappings()[busName(accessible)];
  auto it = app.set.find(ATSPI_OBJECT(accessible)->path);
  // Setting the same mapping again keeps the climbing cache; clearing a mapping always empties it.
  if (mapping && it != app.set.end() && it->second.mapping == *mapping && it->second.window == window) return;
  // Any new, changed or removed mapping can change what an ancestor path resolves to, so every
  // climbing result is forgotten.
  app.found.clear();
  if (mapping)
    app.set[ATSPI_OBJECT(accessible)->path] = SetMapping{*mapping, window};
  else
    app.set.erase(ATSPI_OBJECT(accessible)->path);
}

}  // namespace

// Climbs the parents, through a reading of the tree where it knows them, else call by call.
std::optional<WindowMapping> windowMapping(AtspiAccessible* accessible) {
  auto app = windowMappings().find(busName(accessible));
  if (app == windowMappings().end() || app->second.set.empty()) return std::nullopt;
  ApplicationMappings& mappings = app->second;
  // A single window mapping covers everything of the application; a single pane mapping still
  // needs the climb, since objects outside the pane have none.
  if (mappings.set.size() == 1 && mappings.set.begin()->second.window) return mappings.set.begin()->second.mapping;
  GObjectPtr<AtspiAccessible> proxy = newRef(accessible);
  std::string path = ATSPI_OBJECT(accessible)->path;
  std::vector<std::string> passed;
  std::optional<WindowMapping> found;
  bool conclusive = false;
  // At most 64 levels. A climb ends at a set mapping, a cached result, the application object of a
  // reading, or a proxy without a parent.
  for (int depth = 0; depth < 64 && !path.empty() && !conclusive; ++depth) {
    if (auto it = mappings.set.find(path); it != mappings.set.end()) {
      found = it->second.mapping;
      conclusive = true;
    } else if (auto known = mappings.found.find(path); known != mappings.found.end()) {
      found = known->second;
      conclusive = true;
    } else if (const ReadObject* read = readObject(accessible, path)) {
      passed.push_back(path);
      conclusive = read->role == ATSPI_ROLE_APPLICATION;
      path = read->parent;
      // Once the climb has moved on to a path from the reading, the proxy no longer stands for
      // that path, so later levels must come from the reading or the climb stops.
      proxy.reset();
    } else if (proxy) {
      passed.push_back(path);
      GObjectPtr<AtspiAccessible> up;
      // A failed call leaves up null, which ends the climb as conclusive with no mapping.
      ask(proxy.get(), [&](GError** e) { up.reset(atspi_accessible_get_parent(proxy.get(), e)); });
      proxy = std::move(up);
      path = proxy ? ATSPI_OBJECT(proxy.get())->path : "";
      conclusive = !proxy;
    } else {
      break;  // a path the reading names but no longer holds
    }
  }
  // Only conclusive climbs are cached. For a button in a panel in a window with a set mapping,
  // both the button and the panel are cached with the window's mapping.
  if (conclusive)
    for (const std::string& p : passed) mappings.found[p] = found;
  return found;
}

std::optional<WindowMapping> ownMapping(AtspiAccessible* accessible) {
  auto app = windowMappings().find(busName(accessible));
  if (app == windowMappings().end()) return std::nullopt;
  auto it = app->second.set.find(ATSPI_OBJECT(accessible)->path);
  if (it == app->second.set.end()) return std::nullopt;
  return it->second.mapping;
}

void setWindowMapping(AtspiAccessible* window, std::optional<WindowMapping> mapping) {
  setMapping(window, mapping, true);
}

void setPaneMapping(AtspiAccessible* pane, std::optional<WindowMapping> mapping) { setMapping(pane, mapping, false); }

std::optional<AtspiRect> AtspiElement::extents(bool reuseLast) const {
  // The stored answer is used once and cleared, so a later read without a position first asks
  // again.
  if (reuseLast && lastExtents_) {
    auto rect = lastExtents_;
    lastExtents_.reset();
    return rect;
  }
  lastExtents_ = readExtents();
  // A window's own extents stay as the toolkit reports them: they are what pairs it with its
  // client window. What is not laid out (INT_MIN) stays so.
  if (!lastExtents_ || lastExtents_->x == INT_MIN || lastExtents_->y == INT_MIN || windowMappings().empty() ||
      isTopObject(accessible(), role().value_or(ATSPI_ROLE_INVALID)))
    return lastExtents_;
  if (auto m = windowMapping(accessible())) {
    AtspiRect& r = *lastExtents_;
    // With origin (100, 50) and scale 2, a reported (10, 20, 30 × 40) becomes (120, 90, 60 × 80),
    // each rounded to the nearest pixel.
    r = {static_cast<int>(std::lround(m->origin.x + m->scale * r.x)),
         static_cast<int>(std::lround(m->origin.y + m->scale * r.y)), static_cast<int>(std::lround(m->scale * r.width)),
         static_cast<int>(std::lround(m->scale * r.height))};
  }
  return lastExtents_;
}

std::optional<AtspiRect> AtspiElement::readExtents() const {
  // The reading answers, possibly with no extents, when the object does not offer Component,
  // already has extents, or is hidden; the application is then not asked.
  if (const ReadObject* read = readObject(accessible());
      read && (!read->offers(ATSPI_DBUS_INTERFACE_COMPONENT) || read->extents || read->hidden()))
    return read->extents;
  // A handle without a proxy, for an application not on the accessibility bus, has no extents.
  if (!accessible_) return std::nullopt;
  const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible()));
  if (!component) return std::nullopt;
  GFreePtr<AtspiRect> rect;
  ask(accessible(),
      [&](GError** e) { rect.reset(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, e)); });
  if (!rect) return std::nullopt;
  return *rect;
}

const AtspiElement* atspiElement(const AXUIElement& element) {
  return dynamic_cast<const AtspiElement*>(element.get());
}

AXUIElement wrap(AtspiAccessible* adopted, int32_t pid) {
  GObjectPtr<AtspiAccessible> reference(adopted);
  if (!reference) return {};
  auto& handles = liveHandles();
  // For a proxy that already has a live handle, the existing handle is returned and the
  // handed-over reference is dropped as reference goes out of scope.
  auto it = handles.find(adopted);
  if (it != handles.end())
    if (auto existing = it->second.lock()) return AXUIElement(existing);
  // release() passes the adopted reference on to the new element, which then owns it.
  auto element = std::make_shared<const AtspiElement>(reference.release(), pid);
  handles[adopted] = element;
  return AXUIElement(element);
}

}  // namespace platform::linux_desktop
