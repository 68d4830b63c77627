/*
 * Hands out the pixman scaler and the PNG writer as one shared table of functions.
 */
#include "platform/linux/capture/capture_functions.h"
#include "platform/linux/capture/png.h"
#include "platform/linux/capture/scaling.h"

namespace platform::linux_desktop {

const CaptureFunctions& captureFunctions() {
  // Built once, on the first call; every caller then gets this same address.
  static const CaptureFunctions functions{scaledPixels, writePixelsPNG};
  return functions;
}

}  // namespace platform::linux_desktop
