// Compiled into the capture plugin only.

#include "platform/linux/capture/capture_functions.h"

extern "C" const platform::linux_desktop::CaptureFunctions* dorv_capture_functions() {
  return &platform::linux_desktop::captureFunctions();
}
