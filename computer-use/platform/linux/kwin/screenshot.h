#pragma once
// A window's image from KWin's screenshot interface (org.kde.KWin.ScreenShot2, a restricted
// interface: KWin answers only a program whose installed desktop file lists it). KWin draws the
// window on its own, so a covered window comes out whole, with its current content.

#include <optional>
#include <string>

#include "platform/linux/display/pixels.h"
#include "platform/linux/kwin/session_bus.h"
#include "platform/value.h"

namespace platform::linux_desktop::kwin {

struct Screenshot {
  // The window's surface (its buffer: a client-side shadow included) at one pixel per layout
  // point; none when it could not be had by the deadline.
  std::optional<Pixels> pixels;
  // KWin refused the program: it is not authorised for the interface.
  bool refused = false;
};

// The window by KWin's internal id.
Screenshot captureWindow(SessionBus& bus, const std::string& handle, Clock::time_point deadline);

// The part of a window's surface image that its frame covers (the same memory); none when the
// frame is not inside the surface or the image is not of the surface's size.
std::optional<Pixels> framePixels(const Pixels& surface, const Rect& surfaceRect, const Rect& frame);

}  // namespace platform::linux_desktop::kwin
