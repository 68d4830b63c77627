/*
 * Sets an element's attributes over AT-SPI. A static table maps each writable attribute to two
 * functions: one says whether this element lets it be set, the other writes it. setAttribute
 * always runs the check before the writer, so a writer may rely on what its check found, such as
 * the parent's selection interface. Writers turn the application's answer into success or
 * cannotComplete through result.
 */
#include "platform/linux/accessibility/attribute_writes.h"

#include <map>
#include <optional>

#include "platform/ax_constants.h"
#include "platform/linux/accessibility/application_windows.h"
#include "platform/linux/accessibility/attribute_reads.h"
#include "platform/linux/accessibility/switch.h"
#include "platform/linux/atspi/roles.h"
#include "platform/linux/atspi/tree.h"
#include "platform/linux/common/owners.h"
#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {
namespace {

using E = AtspiElement;

// States that cannot be read count as none, so every hasState test on them fails.
uint64_t statesOf(const E& e) { return states(e).value_or(0); }

// Both the editable-text interface and the EDITABLE state are required; the interface alone does
// not make the element settable.
bool editable(const E& e) {
  const GObjectPtr<AtspiEditableText> t(atspi_accessible_get_editable_text_iface(e.accessible()));
  return t && hasState(statesOf(e), ATSPI_STATE_EDITABLE);
}

AXError result(bool ok) { return ok ? AXErrorCode::success : AXErrorCode::cannotComplete; }

// Replaces the first selection with the text when it is not empty, else inserts at the caret, else
// appends at the end. Example: "abcdef" with 1..3 selected and "X" deletes "bc" and inserts at 1,
// giving "aXdef".
AXError insertText(const E& e, const std::string& text) {
  const GObjectPtr<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(e.accessible()));
  const GObjectPtr<AtspiText> plain(atspi_accessible_get_text_iface(e.accessible()));
  if (!editable || !plain) return AXErrorCode::attributeUnsupported;
  AtspiAccessible* a = e.accessible();
  // -1 marks a position not yet found; each fallback below runs only while it stays negative.
  gint selections = 0, position = -1;
  if (!ask(a, [&](GError** err) { selections = atspi_text_get_n_selections(plain.get(), err); }))
    return AXErrorCode::cannotComplete;
  GFreePtr<AtspiRange> range;
  // A selection that cannot be read is not an error: the range stays empty and the caret is used.
  if (selections > 0) ask(a, [&](GError** err) { range.reset(atspi_text_get_selection(plain.get(), 0, err)); });
  // An empty range is only a caret, so nothing is deleted and position stays -1.
  if (range && range->end_offset > range->start_offset) {
    position = range->start_offset;
    gint end = range->end_offset;
    if (!ask(a, [&](GError** err) { atspi_editable_text_delete_text(editable.get(), position, end, err); }))
      return AXErrorCode::cannotComplete;
  }
  if (position < 0) ask(a, [&](GError** err) { position = atspi_text_get_caret_offset(plain.get(), err); });
  if (position < 0) ask(a, [&](GError** err) { position = atspi_text_get_character_count(plain.get(), err); });
  if (position < 0) return AXErrorCode::cannotComplete;
  gboolean done = FALSE;
  ask(a, [&](GError** err) {
    done = atspi_editable_text_insert_text(editable.get(), position, text.c_str(), static_cast<gint>(text.size()), err);
  });
  return result(done);
}

// A flag that can only be set to true: why another value is refused, none for true.
std::optional<AXError> refusedUnlessTrue(const Value& value) {
  const bool* flag = value.get<bool>();
  if (!flag) return AXErrorCode::illegalArgument;
  if (!*flag) return AXErrorCode::cannotComplete;
  return std::nullopt;
}

struct Writer {
  bool (*settable)(const E& e);
  AXError (*set)(const E& e, const Value& value);
};

// Built once, on the first call; its keys are the only attributes any element can have set.
const std::map<std::string, Writer>& writers() {
  static const std::map<std::string, Writer> table = {
      {AXAttribute::value,
       {[](const E& e) {
          // Toggle roles are refused before the value interface is looked at, even when they offer
          // one.
          if (isToggleRole(roleOf(e))) return false;
          if (const GObjectPtr<AtspiValue> v(atspi_accessible_get_value_iface(e.accessible())); v) return true;
          return editable(e);
        },
        [](const E& e, const Value& value) {
          AtspiAccessible* a = e.accessible();
          // The value interface wins over editable text: such an element takes a number and
          // refuses a string.
          if (const GObjectPtr<AtspiValue> v(atspi_accessible_get_value_iface(a)); v) {
            const double* d = value.get<double>();
            const int64_t* i = value.get<int64_t>();
            if (!d && !i) return AXErrorCode::illegalArgument;
            double number = d ? *d : double(*i);
            gboolean done = FALSE;
            ask(a, [&](GError** err) { done = atspi_value_set_current_value(v.get(), number, err); });
            return result(done);
          }
          const auto* text = value.get<std::string>();
          if (!text) return AXErrorCode::illegalArgument;
          // Not null here: settable passed without a value interface, so editable held.
          const GObjectPtr<AtspiEditableText> t(atspi_accessible_get_editable_text_iface(a));
          gboolean done = FALSE;
          // Replaces the whole contents, where selectedText replaces only the selection.
          ask(a, [&](GError** err) { done = atspi_editable_text_set_text_contents(t.get(), text->c_str(), err); });
          return result(done);
        }}},
      {AXAttribute::selectedText,
       {editable,
        [](const E& e, const Value& value) {
          const auto* text = value.get<std::string>();
          return text ? insertText(e, *text) : AXErrorCode::illegalArgument;
        }}},
      {AXAttribute::focused,
       {[](const E& e) { return hasState(statesOf(e), ATSPI_STATE_FOCUSABLE); },
        [](const E& e, const Value& value) {
          // Only true is accepted; false is refused with cannotComplete.
          if (auto refused = refusedUnlessTrue(value)) return *refused;
          AtspiAccessible* a = e.accessible();
          const GObjectPtr<AtspiComponent> c(atspi_accessible_get_component_iface(a));
          gboolean done = FALSE;
          // Without a component interface done stays FALSE and the result is cannotComplete.
          if (c) ask(a, [&](GError** err) { done = atspi_component_grab_focus(c.get(), err); });
          return result(done);
        }}},
      {AXAttribute::selected,
       {[](const E& e) {
          // Selection is made through the parent, by child index, so the parent must offer the
          // selection interface.
          if (!hasState(statesOf(e), ATSPI_STATE_SELECTABLE)) return false;
          auto p = parent(e);
          if (!p) return false;
          const GObjectPtr<AtspiSelection> s(atspi_accessible_get_selection_iface(atspiElement(p)->accessible()));
          return bool(s);
        },
        [](const E& e, const Value& value) {
          const bool* flag = value.get<bool>();
          if (!flag) return AXErrorCode::illegalArgument;
          auto p = parent(e);
          int index = indexInParent(e);
          const GObjectPtr<AtspiSelection> s(atspi_accessible_get_selection_iface(atspiElement(p)->accessible()));
          gboolean done = FALSE;
          // A negative index means the position is unknown: no call is made and the result is
          // cannotComplete.
          if (index >= 0)
            ask(atspiElement(p)->accessible(), [&](GError** err) {
              done = *flag ? atspi_selection_select_child(s.get(), index, err)
                           : atspi_selection_deselect_child(s.get(), index, err);
            });
          return result(done);
        }}},
      {AXAttribute::main,
       {[](const E& e) { return isWindow(e); },
        [](const E& e, const Value& value) {
          if (auto refused = refusedUnlessTrue(value)) return *refused;
          auto id = pairedToplevel(e);
          return result(id && displayServer().activate(*id));
        }}},
      {AXAttribute::frontmost,
       {[](const E& e) { return roleOf(e) == ATSPI_ROLE_APPLICATION; },
        [](const E& e, const Value& value) {
          if (auto refused = refusedUnlessTrue(value)) return *refused;
          // An application is brought forward by activating its main window's toplevel.
          auto main = mainWindow(e);
          auto id = main ? pairedToplevel(*atspiElement(main)) : std::nullopt;
          return result(id && displayServer().activate(*id));
        }}},
  };
  return table;
}

}  // namespace

bool attributeSettable(const E& e, const std::string& attribute) {
  auto it = writers().find(attribute);
  return it != writers().end() && it->second.settable(e);
}

AXError setAttribute(const E& e, const std::string& attribute, const Value& value) {
  auto it = writers().find(attribute);
  // Checked before the value is looked at, so a wrong value for an unsupported attribute reports
  // attributeUnsupported, not illegalArgument.
  if (it == writers().end() || !it->second.settable(e)) return AXErrorCode::attributeUnsupported;
  return it->second.set(e, value);
}

AXError setOffBusApplicationAttribute(int32_t pid, const std::string& attribute, const Value& value) {
  // Any other attribute of such an application reports invalidElement.
  if (attribute != AXAttribute::manualAccessibility) return AXErrorCode::invalidElement;
  const bool* on = value.get<bool>();
  if (!on) return AXErrorCode::illegalArgument;
  if (!*on) return AXErrorCode::cannotComplete;
  // The switch is turned on first; awaitJoined then polls until the process shows up on the bus or
  // its limit passes, and fails at once for a process with no library that joins late.
  return result(turnAccessibilitySwitchOn() && awaitJoined(pid));
}

}  // namespace platform::linux_desktop
