#pragma once
// The children a person can see of an object with more children than anyone could look through
// (a spreadsheet reports 2,147,483,647 cells, a long list thousands of rows), found without
// enumerating them: a table's cells from the rows and columns under its visible corners, other
// objects' children by their position in the parent's order, which follows their place on the
// screen.

#include <atspi/atspi.h>

#include <vector>

#include "platform/linux/atspi/element.h"
#include "platform/linux/atspi/tree_reading.h"

namespace platform::linux_desktop {

// The most children given of one such object, the first rows of a sheet: the rest of the window
// (a spreadsheet's toolbars come after its sheet) must still fit into the walk's element limit.
inline constexpr int visibleChildrenLimit = 150;

// The children of the element that lie on its visible part, in the parent's order (a table's
// row by row), at most visibleChildrenLimit; count is its child count. Empty when the element has
// no frame or its application stops answering.
std::vector<AXUIElement> visibleChildren(const AtspiElement& element, int count);

}  // namespace platform::linux_desktop
