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

namespace platform::linux_desktop {

// Why the extension does not serve the run: what the user must do is the permission gate's
// step to name.
enum class ExtensionProblem {
  // It serves the run, or the shell does not answer at all (no GNOME session to tell about).
  none,
  // No extension of its uuid where the shell looks: the program's installation is incomplete.
  notInstalled,
  // Installed after the shell started, which loads extensions at start only: log out and in.
  notLoaded,
  // Installed and known to the shell but not enabled (or every extension is turned off): enable it.
  disabled,
  // The shell met an error loading it, or takes it for one of another shell version.
  failed,
  // It runs in another version than the program's (the program was updated since the shell
  // started): log out and in.
  outdated,
  // It refuses this program: the program is not the one installed beside the extension.
  refused,
  // The screen is locked: the shell turns extensions off until it is unlocked.
  locked,
};

class GnomeDisplayServer : public DisplayServer {
 public:
  // Asks the shell when the run has not been served yet; none once the extension served it.
  virtual ExtensionProblem extensionProblem() = 0;
};

// Nothing is connected before startConnecting (or the first call that needs the shell).
std::unique_ptr<GnomeDisplayServer> makeGnomeDisplayServer(std::unique_ptr<DisplayServer> xwayland);

}  // namespace platform::linux_desktop
