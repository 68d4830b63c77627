#pragma once
// Why the shell runs without the extension serving the run, told apart as precisely as the
// shell tells: its record of the extension (org.gnome.Shell.Extensions), whether the screen is
// locked, and whether the extension is installed where the shell looks.

#include "platform/linux/gnome/shell_extension.h"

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

}  // namespace platform::linux_desktop

namespace platform::linux_desktop::gnome {

ExtensionProblem diagnose(SessionBus& bus, Greeting greeting, Clock::time_point deadline);

// The extension's uuid, as its metadata.json names it.
const char* extensionUuid();

}  // namespace platform::linux_desktop::gnome
