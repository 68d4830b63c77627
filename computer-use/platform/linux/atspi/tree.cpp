/*
 * Walks elements on top of tree_reading. states and children prefer the application's reading and
 * fall back to AT-SPI calls one by one. parent prefers the container that noteContainer recorded
 * over the parent the object names; children records one whenever an object has exactly one child.
 * Listing an application's children also passes each of them to noteTopObject, so the registry
 * knows an application's windows before anything in them is read.
 */
#include "platform/linux/atspi/tree.h"

#include <map>
#include <string>
#include <utility>

#include "platform/linux/atspi/registry.h"
#include "platform/linux/atspi/tree_reading.h"
#include "platform/linux/atspi/visible_children.h"

namespace platform::linux_desktop {

std::optional<uint64_t> states(const AtspiElement& element) {
  // The reading holds no states for windows, because readCache skips them, so those are always
  // asked for afresh.
  if (const ReadObject* read = readObject(element.accessible()); read && read->states) return read->states;
  GObjectPtr<AtspiStateSet> set;
  ask(element.accessible(), [&](GError**) { set.reset(atspi_accessible_get_state_set(element.accessible())); });
  if (!set) return std::nullopt;
  uint64_t bits = 0;
  const GArrayPtr list(atspi_state_set_get_states(set.get()));
  for (guint i = 0; list && i < list->len; ++i) {
    auto state = g_array_index(list.get(), AtspiStateType, i);
    // States numbered 64 and above do not fit in the word and are dropped. Example: state 3 sets
    // bit 1<<3 = 8, which hasState reads back.
    if (state < 64) bits |= uint64_t{1} << state;
  }
  return bits;
}

namespace {

// By bus name and path. Never destroyed: its references would be released after the
// accessibility stack they belong to.
std::map<std::pair<std::string, std::string>, GObjectPtr<AtspiAccessible>>& containers() {
  static auto& found = *new std::map<std::pair<std::string, std::string>, GObjectPtr<AtspiAccessible>>;
  return found;
}

std::pair<std::string, std::string> key(AtspiAccessible* accessible) {
  // The key pairs the bus name with the path, so the same path in two applications is kept apart.
  return {busName(accessible), ATSPI_OBJECT(accessible)->path};
}

}  // namespace

void noteContainer(const AtspiElement& child, const AtspiElement& container) {
  // A later listing replaces an earlier container for the same child. The map holds its own
  // reference to the container.
  containers()[key(child.accessible())] = newRef(container.accessible());
}

bool defunct(const AtspiElement& element) {
  AtspiAccessible* accessible = element.accessible();
  if (accessible == nullptr) return false;
  GObjectPtr<AtspiStateSet> set;
  ask(accessible, [&](GError**) { set.reset(atspi_accessible_get_state_set(accessible)); });
  // If the application has stopped answering, the failed call says nothing about the object, so it
  // does not count as defunct. Otherwise a missing state set counts as defunct.
  if (!answering(accessible)) return false;
  return !set || atspi_state_set_contains(set.get(), ATSPI_STATE_DEFUNCT);
}

std::vector<AXUIElement> children(const AtspiElement& element, bool takeReading) {
  auto read = readChildren(element.accessible(), takeReading);
  std::vector<AXUIElement> result;
  // readChildren gives none when there is no reading or the reading does not know all the
  // children. In that case the children are read call by call.
  if (!read) {
    result = childrenCallByCall(element);
  } else {
    for (AtspiAccessible* child : *read)
      if (auto handle = wrap(g_object_ref(child), element.pid())) result.push_back(handle);
  }
  if (element.role() == ATSPI_ROLE_APPLICATION)
    for (auto& child : result) noteTopObject(atspiElement(child)->accessible());
  // Example: a panel whose only child is a document pane becomes that pane's parent for parent().
  if (result.size() == 1) noteContainer(*atspiElement(result.front()), element);
  return result;
}

std::vector<AXUIElement> children(const AtspiElement& element) { return children(element, true); }

std::vector<AXUIElement> childrenCallByCall(const AtspiElement& element) {
  std::vector<AXUIElement> result;
  AtspiAccessible* a = element.accessible();
  gint count = 0;
  // A child count that cannot be read gives an empty list.
  if (!ask(a, [&](GError** e) { count = atspi_accessible_get_child_count(a, e); })) return result;
  // A view that manages its descendants creates each child it is asked for: a spreadsheet would
  // make its two billion cells one by one.
  if (count > seenChildrenLimit) return visibleChildren(element, count);
  for (gint i = 0; i < count; ++i) {
    GObjectPtr<AtspiAccessible> child;
    if (!ask(a, [&](GError** e) { child.reset(atspi_accessible_get_child_at_index(a, i, e)); })) {
      // If the application has stopped answering, the walk ends. Otherwise only that index is
      // skipped, so the result can be shorter than count.
      if (!answering(a)) break;
      continue;
    }
    if (auto handle = wrap(child.release(), element.pid())) result.push_back(handle);
  }
  return result;
}

AXUIElement parent(const AtspiElement& element) {
  if (element.role() == ATSPI_ROLE_APPLICATION) return {};
  // A container noted during this run takes precedence over the parent the object itself names.
  if (auto it = containers().find(key(element.accessible())); it != containers().end())
    return wrap(g_object_ref(it->second.get()), element.pid());
  AtspiAccessible* p = nullptr;
  ask(element.accessible(), [&](GError** e) { p = atspi_accessible_get_parent(element.accessible(), e); });
  return wrap(p, element.pid());
}

int indexInParent(const AtspiElement& element) {
  gint index = -1;
  // The index stays -1 when the call fails.
  ask(element.accessible(), [&](GError** e) { index = atspi_accessible_get_index_in_parent(element.accessible(), e); });
  return index;
}

AXUIElement applicationOf(const AtspiElement& element) {
  if (element.role() == ATSPI_ROLE_APPLICATION) return wrap(g_object_ref(element.accessible()), element.pid());
  // The proxy knows its application's root; asking climbs the parents one call at a time.
  if (AtspiApplication* known = ATSPI_OBJECT(element.accessible())->app; known != nullptr && known->root != nullptr)
    return wrap(g_object_ref(known->root), element.pid());
  AtspiAccessible* app = nullptr;
  ask(element.accessible(), [&](GError** e) { app = atspi_accessible_get_application(element.accessible(), e); });
  return wrap(app, element.pid());
}

}  // namespace platform::linux_desktop
