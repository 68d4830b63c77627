#pragma once
// The capture plugin's entry point: scaling (pixman) and PNG encoding (libpng) of window pixels.
// What it links (pixman, libpng and zlib) is mapped only by the commands that capture: it is a
// plugin of the program, and needs nothing from the program.

#include <optional>
#include <string>

#include "platform/linux/display/pixels.h"

namespace platform::linux_desktop {

// What the plugin offers: capture/scaling.h and capture/png.h.
struct CaptureFunctions {
  std::optional<Pixels> (*scaled)(const Pixels& pixels, int width, int height);
  bool (*writePNG)(const Pixels& pixels, const std::string& path);
};

// The plugin's file name, looked up where loading.h says.
inline constexpr const char* capturePluginName = "dorv-computer-use-capture.so";

// The plugin's one entry point: its functions.
using CapturePluginEntry = const CaptureFunctions* (*)();
inline constexpr const char* capturePluginEntryName = "dorv_capture_functions";

}  // namespace platform::linux_desktop
