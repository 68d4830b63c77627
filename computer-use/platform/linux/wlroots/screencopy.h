#pragma once
// A rectangle of the layout as the outputs show it, copied through wlr-screencopy: whatever is on
// top there, so the caller makes sure that is the window it wants.

#include <memory>
#include <optional>

#include "platform/linux/display/pixels.h"
#include "platform/linux/wayland/session.h"
#include "platform/value.h"

struct zwlr_screencopy_manager_v1;

namespace platform::linux_desktop::wayland {

class Screencopy {
 public:
  // None when the compositor does not offer screencopy.
  static std::unique_ptr<Screencopy> create(Session& session);
  ~Screencopy();
  Screencopy(const Screencopy&) = delete;
  Screencopy& operator=(const Screencopy&) = delete;

  // The rectangle (layout coordinates, whole points) at one pixel per point: an output with a
  // scale other than 1 gives more or fewer pixels, scaled here. Parts outside every output are
  // black. None when the compositor did not copy within the deadline.
  std::optional<Pixels> copyLayoutRect(const Rect& rect, Clock::time_point deadline);

 private:
  explicit Screencopy(Session& session) : session_(session) {}
  Session& session_;
  zwlr_screencopy_manager_v1* manager_ = nullptr;
};

}  // namespace platform::linux_desktop::wayland
