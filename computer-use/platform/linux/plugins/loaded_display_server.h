#pragma once
// A compositor's display server from its plugin (plugins/display_server_plugins.h).

#include <memory>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// The plugin's display server over Xwayland's; Xwayland's alone when the plugin is missing or
// broken.
std::unique_ptr<DisplayServer> loadedDisplayServer(const char* pluginName, std::unique_ptr<DisplayServer> xwayland);

// Whether the compositor of the plugin runs the session, asked within the seconds; false when the
// plugin is missing or broken.
bool pluginRunsTheSession(const char* pluginName, double seconds);

}  // namespace platform::linux_desktop
