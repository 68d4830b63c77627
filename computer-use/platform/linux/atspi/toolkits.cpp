#include "platform/linux/atspi/toolkits.h"

#include <map>

#include "platform/linux/atspi/bus.h"
#include "platform/linux/atspi/registry.h"

namespace platform::linux_desktop {

Toolkit toolkitOf(AtspiAccessible* application) {
  gchar* name = nullptr;
  gchar* version = nullptr;
  ask(application, [&](GError** e) { name = atspi_accessible_get_toolkit_name(application, e); });
  ask(application, [&](GError** e) { version = atspi_accessible_get_toolkit_version(application, e); });
  return Toolkit{takeString(name).value_or(""), takeString(version).value_or("")};
}

std::optional<Toolkit> toolkitOf(int32_t pid) {
  if (!atspiReady()) return std::nullopt;
  const GObjectPtr<AtspiAccessible> app = findApplication(pid);
  if (!app) return std::nullopt;
  return toolkitOf(app.get());
}

bool isGtk4(const Toolkit& toolkit) {
  return g_ascii_strcasecmp(toolkit.name.c_str(), "gtk") == 0 && toolkit.version.rfind("4.", 0) == 0;
}

bool drawnByGtk4(AtspiAccessible* accessible) {
  static std::map<std::string, bool> byApplication;
  AtspiApplication* app = accessible != nullptr ? ATSPI_OBJECT(accessible)->app : nullptr;
  if (app == nullptr || app->root == nullptr) return false;
  auto [it, added] = byApplication.try_emplace(busName(accessible), false);
  if (added) it->second = isGtk4(toolkitOf(app->root));
  return it->second;
}

AtspiStateType shownState(AtspiAccessible* accessible) {
  return drawnByGtk4(accessible) ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING;
}

bool fetchesFramesLazily(AtspiAccessible* accessible) {
  static std::map<std::string, bool> byApplication;
  AtspiApplication* app = accessible != nullptr ? ATSPI_OBJECT(accessible)->app : nullptr;
  if (app == nullptr || app->root == nullptr) return false;
  auto [it, added] = byApplication.try_emplace(busName(accessible), false);
  if (added) it->second = g_ascii_strcasecmp(toolkitOf(app->root).name.c_str(), "gecko") == 0;
  return it->second;
}

}  // namespace platform::linux_desktop
