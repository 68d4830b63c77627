#pragma once
// The launch plugin's entry point: launching desktop entries through GIO, which maps six
// libraries of its own (libmount, libselinux, libblkid...). It is a plugin of the program,
// loaded only by a run that launches, and needs nothing from the program.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace platform::linux_desktop {

// The plugin's file name, looked up where loading.h says.
inline constexpr const char* launchPluginName = "dorv-computer-use-launch.so";

// The plugin's one entry point: launchDesktopEntry (launch/launch.h).
using LaunchPluginEntry = void (*)(const std::string& path, const std::vector<std::string>& uris,
                                   const std::function<RunningApplication(int32_t pid)>& launched,
                                   const OpenCompletion& completion);
inline constexpr const char* launchPluginEntryName = "dorv_launch_desktop_entry";

}  // namespace platform::linux_desktop
