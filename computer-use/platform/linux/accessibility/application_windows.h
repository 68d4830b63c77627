#pragma once
// An application's top-level windows and the display server's toplevels they stand for.

#include <optional>
#include <vector>

#include "platform/linux/atspi/element.h"
#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// A top-level window of an application and the toplevel it stands for (same process, paired by
// accessibility/window_pairing.h); for a toolkit without screen positions, the window's origin
// is noted for the extents of everything in it (setWindowMapping). The process's toplevels left
// without an accessible window follow as plain windows (accessibility/plain_windows.h), from the
// top of the stack down.
struct MatchedWindow {
  AXUIElement element;
  std::optional<Toplevel> toplevel;
};
std::vector<MatchedWindow> matchedWindows(const AtspiElement& application);

// The window the application's focus is in: the active one, else the one made key in this
// run; none when the application is in the background.
AXUIElement focusedWindow(const AtspiElement& application);
// The focused window, else the window made key in this run, else the topmost shown one.
AXUIElement mainWindow(const AtspiElement& application);

// The deepest element of the application under a screen point, when the topmost shown toplevel
// there is one of the application's. Each object is asked in its own coordinates: those of its
// window, or of the pane it is in (notePane).
AXUIElement elementAt(const AtspiElement& application, int x, int y);

// Notes the only child of a container as a pane whose positions count from another origin
// (accessibility/window_pairing.h's paneOffset), so that everything in it is listed where it
// shows and asked for where it says it is.
void notePane(const AtspiElement& container, const AtspiElement& onlyChild);

}  // namespace platform::linux_desktop
