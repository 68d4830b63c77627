#pragma once
// The shell's windows as the extension lists them (its Windows call, as JSON).
//
// Window ids: an Xwayland window keeps its X window id, so that the X11 parts serve it by that
// number; a native window's is the shell's window id folded to 31 bits with the top bit set (X
// resource ids never have their top three bits set, so the two kinds cannot collide, and the
// shell numbers its windows one after the other).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace platform::linux_desktop::gnome {

inline constexpr uint32_t nativeWindowBit = 0x80000000u;
bool isNativeWindowId(uint32_t id);

struct Window {
  uint32_t id = 0;
  bool xwayland = false;
  std::optional<int32_t> pid;
  // In the core's numbering (WindowLayer).
  int layer = 0;
  std::string title;
  // WM_CLASS halves of an X client; both the app id of a native one.
  std::string wmClass;
  std::string wmInstance;
  // The application id GTK gives (a GApplication's), else "".
  std::string gtkApplicationId;
  // The desktop file the shell matched the window with, without ".desktop" ("" when none).
  std::string desktopId;
  // Layout coordinates: the frame (with the shell's decoration, without a toolkit's shadow), the
  // client's own window (a native client's buffer, a toolkit's shadow included; an X client's
  // window) and the frame without the shell's decoration.
  Rect frame;
  Rect client;
  Rect content;
  bool minimised = false;
  bool onActiveWorkspace = true;
  // Not minimised, on the shown workspace, not hidden by the shell.
  bool shown = false;
};

struct Windows {
  // Front to back.
  std::vector<Window> windows;
  // The window with the keyboard focus.
  std::optional<uint32_t> focus;
  // Whether input reaches it: no grab of the shell (the overview, a dialog of its own) holds it.
  bool focusTakesInput = false;

  const Window* find(uint32_t id) const;
};

// None for an answer that is not a list of windows.
std::optional<Windows> parseWindows(const std::string& json);

}  // namespace platform::linux_desktop::gnome
