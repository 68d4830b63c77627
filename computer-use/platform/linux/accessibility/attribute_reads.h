#pragma once
// Reading an element's attributes (accessibility/accessibility.h lists them): a table from each
// attribute to its reader, for every element, for windows and for applications; and the reads
// the attribute writes and the actions share.

#include <atspi/atspi.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/linux/atspi/element.h"
#include "platform/linux/atspi/tree_reading.h"
#include "platform/linux/common/owners.h"

namespace platform::linux_desktop {

// Copies an attribute of the element; an application that is not on the accessibility bus has
// its plain windows and the session's accessibility switch, nothing else.
AXError copyAttribute(const AtspiElement& element, const std::string& attribute, Value* out);

// The element's role; ATSPI_ROLE_INVALID when the application does not say.
AtspiRole roleOf(const AtspiElement& element);
// Whether the element is one of its application's windows, whatever its role (atspi/registry.h).
bool isWindow(const AtspiElement& element);

// The interface when the accessible offers it. A reading's list of interfaces answers without
// asking the application.
template <class T>
GObjectPtr<T> interfaceOf(const AtspiElement& e, const char* name, GType type, T* (*get)(AtspiAccessible*)) {
  if (const ReadObject* read = readObject(e.accessible())) {
    if (!read->offers(name)) return nullptr;
    return GObjectPtr<T>(G_TYPE_CHECK_INSTANCE_CAST(g_object_ref(e.accessible()), type, T));
  }
  return GObjectPtr<T>(get(e.accessible()));
}

// The display server's toplevel an accessible window is paired with
// (accessibility/application_windows.h).
std::optional<uint32_t> pairedToplevel(const AtspiElement& window);

}  // namespace platform::linux_desktop
