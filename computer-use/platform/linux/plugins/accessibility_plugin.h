#pragma once
// The accessibility plugin's entry point: the accessibility bus (libatspi, and the D-Bus, GObject
// and what they pull in) with what is built on it, the accessibility interface and the input.
// Only the runs that read or operate an application load it: listing windows, and applications
// that have them, spares every other run mapping that stack.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/linux/display/display_server.h"
#include "platform/private_framework.h"

namespace platform::linux_desktop {

// The applications on the accessibility bus, read when made; none when the bus is not reachable.
class AccessibleApplicationList {
 public:
  virtual ~AccessibleApplicationList() = default;
  virtual std::vector<int32_t> pids() const = 0;
  virtual bool contains(int32_t pid) const = 0;
  // The application's accessible name; "" when it has none, is not on the bus or does not answer
  // within a quarter of a second.
  virtual std::string name(int32_t pid) = 0;
  // Asks the applications of these processes for their names at once.
  virtual void readNamesOf(const std::set<int32_t>& pids) = 0;
};

// What the plugin offers; each part is made once per process by the program.
struct AccessibilityStack {
  std::unique_ptr<Accessibility> (*accessibility)();
  std::unique_ptr<Events> (*events)();
  std::unique_ptr<PrivateFramework> (*privateFramework)();
  std::unique_ptr<AccessibleApplicationList> (*accessibleApplications)();
};

// The plugin's file name, looked up where loading.h says.
inline constexpr const char* accessibilityPluginName = "dorv-computer-use-accessibility.so";

// The plugin's one entry point: its parts, working on the program's display server, which the
// program keeps for the life of the process.
using AccessibilityPluginEntry = const AccessibilityStack* (*)(DisplayServer* server);
inline constexpr const char* accessibilityPluginEntryName = "dorv_accessibility_stack";

}  // namespace platform::linux_desktop
