/*
 * Implements the core's accessibility interface on AT-SPI by sorting each element into one of
 * three kinds before any work. A display-server window known to plainWindow goes to the
 * plain-window helpers. An application element holding no accessible object, because its
 * application is not on the bus, keeps only its pid. A live accessible goes to the attribute
 * tables and the Action interface. Writes and actions first drop the cached tree readings so later
 * reads ask again. After a call on a live object, the per-application answering record may turn
 * the result into cannotComplete, and orGone turns a failure on a dropped object into
 * invalidElement.
 */
#include "platform/linux/accessibility/accessibility.h"

#include <utility>
#include <vector>

#include "platform/ax_constants.h"
#include "platform/linux/accessibility/application_windows.h"
#include "platform/linux/accessibility/attribute_reads.h"
#include "platform/linux/accessibility/attribute_writes.h"
#include "platform/linux/accessibility/plain_windows.h"
#include "platform/linux/atspi/registry.h"
#include "platform/linux/atspi/roles.h"
#include "platform/linux/atspi/tree.h"
#include "platform/linux/atspi/tree_reading.h"
#include "platform/linux/common/owners.h"
#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {
namespace {

using E = AtspiElement;

class AtspiAccessibility : public Accessibility {
 public:
  bool isProcessTrusted() override { return atspiReady(); }
  bool serviceAnswers() override { return atspiAnswers(); }

  bool applicationAnswers(const AXUIElement& element) override {
    const E* e = atspiElement(element);
    // Only a live accessible object is checked against the answering record; an element this
    // backend does not hold, or one without an object, counts as answering.
    return e == nullptr || e->accessible() == nullptr || answering(e->accessible());
  }

  AXUIElement createApplication(int32_t pid) override {
    GObjectPtr<AtspiAccessible> app = findApplication(pid);
    // With no application on the bus, the element still carries the pid, which setAttributeValue
    // later hands to the off-bus path.
    if (!app) return AXUIElement(std::make_shared<const E>(nullptr, pid));
    return wrap(app.release(), pid);
  }

  AXError copyAttributeValue(const AXUIElement& element, const std::string& attribute, Value* value) override {
    if (const PlainWindow* plain = plainWindow(element)) return copyPlainAttribute(*plain, attribute, value);
    const E* e = atspiElement(element);
    if (e == nullptr) return AXErrorCode::invalidElement;
    Value read;
    // The read goes into a local so the caller's value is overwritten only on success. The
    // answering check runs after the call, so a call that ran into the limit reports
    // cannotComplete whatever it returned.
    AXError error = copyAttribute(*e, attribute, &read);
    if (error == AXErrorCode::success) *value = read;
    if (e->accessible() == nullptr) return error;
    return answering(e->accessible()) ? error : AXErrorCode::cannotComplete;
  }

  AXError setAttributeValue(const AXUIElement& element, const std::string& attribute, const Value& value) override {
    if (const PlainWindow* plain = plainWindow(element)) return setPlainAttribute(*plain, attribute, value);
    // An application element without an object takes writes only by pid, because live would reject
    // it.
    if (const E* absent = atspiElement(element); absent && absent->accessible() == nullptr)
      return setOffBusApplicationAttribute(absent->pid(), attribute, value);
    const E* e = live(element);
    if (e == nullptr) return AXErrorCode::invalidElement;
    // The write may change what a cached reading holds, so the readings are dropped first and the
    // next read asks the application.
    forgetReadings();
    return orGone(*e, setAttribute(*e, attribute, value));
  }

  AXError isAttributeSettable(const AXUIElement& element, const std::string& attribute, bool* result) override {
    if (plainWindow(element)) {
      *result = plainAttributeSettable(attribute);
      return AXErrorCode::success;
    }
    const E* e = live(element);
    if (e == nullptr) return AXErrorCode::invalidElement;
    *result = attributeSettable(*e, attribute);
    return answering(e->accessible()) ? AXErrorCode::success : AXErrorCode::cannotComplete;
  }

  AXError copyActionNames(const AXUIElement& element, Value* names) override {
    if (plainWindow(element)) {
      *names = Array{Value(AXAction::raise)};
      return AXErrorCode::success;
    }
    const E* e = live(element);
    if (e == nullptr) return AXErrorCode::invalidElement;
    Array list;
    for (const auto& [ax, index] : actionsOf(*e)) list.emplace_back(ax);
    // AXRaise follows the element's own actions, so it is always the last name for a window.
    if (isWindow(*e)) list.emplace_back(AXAction::raise);
    *names = list;
    return answering(e->accessible()) ? AXErrorCode::success : AXErrorCode::cannotComplete;
  }

  AXError performAction(const AXUIElement& element, const std::string& action) override {
    if (const PlainWindow* plain = plainWindow(element)) return performPlainAction(*plain, action);
    const E* e = live(element);
    if (e == nullptr) return AXErrorCode::invalidElement;
    forgetReadings();
    if (action == AXAction::raise && isWindow(*e)) {
      // Raise goes to the display server through the toplevel matched to this window; a window
      // with no match fails with cannotComplete.
      auto id = pairedToplevel(*e);
      return id && displayServer().raise(*id) ? AXErrorCode::success : AXErrorCode::cannotComplete;
    }
    for (const auto& [ax, index] : actionsOf(*e)) {
      if (ax != action) continue;
      const GObjectPtr<AtspiAction> actions(atspi_accessible_get_action_iface(e->accessible()));
      gboolean done = FALSE;
      // done stays FALSE unless the action call completes and reports success; a failure on a
      // defunct object then becomes invalidElement.
      ask(e->accessible(), [&, i = index](GError** err) { done = atspi_action_do_action(actions.get(), i, err); });
      return done ? AXErrorCode::success : orGone(*e, AXErrorCode::cannotComplete);
    }
    return orGone(*e, AXErrorCode::actionUnsupported);
  }

  AXError copyElementAtPosition(const AXUIElement& application, float x, float y, AXUIElement* element) override {
    const E* e = live(application);
    if (e == nullptr) return AXErrorCode::invalidElement;
    // The casts truncate toward zero: a point at 10.9, 20.5 is tested at 10, 20.
    auto hit = elementAt(*e, static_cast<int>(x), static_cast<int>(y));
    if (!hit) return AXErrorCode::noValue;
    *element = hit;
    return AXErrorCode::success;
  }

  AXError getWindow(const AXUIElement& element, uint32_t* windowId) override {
    if (const PlainWindow* plain = plainWindow(element)) {
      *windowId = plain->id();
      return AXErrorCode::success;
    }
    const E* e = live(element);
    if (e == nullptr) return AXErrorCode::invalidElement;
    if (!isWindow(*e)) return AXErrorCode::noValue;
    auto id = pairedToplevel(*e);
    if (!id) return AXErrorCode::noValue;
    *windowId = *id;
    return AXErrorCode::success;
  }

 private:
  // A failure on an object its application has dropped says so: the caller must not reach
  // for the element another way, at a place that now shows something else.
  static AXError orGone(const E& e, AXError error) {
    return error != AXErrorCode::success && defunct(e) ? AXErrorCode::invalidElement : error;
  }

  static const E* live(const AXUIElement& element) {
    const E* e = atspiElement(element);
    // Returns null both for non-AT-SPI elements and for an off-bus application, so callers answer
    // invalidElement for either.
    return e != nullptr && e->accessible() != nullptr ? e : nullptr;
  }

  // AX action names with their AT-SPI indexes; the first press-like action stands for AXPress.
  static std::vector<std::pair<std::string, int>> actionsOf(const E& e) {
    std::vector<std::pair<std::string, int>> result;
    // An element without the Action interface has no actions.
    auto actions = interfaceOf(e, ATSPI_DBUS_INTERFACE_ACTION, ATSPI_TYPE_ACTION, atspi_accessible_get_action_iface);
    if (!actions) return result;
    gint count = 0;
    ask(e.accessible(), [&](GError** err) { count = atspi_action_get_n_actions(actions.get(), err); });
    bool pressSeen = false;
    for (gint i = 0; i < count; ++i) {
      gchar* name = nullptr;
      // A name that cannot be read ends the list there, keeping the earlier actions with their
      // indexes.
      if (!ask(e.accessible(), [&](GError** err) { name = atspi_action_get_action_name(actions.get(), i, err); }))
        break;
      std::string ax = axAction(takeString(name).value_or(""), isTextRole(roleOf(e)));
      // std::exchange returns the old flag and sets it. When indexes 0 and 2 both map to AXPress,
      // only (AXPress, 0) is kept, so performAction runs index 0.
      if (ax == AXAction::press && std::exchange(pressSeen, true)) continue;
      result.emplace_back(ax, i);
    }
    return result;
  }
};

}  // namespace

// The backend holds no fields of its own; readings and the answering record are reached through
// free functions.
std::unique_ptr<Accessibility> makeAccessibility() { return std::make_unique<AtspiAccessibility>(); }

}  // namespace platform::linux_desktop
