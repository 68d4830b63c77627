#pragma once
// The capture plugin's functions where they are linked in: the plugin's entry point, and the
// backend's tests.

#include "platform/linux/plugins/capture_plugin.h"

namespace platform::linux_desktop {

const CaptureFunctions& captureFunctions();

}  // namespace platform::linux_desktop
