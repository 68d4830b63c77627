/*
 * Builds a compositor's display server, or probes whether it runs the session, through the named
 * plugin. It falls back to Xwayland's server, or to false, when the plugin's entry is missing.
 */
#include "platform/linux/plugins/loaded_display_server.h"

#include "platform/linux/plugins/display_server_plugins.h"
#include "platform/linux/plugins/loading.h"

namespace platform::linux_desktop {

std::unique_ptr<DisplayServer> loadedDisplayServer(const char* pluginName, std::unique_ptr<DisplayServer> xwayland) {
  auto entry = reinterpret_cast<DisplayServerPluginEntry>(pluginEntry(pluginName, displayServerPluginEntryName));
  if (entry == nullptr) return xwayland;
  // Ownership of Xwayland's server passes into the plugin's entry; the pointer it returns is owned
  // here.
  return std::unique_ptr<DisplayServer>(entry(xwayland.release()));
}

bool pluginRunsTheSession(const char* pluginName, double seconds) {
  auto entry = reinterpret_cast<SessionProbePluginEntry>(pluginEntry(pluginName, sessionProbePluginEntryName));
  return entry != nullptr && entry(seconds);
}

}  // namespace platform::linux_desktop
