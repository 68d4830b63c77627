#pragma once
// The processes that own toplevels, as the running applications are built from them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

struct WindowOwner {
  // The owner's frontmost toplevel, preferring windows of the ordinary layer.
  uint32_t frontWindow = 0;
  bool ownsNormalWindow = false;
  // Every toplevel of the owner, front to back.
  std::vector<uint32_t> windows;
  // The front window's instance and class names; the first desktop-file ids the toolkit names on
  // one of the windows ("" when none does): it sets them on its application windows, not always
  // on its dialogs.
  WindowIdentity identity;
  // The instance and class names of its other windows, front to back, each pair once.
  std::vector<std::pair<std::string, std::string>> otherClasses;
};

// Every process owning a toplevel, by process id; empty without a window manager or compositor.
std::map<int32_t, WindowOwner> windowOwners();

// The owners and the active window, read together.
struct WindowOwners {
  std::map<int32_t, WindowOwner> owners;
  std::optional<uint32_t> active;
};
WindowOwners windowOwnersWithActive();

// The owner of the active window, or none.
std::optional<int32_t> activeWindowOwner();

// How long a window the window manager has just mapped may take to be given the focus.
inline constexpr int focusSettleMicros = 200'000;

// Spawning is not launching: waits until a process just spawned has finished launching, which
// is once it shows a toplevel (the window manager may give that window the focus, which the
// caller wants to see), once it has exited (it handed over to a running instance), or after a
// bound. True when it has exited.
bool waitUntilLaunched(int32_t pid);

// What /proc tells of a process: base names of its program file and of its first
// command-line word, its short name, and the desktop file GIO launched it from (only when
// GIO launched this very process, not an ancestor); "" for what cannot be read.
struct ProcessNames {
  std::string executable;
  std::string command;
  std::string shortName;
  std::string launchedDesktopFile;
  // The command-line words after the first.
  std::vector<std::string> arguments;
};
ProcessNames processNames(int32_t pid);

}  // namespace platform::linux_desktop
