/*
 * Starts a desktop entry through the launch plugin's entry point. When that entry point cannot be
 * found, the completion gets an outcome with no application and an error message.
 */
#include "platform/linux/plugins/loading.h"
#include "platform/linux/plugins/launch_plugin.h"

namespace platform::linux_desktop {

void launchThroughPlugin(const std::string& path, const std::vector<std::string>& uris,
                         const std::function<RunningApplication(int32_t pid, bool exited)>& describe,
                         const OpenCompletion& completion) {
  // Resolved once per process; a failed lookup stays null for every later call.
  static const auto entry =
      reinterpret_cast<LaunchPluginEntry>(pluginEntry(launchPluginName, launchPluginEntryName));
  if (entry == nullptr) {
    completion(OpenOutcome{std::nullopt, std::string("The launcher beside this program (") + launchPluginName +
                                             ") is missing or broken, so nothing could be launched."});
    return;
  }
  entry(path, uris, describe, completion);
}

}  // namespace platform::linux_desktop
