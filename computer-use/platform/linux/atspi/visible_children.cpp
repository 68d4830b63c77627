#include "platform/linux/atspi/visible_children.h"

#include <algorithm>
#include <optional>

namespace platform::linux_desktop {
namespace {

bool overlaps(const AtspiRect& a, const AtspiRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

GObjectPtr<AtspiAccessible> childAt(AtspiAccessible* parent, int index) {
  GObjectPtr<AtspiAccessible> child;
  ask(parent, [&](GError** e) { child.reset(atspi_accessible_get_child_at_index(parent, index, e)); });
  return child;
}

std::optional<AtspiRect> extentsOf(AtspiAccessible* accessible) {
  const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
  if (!component) return std::nullopt;
  GFreePtr<AtspiRect> rect;
  ask(accessible,
      [&](GError** e) { rect.reset(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, e)); });
  if (!rect || rect->width <= 0 || rect->height <= 0) return std::nullopt;
  return *rect;
}

// The row and column of the table's cell under a screen point.
std::optional<std::pair<int, int>> cellAt(AtspiAccessible* table, AtspiTable* cells, int x, int y) {
  const GObjectPtr<AtspiComponent> component(atspi_accessible_get_component_iface(table));
  GObjectPtr<AtspiAccessible> cell;
  ask(table, [&](GError** e) {
    cell.reset(atspi_component_get_accessible_at_point(component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, e));
  });
  if (!cell) return std::nullopt;
  gint index = -1, row = -1, column = -1;
  ask(cell.get(), [&](GError** e) { index = atspi_accessible_get_index_in_parent(cell.get(), e); });
  if (index < 0) return std::nullopt;
  ask(table, [&](GError** e) { row = atspi_table_get_row_at_index(cells, index, e); });
  ask(table, [&](GError** e) { column = atspi_table_get_column_at_index(cells, index, e); });
  if (row < 0 || column < 0) return std::nullopt;
  return std::make_pair(row, column);
}

// The cells between the rows and columns under the table's visible corners, row by row.
std::optional<std::vector<AXUIElement>> visibleCells(const AtspiElement& element, const AtspiRect& shown) {
  AtspiAccessible* table = element.accessible();
  const GObjectPtr<AtspiTable> cells(atspi_accessible_get_table_iface(table));
  if (!cells) return std::nullopt;
  auto first = cellAt(table, cells.get(), shown.x + 1, shown.y + 1);
  auto last = cellAt(table, cells.get(), shown.x + shown.width - 2, shown.y + shown.height - 2);
  if (!first || !last || last->first < first->first || last->second < first->second) return std::nullopt;
  std::vector<AXUIElement> result;
  for (int row = first->first; row <= last->first; ++row) {
    for (int column = first->second; column <= last->second; ++column) {
      if (result.size() >= static_cast<size_t>(visibleChildrenLimit)) return result;
      AtspiAccessible* cell = nullptr;
      if (!ask(table, [&](GError** e) { cell = atspi_table_get_accessible_at(cells.get(), row, column, e); })) {
        if (cell) g_object_unref(cell);
        if (!answering(table)) return result;
        continue;
      }
      if (auto handle = wrap(cell, element.pid())) result.push_back(handle);
    }
  }
  return result;
}

// A child by index with its frame: read in runs of children sent together where the
// application's reading can take them, else call by call.
class ChildrenFrom {
 public:
  ChildrenFrom(AtspiAccessible* parent, int count) : parent_(parent), count_(count) {}

  struct Child {
    GObjectPtr<AtspiAccessible> accessible;
    std::optional<AtspiRect> frame;
    bool hidden = false;  // by the reading's states: drawn nowhere
  };

  Child at(int index) {
    if (!inRun(index) && !callByCall_) readRun(index);
    Child child;
    child.accessible = inRun(index) ? newRef(run_[static_cast<size_t>(index - first_)].get()) : childAt(parent_, index);
    if (!child.accessible) return child;
    const ReadObject* read = readObject(child.accessible.get());
    if (read == nullptr) {
      child.frame = extentsOf(child.accessible.get());
    } else {
      child.hidden = read->hidden();
      if (read->extents && read->extents->width > 0 && read->extents->height > 0) child.frame = read->extents;
    }
    return child;
  }

 private:
  // Children on a screen of a page or a list, with those around them.
  static constexpr int runLength = 64;

  bool inRun(int index) const { return index >= first_ && index - first_ < static_cast<int>(run_.size()); }

  // A run the reading cannot take (a child served by another application) is not asked again.
  void readRun(int index) {
    run_.clear();
    first_ = index;
    auto read = readChildRange(parent_, index, std::min(runLength, count_ - index));
    callByCall_ = !read;
    if (read)
      for (AtspiAccessible* child : *read) run_.push_back(newRef(child));
  }

  AtspiAccessible* parent_;
  int count_;
  int first_ = 0;
  std::vector<GObjectPtr<AtspiAccessible>> run_;
  bool callByCall_ = false;
};

// Children in screen order: the first whose frame reaches below the visible part's top is found
// by halving, then the following ones are taken while they start above its bottom.
std::vector<AXUIElement> childrenByPosition(const AtspiElement& element, const AtspiRect& shown, int count) {
  AtspiAccessible* parent = element.accessible();
  int low = 0, high = count;
  while (low < high && answering(parent)) {
    const int middle = low + (high - low) / 2;
    auto child = childAt(parent, middle);
    auto rect = child ? extentsOf(child.get()) : std::nullopt;
    if (rect && rect->y + rect->height <= shown.y)
      low = middle + 1;
    else
      high = middle;
  }
  std::vector<AXUIElement> result;
  ChildrenFrom children(parent, count);
  for (int i = low; i < count && result.size() < static_cast<size_t>(visibleChildrenLimit) && answering(parent); ++i) {
    auto child = children.at(i);
    if (!child.accessible || child.hidden) continue;
    const auto& rect = child.frame;
    if (rect && rect->y >= shown.y + shown.height) break;
    if (rect && !overlaps(*rect, shown)) continue;
    if (auto handle = wrap(child.accessible.release(), element.pid())) result.push_back(handle);
  }
  return result;
}

}  // namespace

std::vector<AXUIElement> visibleChildren(const AtspiElement& element, int count) {
  // In the toolkit's own coordinates, which the children are found and compared in.
  auto shown = element.reportedExtents();
  if (!shown || shown->width <= 0 || shown->height <= 0) return {};
  if (auto cells = visibleCells(element, *shown)) return std::move(*cells);
  return childrenByPosition(element, *shown, count);
}

}  // namespace platform::linux_desktop
