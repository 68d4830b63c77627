#pragma once
// Walking AT-SPI trees: applications by pid, children, parents, states and toolkits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi/element.h"

namespace platform::linux_desktop {

// The application's root accessible on the bus (a new reference), or null.
AtspiAccessible* findApplication(int32_t pid);

// State bits (1 << AtspiStateType), or none when the application does not answer.
std::optional<uint64_t> states(const AtspiElement& element);
inline bool hasState(uint64_t bits, AtspiStateType state) { return (bits >> state) & 1; }

// From a reading of the application's tree where it knows them, else call by call.
std::vector<AXUIElement> children(const AtspiElement& element);
// The same, taking no reading when none is at hand.
std::vector<AXUIElement> children(const AtspiElement& element, bool takeReading);
std::vector<AXUIElement> childrenCallByCall(const AtspiElement& element);
// The parent, or an empty handle at the top (an application has no parent).
AXUIElement parent(const AtspiElement& element);
int indexInParent(const AtspiElement& element);

// The toolkit the process's application names on the accessibility bus; none for a process
// that is not on it.
struct Toolkit {
  std::string name;
  std::string version;
};
std::optional<Toolkit> toolkitOf(int32_t pid);
// The same of an application's root accessible.
Toolkit toolkitOf(AtspiAccessible* application);
// GTK 4 draws without SHOWING states, reports window-relative positions and ignores
// synthetic input.
bool isGtk4(const Toolkit& toolkit);

// The application an element belongs to (itself for an application).
AXUIElement applicationOf(const AtspiElement& element);

}  // namespace platform::linux_desktop
