#pragma once
// A window's pixels read from the X server.

#include <cstdint>
#include <optional>

#include "platform/linux/display/pixels.h"

namespace platform::linux_desktop {

// The pixels of the window's frame (the window manager's parent of the client window, or the
// window itself when it is unmanaged), in full even where it is covered or off the screen;
// none when the window is gone or not viewable (minimised, on another desktop), or its pixels
// are not 32-bit xRGB or ARGB in native byte order. Without a compositor the frame is
// redirected for the moment of the capture and the capture waits, at most timeoutSeconds, for
// the window to be painted into its new pixmap.
// Captures run on an X connection of their own, one at a time, from any thread.
std::optional<Pixels> grabWindow(uint32_t windowId, double timeoutSeconds);

// Opens that connection and asks what it offers, ahead of the first capture.
void prepareGrabbing();

}  // namespace platform::linux_desktop
