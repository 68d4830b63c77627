#pragma once
// Walking AT-SPI trees: children, parents, states and applications of elements, from a reading
// of the application's tree where it knows them (atspi/tree_reading.h), else call by call.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/linux/atspi/element.h"

namespace platform::linux_desktop {

// State bits (1 << AtspiStateType), or none when the application does not answer.
std::optional<uint64_t> states(const AtspiElement& element);
inline bool hasState(uint64_t bits, AtspiStateType state) { return (bits >> state) & 1; }
// Whether the application, still answering, no longer has the object: it marks it defunct, or
// has no state for it. Asks afresh rather than from a reading, which may predate the loss.
bool defunct(const AtspiElement& element);

// From a reading of the application's tree where it knows them, else call by call.
std::vector<AXUIElement> children(const AtspiElement& element);
// The same, taking no reading when none is at hand.
std::vector<AXUIElement> children(const AtspiElement& element, bool takeReading);
std::vector<AXUIElement> childrenCallByCall(const AtspiElement& element);
// The parent, or an empty handle at the top (an application has no parent): the object it was
// found in during this run where it was (noteContainer), else the one it names.
AXUIElement parent(const AtspiElement& element);
// Notes where an object was found: LibreOffice's document pane, found in a panel of its window,
// names as its parent a frame of its own that is none of the application's windows. Listing
// the children of an object with one notes it.
void noteContainer(const AtspiElement& child, const AtspiElement& container);
int indexInParent(const AtspiElement& element);

// The application an element belongs to (itself for an application).
AXUIElement applicationOf(const AtspiElement& element);

}  // namespace platform::linux_desktop
