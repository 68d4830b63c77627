/*
 * Answers accessibility attribute queries for AT-SPI elements by looking up a reader function by
 * attribute name in one of several static tables. copyAttribute chooses the table: an application
 * off the accessibility bus (null accessible) has its own small table, and any other element tries
 * the general element readers, then the window readers for top objects, then the application
 * readers for the application role. Most readers first take what a reading already holds
 * (readObject) and only then ask the application over the bus. For windows they prefer the display
 * server's paired toplevel. A slider's frame is narrowed to its grip using a window image that is
 * kept for two seconds in one shared slot.
 */
#include "platform/linux/accessibility/attribute_reads.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>

#include "platform/ax_constants.h"
#include "platform/linux/accessibility/application_windows.h"
#include "platform/linux/accessibility/slider_grip.h"
#include "platform/linux/accessibility/switch.h"
#include "platform/linux/atspi/gtk4.h"
#include "platform/linux/atspi/registry.h"
#include "platform/linux/atspi/roles.h"
#include "platform/linux/atspi/toolkits.h"
#include "platform/linux/atspi/tree.h"
#include "platform/linux/atspi/tree_reading.h"
#include "platform/linux/display/display_server.h"
#include "platform/window_server.h"

namespace platform::linux_desktop {
namespace {

using E = AtspiElement;

// Null when the element offers no text interface; callers read that as the attribute being
// unsupported.
GObjectPtr<AtspiText> textOf(const E& e) {
  return interfaceOf(e, ATSPI_DBUS_INTERFACE_TEXT, ATSPI_TYPE_TEXT, atspi_accessible_get_text_iface);
}

// Runs one AT-SPI string getter under ask: a failed ask gives cannotComplete, and a string the
// getter leaves null reads as empty, with success.
AXError readString(const E& e, gchar* (*read)(AtspiAccessible*, GError**), Value* out) {
  gchar* text = nullptr;
  if (!ask(e.accessible(), [&](GError** err) { text = read(e.accessible(), err); })) return AXErrorCode::cannotComplete;
  *out = takeString(text).value_or("");
  return AXErrorCode::success;
}

// A name kept in a reading is used as is, so an already-read tree is not asked again over the bus.
AXError readName(const E& e, Value* out) {
  if (const ReadObject* read = readObject(e.accessible())) {
    *out = read->name;
    return AXErrorCode::success;
  }
  return readString(e, atspi_accessible_get_name, out);
}

// The names of the labels among the children and grandchildren.
std::vector<std::string> gtk4LabelNames(const E& e) {
  // Looks two levels deep only, each child before its own children; a label whose name cannot be
  // read is skipped.
  std::vector<std::string> names;
  auto add = [&](const E& c) {
    Value name;
    if (roleOf(c) == ATSPI_ROLE_LABEL && readName(c, &name) == AXErrorCode::success)
      names.push_back(*name.get<std::string>());
  };
  for (auto& child : children(e)) {
    add(*atspiElement(child));
    for (auto& grandchild : children(*atspiElement(child))) add(*atspiElement(grandchild));
  }
  return names;
}

// Without the object replacement characters that stand for embedded children (a page's links,
// fields): those are elements of their own.
std::optional<std::string> withoutEmbeddedObjects(std::optional<std::string> text) {
  // After an erase the search resumes at the same index, because the following bytes have moved
  // into it: "a\xEF\xBF\xBC\xEF\xBF\xBCb" becomes "ab".
  static const std::string replacement = "\xEF\xBF\xBC";  // U+FFFC
  if (!text) return text;
  for (size_t at = text->find(replacement); at != std::string::npos; at = text->find(replacement, at))
    text->erase(at, replacement.size());
  return text;
}

// Text kept in a reading wins; otherwise the whole text is fetched through the text interface,
// from offset 0 to wholeTextEnd. Without the interface there is none.
std::optional<std::string> textContents(const E& e) {
  if (const ReadObject* read = readObject(e.accessible()); read && read->text)
    return withoutEmbeddedObjects(read->text);
  const GObjectPtr<AtspiText> text = textOf(e);
  if (!text) return std::nullopt;
  gchar* contents = nullptr;
  const gint end = wholeTextEnd(e.accessible());
  ask(e.accessible(), [&](GError** err) { contents = atspi_text_get_text(text.get(), 0, end, err); });
  return withoutEmbeddedObjects(takeString(contents));
}

// Checks direct children only and stops at the first one whose role is listed.
bool holdsChildOf(const E& e, std::initializer_list<AtspiRole> roles) {
  for (auto& child : children(e))
    if (std::find(roles.begin(), roles.end(), roleOf(*atspiElement(child))) != roles.end()) return true;
  return false;
}

// The first child with a text or entry role, else empty.
AXUIElement entryOf(const E& e) {
  for (auto& child : children(e)) {
    AtspiRole r = roleOf(*atspiElement(child));
    if (r == ATSPI_ROLE_TEXT || r == ATSPI_ROLE_ENTRY) return child;
  }
  return {};
}

// Order matters: a top object is a window whatever its AT-SPI role, and a GTK 4 push button
// holding inner-button children reads as a group. States and children are asked for only when
// axRole needs them for this role, which spares round trips.
std::string roleName(const E& e) {
  AtspiRole r = roleOf(e);
  if (isWindow(e)) return AXRole::window;
  if (r == ATSPI_ROLE_PUSH_BUTTON && drawnByGtk4(e.accessible()) && holdsChildOf(e, gtk4InnerButtonRoles))
    return AXRole::group;
  RoleDetails details;
  if (roleNeedsStates(r)) {
    auto bits = states(e);
    details.multiLine = bits && hasState(*bits, ATSPI_STATE_MULTI_LINE);
  }
  if (roleNeedsChildren(r)) {
    details.holdsEntry = holdsChildOf(e, {ATSPI_ROLE_TEXT, ATSPI_ROLE_ENTRY});
    details.holdsText = holdsChildOf(e, {ATSPI_ROLE_LABEL, ATSPI_ROLE_STATIC});
  }
  return axRole(r, details);
}

std::optional<Rect> frameOf(const E& e, bool reuseLast) {
  auto x = e.extents(reuseLast);
  // Offscreen objects report INT_MIN positions and get no frame.
  if (!x || x->x == INT_MIN || x->y == INT_MIN) return std::nullopt;
  // What is not showing (a closed menu's items, a hidden page) is drawn nowhere, wherever the
  // toolkit places it.
  if (!reuseLast)
    if (auto bits = states(e); bits && !hasState(*bits, shownState(e.accessible()))) return std::nullopt;
  return Rect{{double(x->x), double(x->y)}, {double(x->width), double(x->height)}};
}

// Starts at the parent, so the element itself is never returned. Gives none on reaching the
// application, an empty parent, or 256 levels.
AXUIElement windowAncestor(const E& e) {
  AXUIElement current = parent(e);
  for (int depth = 0; current && depth < 256; ++depth) {
    const E& c = *atspiElement(current);
    AtspiRole r = roleOf(c);
    if (isWindow(c)) return current;
    if (r == ATSPI_ROLE_APPLICATION) return {};
    current = parent(c);
  }
  return {};
}

// A failed state read or a defunct object yields invalidElement when defunct(e) confirms the
// element is gone, otherwise cannotComplete.
AXError stateValue(const E& e, AtspiStateType state, Value* out) {
  auto bits = states(e);
  if (!bits || hasState(*bits, ATSPI_STATE_DEFUNCT))
    return defunct(e) ? AXErrorCode::invalidElement : AXErrorCode::cannotComplete;
  *out = hasState(*bits, state);
  return AXErrorCode::success;
}

// An empty element is reported as noValue, not as an error.
AXError elementValue(const AXUIElement& element, Value* out) {
  if (!element) return AXErrorCode::noValue;
  *out = element;
  return AXErrorCode::success;
}

// Asks each window's collection for at most one object in the FOCUSED state, searching the whole
// subtree (count 1, traverse TRUE). The main window is searched first; it may appear again among
// the matched windows.
AXUIElement focusedDescendant(const E& app) {
  const GObjectPtr<AtspiStateSet> focused(atspi_state_set_new(nullptr));
  atspi_state_set_add(focused.get(), ATSPI_STATE_FOCUSED);
  const GObjectPtr<AtspiMatchRule> rule(
      atspi_match_rule_new(focused.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
                           ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
  std::vector<AXUIElement> windows;
  if (auto main = mainWindow(app)) windows.push_back(main);
  for (auto& w : matchedWindows(app)) windows.push_back(w.element);
  AXUIElement found;
  for (auto& window : windows) {
    if (!atspiElement(window)) continue;
    const E& w = *atspiElement(window);
    const GObjectPtr<AtspiCollection> collection(atspi_accessible_get_collection_iface(w.accessible()));
    if (!collection) continue;
    GArrayPtr matches;
    ask(w.accessible(), [&](GError** err) {
      matches.reset(atspi_collection_get_matches(collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1,
                                                 TRUE, err));
    });
    // Each match is held by a GObjectPtr; only the first is released into wrap and kept, and the
    // rest go with their holders.
    for (guint i = 0; matches && i < matches->len; ++i) {
      GObjectPtr<AtspiAccessible> match(g_array_index(matches.get(), AtspiAccessible*, i));
      if (!found) found = wrap(match.release(), app.pid());
    }
    if (found) break;
  }
  return found;
}

// The paired toplevel's placement is what the window's image is captured from; only without one do
// the element's own shown extents serve.
std::optional<Rect> windowFrame(const E& window) {
  if (auto id = pairedToplevel(window))
    if (auto toplevel = displayServer().toplevel(*id); toplevel && toplevel->placement)
      return toplevel->placement->frame;
  return frameOf(window, false);
}

// Compares element identity by pointer against mainWindow's answer.
bool isMainWindow(const E& window) {
  auto app = applicationOf(window);
  return app && atspiElement(mainWindow(*atspiElement(app))) == &window;
}

// Tried in order: toggles, table cells, the value interface, combo boxes, then text roles.
// Anything else is unsupported.
AXError copyValue(const E& e, Value* out) {
  AtspiRole r = roleOf(e);
  if (isToggleRole(r)) {
    auto bits = states(e);
    if (!bits) return AXErrorCode::cannotComplete;
    *out = int64_t{hasState(*bits, ATSPI_STATE_CHECKED) || hasState(*bits, ATSPI_STATE_PRESSED)};
    return AXErrorCode::success;
  }
  // A spreadsheet's cell offers its number as a value too; what a person reads is its text.
  if (r == ATSPI_ROLE_TABLE_CELL)
    if (auto contents = textContents(e)) {
      *out = *contents;
      return AXErrorCode::success;
    }
  if (auto value = interfaceOf(e, ATSPI_DBUS_INTERFACE_VALUE, ATSPI_TYPE_VALUE, atspi_accessible_get_value_iface);
      value) {
    if (const ReadObject* read = readObject(e.accessible()); read && read->currentValue) {
      *out = *read->currentValue;
      return AXErrorCode::success;
    }
    double current = 0;
    if (!ask(e.accessible(), [&](GError** err) { current = atspi_value_get_current_value(value.get(), err); }))
      return AXErrorCode::cannotComplete;
    *out = current;
    return AXErrorCode::success;
  }
  if (r == ATSPI_ROLE_COMBO_BOX) {
    // A combo box with an entry child reports the entry's value; otherwise it reports its own
    // name.
    if (auto entry = entryOf(e)) return copyValue(*atspiElement(entry), out);
    return readString(e, atspi_accessible_get_name, out);
  }
  if (!isTextRole(r)) return AXErrorCode::attributeUnsupported;
  auto contents = textContents(e);
  if (!contents) return AXErrorCode::attributeUnsupported;
  *out = *contents;
  return AXErrorCode::success;
}

// Only the first selection (index 0) is read. No selection gives an empty string with success;
// only a failed count gives cannotComplete.
AXError copySelectedText(const E& e, Value* out) {
  const GObjectPtr<AtspiText> text = textOf(e);
  if (!text) return AXErrorCode::attributeUnsupported;
  GFreePtr<AtspiRange> range;
  gint count = 0;
  if (!ask(e.accessible(), [&](GError** err) { count = atspi_text_get_n_selections(text.get(), err); }))
    return AXErrorCode::cannotComplete;
  std::string selected;
  if (count > 0 &&
      ask(e.accessible(), [&](GError** err) { range.reset(atspi_text_get_selection(text.get(), 0, err)); }) && range) {
    gchar* part = nullptr;
    ask(e.accessible(),
        [&](GError** err) { part = atspi_text_get_text(text.get(), range->start_offset, range->end_offset, err); });
    selected = takeString(part).value_or("");
  }
  *out = selected;
  return AXErrorCode::success;
}

// The first of the toolkit's object attributes that is there and not empty.
AXError copyObjectAttribute(const E& e, std::initializer_list<const char*> names, Value* out) {
  const auto& attributes = e.objectAttributes();
  for (const char* n : names)
    if (auto it = attributes.find(n); it != attributes.end() && !it->second.empty()) {
      *out = it->second;
      return AXErrorCode::success;
    }
  return AXErrorCode::noValue;
}

// How far from its minimum the value is, as a share of the range; none without a range.
std::optional<double> valueFraction(const E& e) {
  // Example: minimum 0, maximum 200, current 50 gives (50 − 0) / (200 − 0) = 0.25.
  double low = 0, high = 0, current = 0;
  if (const ReadObject* read = readObject(e.accessible());
      read && read->minimumValue && read->maximumValue && read->currentValue) {
    low = *read->minimumValue, high = *read->maximumValue, current = *read->currentValue;
  } else {
    auto value = interfaceOf(e, ATSPI_DBUS_INTERFACE_VALUE, ATSPI_TYPE_VALUE, atspi_accessible_get_value_iface);
    if (!value || !ask(e.accessible(), [&](GError** err) {
          low = atspi_value_get_minimum_value(value.get(), err);
          // Each later getter is skipped once an earlier one has set an error, so err keeps the
          // first failure and ask reports it.
          if (!*err) high = atspi_value_get_maximum_value(value.get(), err);
          if (!*err) current = atspi_value_get_current_value(value.get(), err);
        }))
      return std::nullopt;
  }
  // Also rejects an empty or inverted range and NaN bounds, so the division below never divides by
  // zero.
  if (!(high > low)) return std::nullopt;
  return (current - low) / (high - low);
}

// A window's frame and image, kept a moment: the sliders of a window, and the position and size
// of one slider, are read one after the other.
struct WindowImage {
  int32_t pid = 0;
  uint32_t id = 0;
  std::chrono::steady_clock::time_point taken;
  Rect frame;
  std::optional<Pixels> pixels;
};
// A single slot shared by every slider; taking another window's image replaces it.
std::optional<WindowImage>& keptImage() {
  static std::optional<WindowImage> kept;
  return kept;
}
bool fresh(const WindowImage& image) {
  // An image is reused for two seconds after it was taken.
  return std::chrono::steady_clock::now() - image.taken < std::chrono::seconds(2);
}

// The image of the slider's window: the one kept when the slider's middle lies in it (finding a
// slider's window asks the application for every ancestor, a millisecond or more a slider), else
// its own.
const WindowImage* windowImageOf(const E& e, const Rect& extents) {
  auto& kept = keptImage();
  // Example: extents at (100,40) sized 200×20 have their middle at (200,50).
  const Point middle{extents.origin.x + extents.size.width / 2, extents.origin.y + extents.size.height / 2};
  // The fast path skips the ancestor walk when the same process's kept frame contains the slider's
  // middle.
  if (kept && fresh(*kept) && kept->pid == e.pid() && contains(kept->frame, middle)) return &*kept;
  auto window = windowAncestor(e);
  auto id = window ? pairedToplevel(*atspiElement(window)) : std::nullopt;
  if (!id) return nullptr;
  // A second chance after pairing: the kept image is reused if it is of the same toplevel.
  if (kept && fresh(*kept) && kept->id == *id) return &*kept;
  auto toplevel = displayServer().toplevel(*id);
  if (!toplevel || !toplevel->placement) return nullptr;
  // The image is taken at scale 1.0 and kept even when it has no pixels; sliderFrame then falls
  // back to the extents.
  kept = WindowImage{e.pid(), *id, std::chrono::steady_clock::now(), toplevel->placement->frame,
                     displayServer().windowPixels(*id, 1.0)};
  return &*kept;
}

// A slider is where a press takes hold of it, as its window's pixels show the trough; its extents
// where they do not.
Rect sliderFrame(const E& e, const Rect& extents) {
  const WindowImage* shown = windowImageOf(e, extents);
  if (!shown || !shown->pixels || shown->pixels->width <= 0 || shown->frame.size.width <= 0) return extents;
  const Rect& frame = shown->frame;
  const Pixels& image = *shown->pixels;
  // Screen units per image pixel. Example: a frame 800 wide captured 1600 pixels wide gives 0.5,
  // so a slider 100 units into the frame starts at pixel 200.
  const double perPixel = frame.size.width / image.width;
  const Rect inImage{{(extents.origin.x - frame.origin.x) / perPixel, (extents.origin.y - frame.origin.y) / perPixel},
                     {extents.size.width / perPixel, extents.size.height / perPixel}};
  auto bits = states(e);
  const bool vertical = bits && hasState(*bits, ATSPI_STATE_VERTICAL);
  // Toolkits put a vertical slider's minimum at the top or at the bottom: its trough's middle
  // is on it either way, and a press there moves the knob in those that warp it to the pointer.
  auto grip = sliderGrip(image, inImage, vertical, vertical ? std::nullopt : valueFraction(e));
  if (!grip) return extents;
  // Maps the grip from image pixels back to screen coordinates with the same factor.
  return Rect{{frame.origin.x + grip->origin.x * perPixel, frame.origin.y + grip->origin.y * perPixel},
              {grip->size.width * perPixel, grip->size.height * perPixel}};
}

enum class FramePart { position, size, both };

AXError copyFrame(const E& e, FramePart part, Value* out) {
  // A window is the frame its image is captured from, whatever part of it the toolkit reports. A
  // size read right after the position reuses its answer.
  auto frame = isWindow(e) ? windowFrame(e) : frameOf(e, part == FramePart::size);
  // The slider refinement applies to both parts, so position and size describe the same grip.
  if (frame && roleOf(e) == ATSPI_ROLE_SLIDER) frame = sliderFrame(e, *frame);
  if (!frame) return AXErrorCode::noValue;
  switch (part) {
    case FramePart::position: *out = frame->origin; break;
    case FramePart::size: *out = frame->size; break;
    case FramePart::both:
      *out = Dictionary{{BoundsKey::x, frame->origin.x},
                        {BoundsKey::y, frame->origin.y},
                        {BoundsKey::width, frame->size.width},
                        {BoundsKey::height, frame->size.height}};
      break;
  }
  return AXErrorCode::success;
}

// The main window comes first, then the other matched windows, with the main one not repeated.
AXError copyWindows(const E& app, Value* out) {
  Array list;
  AXUIElement main = mainWindow(app);
  if (main) list.emplace_back(main);
  for (auto& w : matchedWindows(app))
    if (!(w.element == main)) list.emplace_back(w.element);
  *out = list;
  return AXErrorCode::success;
}

AXError copyMainWindow(const E& app, Value* out) { return elementValue(mainWindow(app), out); }
AXError copyFocusedWindow(const E& app, Value* out) { return elementValue(focusedWindow(app), out); }

// True only when the active toplevel belongs to this process; with no active window it is false,
// still with success.
AXError copyFrontmost(const E& app, Value* out) {
  auto active = displayServer().activeWindow();
  auto toplevel = active ? displayServer().toplevel(*active) : std::nullopt;
  *out = toplevel && toplevel->pid == app.pid();
  return AXErrorCode::success;
}

using Reader = AXError (*)(const E& e, Value* out);
using Readers = std::map<std::string, Reader>;

// Built once, on first use, as a function-local static.
const Readers& elementReaders() {
  static const Readers readers = {
      {AXAttribute::role,
       [](const E& e, Value* out) {
         *out = roleName(e);
         return AXErrorCode::success;
       }},
      {AXAttribute::subrole,
       [](const E& e, Value* out) {
         auto sub = axSubrole(roleOf(e));
         if (!sub) return AXErrorCode::noValue;
         *out = *sub;
         return AXErrorCode::success;
       }},
      {AXAttribute::roleDescription,
       [](const E& e, Value* out) { return readString(e, atspi_accessible_get_localized_role_name, out); }},
      {AXAttribute::title,
       [](const E& e, Value* out) {
         Value name;
         if (auto error = readName(e, &name)) return error;
         // The label names are passed as a function, so gathering them is left to gtk4Name.
         if (drawnByGtk4(e.accessible())) name = gtk4Name(*name.get<std::string>(), [&] { return gtk4LabelNames(e); });
         *out = name;
         return AXErrorCode::success;
       }},
      {AXAttribute::description,
       [](const E& e, Value* out) {
         if (const ReadObject* read = readObject(e.accessible())) {
           *out = read->description;
           return AXErrorCode::success;
         }
         return readString(e, atspi_accessible_get_description, out);
       }},
      {AXAttribute::identifier,
       [](const E& e, Value* out) {
         Value id;
         if (const ReadObject* read = readObject(e.accessible()); read && read->accessibleId)
           id = *read->accessibleId;
         else if (auto error = readString(e, atspi_accessible_get_accessible_id, &id))
           return error;
         // An empty identifier, whether from a reading or from the bus, is noValue.
         if (id.get<std::string>()->empty()) return AXErrorCode::noValue;
         *out = id;
         return AXErrorCode::success;
       }},
      {AXAttribute::placeholderValue,
       [](const E& e, Value* out) { return copyObjectAttribute(e, {"placeholder-text"}, out); }},
      {AXAttribute::help,
       [](const E& e, Value* out) {
         return copyObjectAttribute(e, {"tooltip", "help-text"}, out);
       }},
      {AXAttribute::value, copyValue},
      {AXAttribute::children,
       [](const E& e, Value* out) {
         Array list;
         const bool gtk4 = drawnByGtk4(e.accessible());
         const AtspiRole role = roleOf(e);
         const auto all = children(e);
         // For GTK 4, only the children that gtk4KeepsChild accepts for this role are listed.
         for (auto& child : all)
           if (!gtk4 || gtk4KeepsChild(role, roleOf(*atspiElement(child)))) list.emplace_back(child);
         // Told from a reading, where both frames are at hand; a walk lists a pane's container
         // before it reads anything in the pane.
         if (all.size() == 1 && readObject(e.accessible()) != nullptr) notePane(e, *atspiElement(all.front()));
         *out = list;
         return AXErrorCode::success;
       }},
      {AXAttribute::parent, [](const E& e, Value* out) { return elementValue(parent(e), out); }},
      {AXAttribute::window, [](const E& e, Value* out) { return elementValue(windowAncestor(e), out); }},
      {AXAttribute::topLevelUIElement, [](const E& e, Value* out) { return elementValue(windowAncestor(e), out); }},
      {AXAttribute::position, [](const E& e, Value* out) { return copyFrame(e, FramePart::position, out); }},
      {AXAttribute::size, [](const E& e, Value* out) { return copyFrame(e, FramePart::size, out); }},
      {AXAttribute::frame, [](const E& e, Value* out) { return copyFrame(e, FramePart::both, out); }},
      {AXAttribute::enabled, [](const E& e, Value* out) { return stateValue(e, ATSPI_STATE_ENABLED, out); }},
      {AXAttribute::focused, [](const E& e, Value* out) { return stateValue(e, ATSPI_STATE_FOCUSED, out); }},
      {AXAttribute::selected, [](const E& e, Value* out) { return stateValue(e, ATSPI_STATE_SELECTED, out); }},
      {AXAttribute::selectedText, copySelectedText},
  };
  return readers;
}

// Consulted only for top objects, and only for attributes missing from the element readers.
const Readers& windowReaders() {
  static const Readers readers = {
      {AXAttribute::minimized, [](const E& e, Value* out) { return stateValue(e, ATSPI_STATE_ICONIFIED, out); }},
      {AXAttribute::main,
       [](const E& e, Value* out) {
         *out = isMainWindow(e);
         return AXErrorCode::success;
       }},
  };
  return readers;
}

// Consulted only for the application role, after the element and window tables.
const Readers& applicationReaders() {
  static const Readers readers = {
      {AXAttribute::windows, copyWindows},
      {AXAttribute::mainWindow, copyMainWindow},
      {AXAttribute::focusedWindow, copyFocusedWindow},
      {AXAttribute::focusedUIElement, [](const E& e, Value* out) { return elementValue(focusedDescendant(e), out); }},
      {AXAttribute::frontmost, copyFrontmost},
  };
  return readers;
}

// An application that is not on the accessibility bus.
const Readers& offBusApplicationReaders() {
  static const Readers readers = {
      {AXAttribute::role,
       [](const E&, Value* out) {
         *out = AXRole::application;
         return AXErrorCode::success;
       }},
      {AXAttribute::windows, copyWindows},
      {AXAttribute::mainWindow, copyMainWindow},
      {AXAttribute::focusedWindow, copyFocusedWindow},
      {AXAttribute::frontmost, copyFrontmost},
      {AXAttribute::manualAccessibility,
       [](const E& e, Value* out) {
         // Browsers stay off the bus until the session's switch is on.
         auto on = accessibilitySwitchOn(e.pid());
         // When the switch's state cannot be found out, the read fails with cannotComplete.
         if (!on) return AXErrorCode::cannotComplete;
         *out = *on;
         return AXErrorCode::success;
       }},
  };
  return readers;
}

Reader readerOf(const Readers& readers, const std::string& attribute) {
  auto it = readers.find(attribute);
  // Null when the table has no reader for the attribute.
  return it == readers.end() ? nullptr : it->second;
}

}  // namespace

// An unreadable role becomes ATSPI_ROLE_INVALID, which matches none of the role checks in this
// file.
AtspiRole roleOf(const E& e) { return e.role().value_or(ATSPI_ROLE_INVALID); }
bool isWindow(const E& e) { return isTopObject(e.accessible(), roleOf(e)); }

// Pairs the whole application's windows on each call and finds this one by pointer identity; none
// when it has no application or no toplevel.
std::optional<uint32_t> pairedToplevel(const E& window) {
  auto app = applicationOf(window);
  if (!app) return std::nullopt;
  for (auto& w : matchedWindows(*atspiElement(app)))
    if (atspiElement(w.element) == &window && w.toplevel) return w.toplevel->id;
  return std::nullopt;
}

AXError copyAttribute(const E& e, const std::string& attribute, Value* out) {
  // A null accessible marks an application off the bus; unknown attributes there give
  // cannotComplete, not attributeUnsupported.
  if (e.accessible() == nullptr) {
    Reader read = readerOf(offBusApplicationReaders(), attribute);
    return read ? read(e, out) : AXErrorCode::cannotComplete;
  }
  const AtspiRole role = roleOf(e);
  Reader read = readerOf(elementReaders(), attribute);
  // The element table wins: a name it also holds is never looked up in the window or application
  // tables.
  if (!read && isWindow(e)) read = readerOf(windowReaders(), attribute);
  if (!read && role == ATSPI_ROLE_APPLICATION) read = readerOf(applicationReaders(), attribute);
  return read ? read(e, out) : AXErrorCode::attributeUnsupported;
}

}  // namespace platform::linux_desktop
