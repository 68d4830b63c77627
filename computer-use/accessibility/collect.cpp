/*
 * Walks a window's accessibility tree depth first, sorting each large enough element into the
 * interactive list or the text lines, then prunes redundant list cells and formats numbered
 * description lines. collect runs Walk::visit from the root and then checks that the application
 * answered throughout, so a walk cut short by a stall does not pass for the whole window. Only
 * after that check are unnamed cells dropped. Walk holds the running result and the visit count
 * shared across the recursion, and the limits stop it early. describe numbers each kept element by
 * its index in the final list.
 */
#include "accessibility/collect.h"

#include <algorithm>
#include <cmath>

#include "accessibility/attributes.h"
#include "platform/ax_constants.h"

#include "text/unicode.h"

namespace dorv {

namespace AXAction = platform::AXAction;
namespace AXAttribute = platform::AXAttribute;
namespace AXRole = platform::AXRole;

// Roles listed here are actionable without reading their actions; any other role except group and
// web area is actionable only when it offers AXPress.
const std::set<std::string> interactiveRoles = {
    AXRole::button,
    AXRole::checkBox,
    AXRole::radioButton,
    AXRole::textField,
    AXRole::textArea,
    AXRole::comboBox,
    AXRole::popUpButton,
    AXRole::menuButton,
    AXRole::link,
    AXRole::menuItem,
    AXRole::slider,
    AXRole::incrementor,
    AXRole::disclosureTriangle,
    AXRole::tab,
    AXRole::searchField,
    AXRole::segmentedControl,
    AXRole::cell,
    AXRole::row,
};

namespace {

using platform::AXUIElement;

namespace Limit {
// Depth is 0 at the root; an element at depth 60 is still read, one at 61 is not.
constexpr int depth = 60;
// Every call counts, including those that return at once, so the 4001st call is the first refused.
constexpr int visits = 4000;
constexpr size_t elements = 300;
constexpr size_t texts = 80;
constexpr size_t valueLength = 80;
constexpr size_t textLength = 120;
}  // namespace Limit

struct Walk {
  Collection result;
  int visits = 0;

  void visit(const AXUIElement& e, int depth) {
    ++visits;
    // Returning here also skips the children, so a subtree past any limit is never read.
    if (depth > Limit::depth || visits > Limit::visits || result.interactive.size() >= Limit::elements) return;
    const std::string role = ax::text(e, AXAttribute::role).value_or("");
    // frame is nullopt when position or size is missing or none; a width of -20 still passes the
    // test below through abs.
    auto f = ax::frame(e);
    // A NaN extent fails the comparisons, so it counts as too small.
    if (f && std::abs(f->size.width) > 1 && std::abs(f->size.height) > 1) {
      if (isActionable(e, role)) {
        auto whole = ax::stringValue(e);
        std::optional<std::string> value;
        // whole keeps the full value so a text area's lines are read uncut; only the stored value
        // is cut to 80.
        if (whole) value = text::prefix(*whole, Limit::valueLength);
        result.interactive.push_back(Element{e, role, ax::label(e), value, *f});
        // A terminal's screen or a document's body is read as well as operated.
        if (role == AXRole::textArea && whole) addLines(*whole);
      } else if (role == AXRole::staticText && result.texts.size() < Limit::texts) {
        // The texts limit is checked before reading, and addLines checks it again per line because
        // one text can hold many lines.
        addText(e);
      }
    }
    // Children are walked even when this element was skipped as too small or not actionable; only
    // the limits at the top stop descent.
    for (const AXUIElement& child : ax::children(e)) visit(child, depth + 1);
  }

  static bool isActionable(const AXUIElement& e, const std::string& role) {
    if (interactiveRoles.count(role)) return true;
    // Groups and web areas are excluded even when they offer AXPress; their children are still
    // visited.
    if (role == AXRole::group || role == AXRole::webArea) return false;
    auto names = ax::actions(e);
    return std::find(names.begin(), names.end(), AXAction::press) != names.end();
  }

  void addText(const AXUIElement& e) {
    auto s = ax::stringValue(e);
    // The title is read only when AXValue is missing or not a string; a blank string value still
    // wins and adds no lines.
    if (!s) s = ax::text(e, AXAttribute::title);
    if (s) addLines(*s);
  }

  // One text per line that is not blank, so that a page or a screen of lines reads in order
  // within the text limits.
  void addLines(const std::string& s) {
    size_t start = 0;
    // For "a\nb": the first pass takes "a" and sets start to 2, the second finds no newline, takes
    // "b" and sets start to 4, which ends the loop; a trailing newline gives one more pass that
    // adds nothing.
    while (start <= s.size() && result.texts.size() < Limit::texts) {
      size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      std::string line = text::trimmed(s.substr(start, end - start));
      if (!line.empty()) result.texts.push_back(text::prefix(line, Limit::textLength));
      start = end + 1;
    }
  }
};

std::string withoutAX(const std::string& role) {
  std::string out;
  for (size_t i = 0; i < role.size(); ++i) {
    // Each "AX" pair is skipped wherever it occurs, since the extra ++i and the loop's own step
    // pass both letters; "AXAXButtonAX" becomes "Button".
    if (role.compare(i, 2, "AX") == 0)
      ++i;
    else
      out += role[i];
  }
  return out;
}

// The integer part of a coordinate, or "?" when it is not finite or does not fit 64 bits.
std::string coordinate(double v) {
  v = std::trunc(v);
  // The negated test also rejects NaN; the upper bound is exclusive because 2^63 does not fit
  // int64_t while -2^63 does.
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return "?";
  return std::to_string(static_cast<int64_t>(v));
}

// A value of "" counts as no name, just like a missing value.
bool unnamed(const Element& e) { return e.label.empty() && (!e.value || e.value->empty()); }

bool spansCentreOf(const platform::Rect& outer, const platform::Rect& inner, bool acrossToo) {
  // The test always uses inner's centre; without acrossToo only outer's vertical band matters.
  const double x = inner.origin.x + inner.size.width / 2, y = inner.origin.y + inner.size.height / 2;
  return y >= outer.origin.y && y < outer.origin.y + outer.size.height &&
         (!acrossToo || (x >= outer.origin.x && x < outer.origin.x + outer.size.width));
}

// A list view's icon and padding columns are cells without a name: a person names and picks the
// row by the row itself or by its named cell, which are listed, so these carry nothing.
void dropUnnamedCellsOfListedRows(std::vector<Element>& elements) {
  auto rowListed = [&](const Element& cell) {
    return std::any_of(elements.begin(), elements.end(), [&](const Element& other) {
      // A row claims a cell whose centre lies inside it both ways; another cell claims it only
      // when it is named and each centre lies in the other's vertical band, so the two share a
      // line.
      if (other.role == AXRole::row) return spansCentreOf(other.frame, cell.frame, true);
      return other.role == AXRole::cell && !unnamed(other) && spansCentreOf(other.frame, cell.frame, false) &&
             spansCentreOf(cell.frame, other.frame, false);
    });
  };
  // All decisions are made before anything is removed, so dropping one cell cannot change whether
  // another is dropped.
  std::vector<bool> drop(elements.size());
  for (size_t i = 0; i < elements.size(); ++i)
    drop[i] = elements[i].role == AXRole::cell && unnamed(elements[i]) && rowListed(elements[i]);
  std::vector<Element> kept;
  for (size_t i = 0; i < elements.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(elements[i]));
  elements = std::move(kept);
}

}  // namespace

Collection collect(const platform::AXUIElement& root, const platform::RunningApplication& app) {
  Walk walk;
  walk.visit(root, 0);
  ax::failUnlessAnswering(root, app);
  // Pruning comes last, so the indices describe prints are those of the pruned list.
  dropUnnamedCellsOfListedRows(walk.result.interactive);
  return std::move(walk.result);
}

std::vector<std::string> describe(const std::vector<Element>& elements, platform::Point origin) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < elements.size(); ++i) {
    const Element& e = elements[i];
    std::string line = "[" + std::to_string(i) + "] " + withoutAX(e.role) + " \"" + e.label + "\"";
    // The value is left out when empty or equal to the label, so a field labelled by its own value
    // does not show it twice.
    if (e.value && !e.value->empty() && *e.value != e.label) line += " value=\"" + *e.value + "\"";
    // The centre minus the origin: a frame at (100,50) of size 40 by 10 with origin (0,10) gives
    // @120,45.
    line += " @" + coordinate(e.frame.origin.x + e.frame.size.width / 2 - origin.x) + "," +
            coordinate(e.frame.origin.y + e.frame.size.height / 2 - origin.y);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace dorv
