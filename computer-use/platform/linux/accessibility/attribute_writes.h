#pragma once
// Writing an element's attributes (accessibility/accessibility.h lists those that can be set):
// a table from each settable attribute to whether the element lets it be set and to its writer.

#include <cstdint>
#include <string>

#include "platform/accessibility.h"
#include "platform/linux/atspi/element.h"

namespace platform::linux_desktop {

bool attributeSettable(const AtspiElement& element, const std::string& attribute);
AXError setAttribute(const AtspiElement& element, const std::string& attribute, const Value& value);

// Of an application that is not on the accessibility bus only AXManualAccessibility can be set:
// true turns the session's accessibility switch on and waits for the application to join the
// bus; it fails when the application does not join.
AXError setOffBusApplicationAttribute(int32_t pid, const std::string& attribute, const Value& value);

}  // namespace platform::linux_desktop
