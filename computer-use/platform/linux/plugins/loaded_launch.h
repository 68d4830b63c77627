#pragma once
// Launching desktop entries through the launch plugin (plugins/launch_plugin.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace platform::linux_desktop {

// launchDesktopEntry through the plugin; without the plugin the launch fails with an error.
void launchThroughPlugin(const std::string& path, const std::vector<std::string>& uris,
                         const std::function<RunningApplication(int32_t pid)>& launched,
                         const OpenCompletion& completion);

}  // namespace platform::linux_desktop
