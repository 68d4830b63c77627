#include "platform/linux/atspi/element.h"

#include <glib.h>

#include <climits>
#include <cmath>
#include <memory>

#include "platform/linux/atspi/registry.h"
#include "platform/linux/atspi/tree_reading.h"

namespace platform::linux_desktop {
namespace {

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
  if (const ReadObject* read = role_ ? nullptr : readObject(accessible()); read && read->role != ATSPI_ROLE_INVALID)
    role_ = read->role;
  if (!role_) {
    AtspiRole role = ATSPI_ROLE_INVALID;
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

// Window mappings by bus name, then by the window's path.
std::map<std::string, std::map<std::string, WindowMapping>>& windowMappings() {
  static std::map<std::string, std::map<std::string, WindowMapping>> mappings;
  return mappings;
}

}  // namespace

// Windows of an application with window-relative coordinates are told apart by climbing the
// parents.
std::optional<WindowMapping> windowMapping(AtspiAccessible* accessible) {
  auto app = windowMappings().find(busName(accessible));
  if (app == windowMappings().end() || app->second.empty()) return std::nullopt;
  if (app->second.size() == 1) return app->second.begin()->second;
  GObjectPtr<AtspiAccessible> current = newRef(accessible);
  std::optional<WindowMapping> found;
  for (int depth = 0; current && depth < 64 && !found; ++depth) {
    if (auto it = app->second.find(ATSPI_OBJECT(current.get())->path); it != app->second.end()) found = it->second;
    GObjectPtr<AtspiAccessible> up;
    ask(current.get(), [&](GError** e) { up.reset(atspi_accessible_get_parent(current.get(), e)); });
    current = std::move(up);
  }
  return found;
}

void setWindowMapping(AtspiAccessible* window, std::optional<WindowMapping> mapping) {
  if (window == nullptr) return;
  auto& windows = windowMappings()[busName(window)];
  if (mapping)
    windows[ATSPI_OBJECT(window)->path] = *mapping;
  else
    windows.erase(ATSPI_OBJECT(window)->path);
}

std::optional<AtspiRect> AtspiElement::extents(bool reuseLast) const {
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
    r = {static_cast<int>(std::lround(m->origin.x + m->scale * r.x)),
         static_cast<int>(std::lround(m->origin.y + m->scale * r.y)), static_cast<int>(std::lround(m->scale * r.width)),
         static_cast<int>(std::lround(m->scale * r.height))};
  }
  return lastExtents_;
}

std::optional<AtspiRect> AtspiElement::readExtents() const {
  if (const ReadObject* read = readObject(accessible());
      read && (!read->offers(ATSPI_DBUS_INTERFACE_COMPONENT) || read->extents || read->hidden()))
    return read->extents;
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
  auto it = handles.find(adopted);
  if (it != handles.end())
    if (auto existing = it->second.lock()) return AXUIElement(existing);
  auto element = std::make_shared<const AtspiElement>(reference.release(), pid);
  handles[adopted] = element;
  return AXUIElement(element);
}

}  // namespace platform::linux_desktop
