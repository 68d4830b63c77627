#pragma once
// The client windows as the X server's own tree holds them, for a session whose window manager
// keeps no EWMH client list: none at all, or one of the old kind.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace platform::linux_desktop {

struct ServerTree {
  // Front to back: windows a window manager manages (they carry WM_STATE, inside its frame or
  // not), and where none does, the shown top-level windows that are not menus or tooltips.
  std::vector<Window> clients;
  // The root's child that holds each client (its frame, or the client itself), in the same order.
  std::vector<Window> tops;
};

// In three round trips at most; empty without an X server.
ServerTree readServerTree();

// The client that has the input focus, or the one under the pointer when the focus follows it;
// none when the focus is on no client.
std::optional<Window> focusedClient(const ServerTree& tree);

}  // namespace platform::linux_desktop
