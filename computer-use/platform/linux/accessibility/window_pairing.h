#pragma once
// Which toplevel of the display server an accessible window stands for. Toolkits disagree on
// what a window's screen extents are: the frame with the window manager's decorations (GTK3),
// the client area (Qt, Firefox), the client area without the toolkit's own shadow, or no screen
// position at all (GTK4 on X11, whose coordinates are relative to the window's content). A native
// Wayland client knows no position either: its extents are relative to its surface, the
// toolkit's shadow included.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/display/display_server.h"
#include "platform/value.h"

namespace platform::linux_desktop {

struct AccessibleWindowFacts {
  std::optional<Rect> extents;  // as the toolkit reports them in screen coordinates
  std::string title;
  // Where the window's content starts in its own coordinates, past the toolkit's shadow (the
  // least position of its laid-out children): read for native Wayland clients.
  std::optional<Point> contentOffset;
};

struct Pairing {
  size_t toplevel = 0;  // index into the toplevels
  // Where the toolkit's (0,0) is on the screen, for a toolkit that reports no screen position or
  // reports it in points of its own scale.
  std::optional<Point> origin;
  // How many pixels a point of the toolkit covers (GDK_SCALE, QT_SCALE_FACTOR): its window is
  // that many times larger than it reports.
  double scale = 1;
};

// For each accessible window its toplevel, or none: the best agreement of geometry (at the
// toolkit's scale, when its window is a whole multiple of a quarter larger than it says, a
// scale of 1 preferred), then of
// title, then the toplevel nearest the top of the stack (toplevels are given front to back, each
// with its placement), each toplevel to one accessible window; a process's only accessible window
// goes with its only toplevel whatever they report. All toplevels belong to the windows' process.
std::vector<std::optional<Pairing>> pairWindows(const std::vector<AccessibleWindowFacts>& windows,
                                                const std::vector<Toplevel>& toplevels);

// Where a pane's positions must be moved to. A pane that is its container's only child and of its
// size fills it, so one reported elsewhere counts from another origin than its container (the
// document area of LibreOffice's gtk3 plugin counts from the window's content, above which GTK's
// own menu bar sits): the offset from the pane's origin to its container's. None where the pane is
// where its container is, is of another size, or either is not laid out.
std::optional<Point> paneOffset(const Rect& container, const Rect& onlyChild);

}  // namespace platform::linux_desktop
