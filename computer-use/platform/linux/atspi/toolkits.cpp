/*
 * Finds out which toolkit an application names over AT-SPI and answers per-toolkit questions from
 * it. The public toolkitOf overloads ask the application every time. drawnByGtk4, shownState,
 * fetchesFramesLazily and cachesWholeTree all go through toolkitOfApplication, which keeps one
 * Toolkit per bus name for as long as the process runs.
 */
#include "platform/linux/atspi/toolkits.h"

#include <map>

#include "platform/linux/atspi/bus.h"
#include "platform/linux/atspi/registry.h"

namespace platform::linux_desktop {

Toolkit toolkitOf(AtspiAccessible* application) {
  gchar* name = nullptr;
  gchar* version = nullptr;
  // A call that fails leaves its pointer null, which value_or turns into an empty field. An
  // application that does not answer therefore gives a Toolkit with empty fields rather than none.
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
  // The name is compared without regard to case, and the version must begin with "4.". Examples:
  // "GTK" with "4.12" gives true; "40.1" gives false, since it starts with "40".
  return g_ascii_strcasecmp(toolkit.name.c_str(), "gtk") == 0 && toolkit.version.rfind("4.", 0) == 0;
}

namespace {

// The toolkit of the accessible's application, asked once per application; none without one.
const Toolkit* toolkitOfApplication(AtspiAccessible* accessible) {
  static std::map<std::string, Toolkit> byApplication;
  AtspiApplication* app = accessible != nullptr ? ATSPI_OBJECT(accessible)->app : nullptr;
  // A null result reads as false in namedToolkit and drawnByGtk4.
  if (app == nullptr || app->root == nullptr) return nullptr;
  // The entry is made before the application is asked. An empty answer is therefore stored and
  // never asked for again.
  auto [it, added] = byApplication.try_emplace(busName(accessible));
  if (added) it->second = toolkitOf(app->root);
  return &it->second;
}

bool namedToolkit(AtspiAccessible* accessible, const char* name) {
  const Toolkit* toolkit = toolkitOfApplication(accessible);
  return toolkit != nullptr && g_ascii_strcasecmp(toolkit->name.c_str(), name) == 0;
}

}  // namespace

bool drawnByGtk4(AtspiAccessible* accessible) {
  const Toolkit* toolkit = toolkitOfApplication(accessible);
  return toolkit != nullptr && isGtk4(*toolkit);
}

AtspiStateType shownState(AtspiAccessible* accessible) {
  return drawnByGtk4(accessible) ? ATSPI_STATE_VISIBLE : ATSPI_STATE_SHOWING;
}

bool fetchesFramesLazily(AtspiAccessible* accessible) { return namedToolkit(accessible, "gecko"); }

bool cachesWholeTree(AtspiAccessible* accessible) { return namedToolkit(accessible, "chromium"); }

}  // namespace platform::linux_desktop
