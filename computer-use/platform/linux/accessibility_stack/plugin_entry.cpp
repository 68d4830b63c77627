// The accessibility plugin: the accessibility bus and what is built on it, on the program's
// display server (plugins/accessibility_plugin.h).

#include "platform/linux/accessibility/accessibility.h"
#include "platform/linux/atspi/registry.h"
#include "platform/linux/input/events.h"
#include "platform/linux/input/private_framework.h"
#include "platform/linux/plugins/accessibility_plugin.h"

namespace platform::linux_desktop {
namespace {

// Adapts the registry of applications on the accessibility bus to the plugin's list interface;
// pids are taken from the keys of byPid.
class RegisteredApplications : public AccessibleApplicationList {
 public:
  std::vector<int32_t> pids() const override {
    std::vector<int32_t> pids;
    for (const auto& [pid, app] : registered_.byPid()) pids.push_back(pid);
    return pids;
  }
  bool contains(int32_t pid) const override { return registered_.contains(pid); }
  std::string name(int32_t pid) override { return registered_.name(pid); }
  void readNamesOf(const std::set<int32_t>& pids) override { registered_.readNamesOf(pids); }

 private:
  AccessibleApplications registered_;
};

std::unique_ptr<AccessibleApplicationList> registeredApplications() {
  return std::make_unique<RegisteredApplications>();
}

// A constant with static storage, so the pointer handed out below stays valid for the program's
// life.
constexpr AccessibilityStack stack{makeAccessibility, makeEvents, makePrivateFramework, registeredApplications};

}  // namespace
}  // namespace platform::linux_desktop

// Unmangled so the loader can find it by name; the program's display server is shared before the
// stack is returned, so what the stack builds works on that server.
extern "C" const platform::linux_desktop::AccessibilityStack*
dorv_accessibility_stack(platform::linux_desktop::DisplayServer* server) {
  platform::linux_desktop::shareDisplayServer(*server);
  return &platform::linux_desktop::stack;
}
