#pragma once
// The display server of a GNOME Shell Wayland session (GNOME Shell 43): windows, activation,
// capture and input through the project's GNOME Shell extension (extension/), which serves the
// program on the session bus from inside the shell: the shell gives an outside program none of
// these. Keys are pressed by the shell's virtual keyboard, looked up in the session's keyboard
// map; a character no key types goes to a native text field through the shell's input method,
// else through the clipboard, which the extension gives back to the user whole. Xwayland
// windows are the shell's windows too, and `xwayland`, the X11 display server of Xwayland's
// display when there is one, serves them where X does better: events that need no focus and the
// X window's identity.

#include <memory>

#include "platform/linux/display/display_server.h"
#include "platform/linux/gnome/extension_problem.h"

namespace platform::linux_desktop {

class GnomeDisplayServer : public DisplayServer {
 public:
  // Asks the shell when the run has not been served yet; none once the extension served it.
  virtual ExtensionProblem extensionProblem() = 0;
};

// Nothing is connected before startConnecting (or the first call that needs the shell).
std::unique_ptr<GnomeDisplayServer> makeGnomeDisplayServer(std::unique_ptr<DisplayServer> xwayland);

}  // namespace platform::linux_desktop
