#pragma once
// A window's image from KWin's screenshot interface (org.kde.KWin.ScreenShot2, a restricted
// interface: KWin answers only a program whose installed desktop file lists it). KWin draws the
// window on its own, so a covered window comes out whole, with its current content.

#include <optional>
#include <string>

#include "platform/linux/compositor/session_bus.h"
#include "platform/linux/display/pixels.h"
#include "platform/value.h"

namespace platform::linux_desktop::kwin {

using compositor::Clock;
using compositor::SessionBus;

struct Screenshot {
  // The window's surface (its buffer: a client-side shadow included) at one pixel per layout
  // point; none when it could not be had by the deadline.
  std::optional<Pixels> pixels;
  // KWin refused the program: it is not authorised for the interface.
  bool refused = false;
};

// The window by KWin's internal id.
Screenshot captureWindow(SessionBus& bus, const std::string& handle, Clock::time_point deadline);

}  // namespace platform::linux_desktop::kwin
