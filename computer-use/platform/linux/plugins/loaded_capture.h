#pragma once
// The platform's capture: the display server's pixels of a window, scaled and encoded by the
// capture plugin (plugins/capture_plugin.h).

#include <memory>

#include "platform/capture.h"
#include "platform/linux/plugins/capture_plugin.h"

namespace platform::linux_desktop {

// A capture that loads the plugin on first use, from any thread; when the plugin is missing or
// broken every scaling and writing fails.
std::unique_ptr<Capture> makeLoadedCapture();

// The same with the plugin's functions at hand (the backend's tests link them in).
std::unique_ptr<Capture> makeCapture(const CaptureFunctions& functions);

}  // namespace platform::linux_desktop
