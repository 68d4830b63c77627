/*
 * Launches a desktop entry with its URIs through the launch plugin. A missing plugin reaches the
 * completion as an outcome with no application and an error message.
 */
#include "platform/linux/plugins/loaded_launch.h"

#include "platform/linux/plugins/launch_plugin.h"
#include "platform/linux/plugins/loading.h"

namespace platform::linux_desktop {

void launchThroughPlugin(const std::string& path, const std::vector<std::string>& uris,
                         const std::function<RunningApplication(int32_t pid)>& launched,
                         const OpenCompletion& completion) {
  // Looked up once per process, from any thread; a null result is kept, so a plugin added later is
  // not seen.
  static const auto entry = reinterpret_cast<LaunchPluginEntry>(pluginEntry(launchPluginName, launchPluginEntryName));
  if (entry == nullptr) {
    completion(OpenOutcome{std::nullopt, std::string("The launcher of this program (") + launchPluginName +
                                             ") is missing or broken, so nothing could be launched."});
    return;
  }
  entry(path, uris, launched, completion);
}

}  // namespace platform::linux_desktop
