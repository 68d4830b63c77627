/*
 * Wraps the accessibility plugin's stack in the platform's Accessibility, Events and
 * PrivateFramework interfaces, and supplies its list of applications on the bus. stack() loads the
 * plugin once through pluginEntry and gives it the display server; part() then asks the stack for
 * one piece per type on first use and keeps it in a static. Each forwarding method fetches its
 * piece at call time, so the plugin loads when a wrapper is first used, not when it is made.
 * Without the plugin most methods return a fixed failure value.
 */
#include "platform/linux/plugins/loaded_accessibility.h"

#include <utility>

#include "platform/linux/plugins/loading.h"

namespace platform::linux_desktop {
namespace {

// Loaded once, and kept for the life of the process with the parts it made.
const AccessibilityStack* stack() {
  // A function-local static, so the lambda runs once even when several threads call first; a
  // missing entry, or a null stack from it, stays null for the process.
  static const AccessibilityStack* const loaded = [] {
    auto entry =
        reinterpret_cast<AccessibilityPluginEntry>(pluginEntry(accessibilityPluginName, accessibilityPluginEntryName));
    return entry ? entry(&displayServer()) : nullptr;
  }();
  return loaded;
}

// The part the plugin makes, made on first use; null without the plugin.
template <class Part>
Part* part(std::unique_ptr<Part> (*AccessibilityStack::*maker)()) {
  // One static per Part type: the maker runs at most once for that type, and a null stack or a
  // null result stays null.
  static const std::unique_ptr<Part> made = stack() ? (stack()->*maker)() : nullptr;
  return made.get();
}

Accessibility* accessibility() { return part(&AccessibilityStack::accessibility); }
Events* events() { return part(&AccessibilityStack::events); }

class LoadedAccessibility : public Accessibility {
 public:
  bool isProcessTrusted() override { return accessibility() && accessibility()->isProcessTrusted(); }
  bool serviceAnswers() override { return accessibility() && accessibility()->serviceAnswers(); }
  bool applicationAnswers(const AXUIElement& element) override {
    // Without the plugin every application counts as answering, unlike serviceAnswers, which then
    // reports false.
    return !accessibility() || accessibility()->applicationAnswers(element);
  }
  AXUIElement createApplication(int32_t pid) override {
    // An empty element without the plugin; without it these wrappers answer cannotComplete for any
    // element.
    return accessibility() ? accessibility()->createApplication(pid) : AXUIElement{};
  }
  AXError copyAttributeValue(const AXUIElement& element, const std::string& attribute, Value* value) override {
    return accessibility() ? accessibility()->copyAttributeValue(element, attribute, value)
                           : AXErrorCode::cannotComplete;
  }
  AXError setAttributeValue(const AXUIElement& element, const std::string& attribute, const Value& value) override {
    return accessibility() ? accessibility()->setAttributeValue(element, attribute, value)
                           : AXErrorCode::cannotComplete;
  }
  AXError isAttributeSettable(const AXUIElement& element, const std::string& attribute, bool* settable) override {
    return accessibility() ? accessibility()->isAttributeSettable(element, attribute, settable)
                           : AXErrorCode::cannotComplete;
  }
  AXError copyActionNames(const AXUIElement& element, Value* names) override {
    return accessibility() ? accessibility()->copyActionNames(element, names) : AXErrorCode::cannotComplete;
  }
  AXError performAction(const AXUIElement& element, const std::string& action) override {
    return accessibility() ? accessibility()->performAction(element, action) : AXErrorCode::cannotComplete;
  }
  AXError copyElementAtPosition(const AXUIElement& application, float x, float y, AXUIElement* element) override {
    return accessibility() ? accessibility()->copyElementAtPosition(application, x, y, element)
                           : AXErrorCode::cannotComplete;
  }
  AXError getWindow(const AXUIElement& element, uint32_t* windowId) override {
    return accessibility() ? accessibility()->getWindow(element, windowId) : AXErrorCode::cannotComplete;
  }
};

// Forwards to the plugin's events. Without them no source or event is made, posting reports false
// and the process lookup reports -1.
class LoadedEvents : public Events {
 public:
  std::optional<CGEventSource> createSource(int32_t state) override {
    return events() ? events()->createSource(state) : std::nullopt;
  }
  std::optional<CGEvent> createMouseEvent(const CGEventSource& source, uint32_t type, Point location,
                                          uint32_t button) override {
    return events() ? events()->createMouseEvent(source, type, location, button) : std::nullopt;
  }
  std::optional<CGEvent> createKeyboardEvent(const CGEventSource& source, uint16_t virtualKey, bool keyDown) override {
    return events() ? events()->createKeyboardEvent(source, virtualKey, keyDown) : std::nullopt;
  }
  // Events exist only once the plugin made them.
  void setFlags(CGEvent& event, uint64_t flags) override { events()->setFlags(event, flags); }
  void keyboardSetUnicodeString(CGEvent& event, const std::u16string& units) override {
    events()->keyboardSetUnicodeString(event, units);
  }
  bool postToPid(int32_t pid, const CGEvent& event) override { return events() && events()->postToPid(pid, event); }
  int32_t getProcessForPID(int32_t pid, ProcessSerialNumber* psn) override {
    return events() ? events()->getProcessForPID(pid, psn) : -1;
  }
};

// Fetches the private-framework piece on each call; without it every symbol is an empty std::any.
class LoadedPrivateFramework : public PrivateFramework {
 public:
  std::any symbol(const std::string& frameworkPath, const std::string& name) override {
    PrivateFramework* framework = part(&AccessibilityStack::privateFramework);
    return framework ? framework->symbol(frameworkPath, name) : std::any();
  }
};

// The list given when the plugin is absent: no pids, every name empty, and reading names does
// nothing.
class NoApplications : public AccessibleApplicationList {
 public:
  std::vector<int32_t> pids() const override { return {}; }
  bool contains(int32_t) const override { return false; }
  std::string name(int32_t) override { return ""; }
  void readNamesOf(const std::set<int32_t>&) override {}
};

}  // namespace

// Each wrapper is cheap to make and loads nothing until its first method call.
std::unique_ptr<Accessibility> makeLoadedAccessibility() { return std::make_unique<LoadedAccessibility>(); }
std::unique_ptr<Events> makeLoadedEvents() { return std::make_unique<LoadedEvents>(); }
std::unique_ptr<PrivateFramework> makeLoadedPrivateFramework() { return std::make_unique<LoadedPrivateFramework>(); }

std::unique_ptr<AccessibleApplicationList> loadedAccessibleApplications() {
  // Unlike the wrappers, this loads the plugin at this call, and the list comes straight from the
  // stack.
  if (const AccessibilityStack* loaded = stack()) return loaded->accessibleApplications();
  return std::make_unique<NoApplications>();
}

}  // namespace platform::linux_desktop
