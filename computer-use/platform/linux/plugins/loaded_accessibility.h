#pragma once
// The accessibility interface, the input and the applications on the accessibility bus, from the
// accessibility plugin (plugins/accessibility_plugin.h), loaded on the first call that needs it.

#include <memory>

#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/linux/plugins/accessibility_plugin.h"
#include "platform/private_framework.h"

namespace platform::linux_desktop {

// Each loads the plugin on its first call, from any thread. Without the plugin (missing or broken)
// the accessibility service does not answer, no event can be made or posted, no private function
// exists and no application is on the bus.
std::unique_ptr<Accessibility> makeLoadedAccessibility();
std::unique_ptr<Events> makeLoadedEvents();
std::unique_ptr<PrivateFramework> makeLoadedPrivateFramework();
std::unique_ptr<AccessibleApplicationList> loadedAccessibleApplications();

}  // namespace platform::linux_desktop
