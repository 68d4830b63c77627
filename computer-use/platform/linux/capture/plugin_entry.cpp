// Compiled into the capture plugin only.

#include "platform/linux/capture/capture_plugin.h"

extern "C" const platform::linux_desktop::CaptureFunctions* dorv_capture_functions() {
  return &platform::linux_desktop::captureFunctions();
}
