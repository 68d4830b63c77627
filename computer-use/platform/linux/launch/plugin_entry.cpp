// Compiled into the launch plugin only.

#include "platform/linux/launch/launch.h"
#include "platform/linux/plugins/launch_plugin.h"

// C linkage keeps the symbol unmangled, so the plugin loader finds it under launchPluginEntryName
// with the LaunchPluginEntry signature.
extern "C" void dorv_launch_desktop_entry(const std::string& path, const std::vector<std::string>& uris,
                                          const std::function<platform::RunningApplication(int32_t pid)>& launched,
                                          const platform::OpenCompletion& completion) {
  platform::linux_desktop::launchDesktopEntry(path, uris, launched, completion);
}
