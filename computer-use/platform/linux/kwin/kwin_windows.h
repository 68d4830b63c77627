#pragma once
// KWin's windows as the scripts of the run read them (workspace.clientList() of KWin 5), and
// the scripts that read and activate them.
//
// Window ids: an Xwayland window keeps its X window id, so that the X11 parts serve it by that
// number. A native window has no number of 32 bits in KWin, only its internal id (a random
// UUID, fixed for the window's life): its id is the UUID's first 31 bits with the top bit set.
// X resource ids never have their top three bits set, so the two kinds cannot collide; two
// native windows share an id once in two billion pairs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace platform::linux_desktop::kwin {

inline constexpr uint32_t nativeWindowBit = 0x80000000u;
bool isNativeWindowId(uint32_t id);

struct Window {
  uint32_t id = 0;
  // KWin's internal id, which ScreenShot2 takes.
  std::string handle;
  bool xwayland = false;
  std::optional<int32_t> pid;
  // In the core's numbering (WindowLayer).
  int layer = 0;
  std::string title;
  // WM_CLASS halves of an X client; both the app id of a native one.
  std::string resourceName;
  std::string resourceClass;
  // The desktop file KWin matched the window with ("" when none).
  std::string desktopFile;
  // Layout coordinates: the frame (with KWin's decoration, without the toolkit's shadow) and
  // the client's own surface (a native client's buffer, an X client's window, a toolkit's
  // shadow included). KWin 5.27's scripts are not told the area inside the decoration.
  Rect frame;
  Rect buffer;
  bool minimised = false;
  bool onCurrentDesktop = true;
  // Not minimised, on the shown desktop, not hidden by KWin.
  bool shown = false;
};

struct Windows {
  // Front to back.
  std::vector<Window> windows;
  std::optional<uint32_t> active;

  const Window* find(uint32_t id) const;
};

// The script whose answer parseWindows reads.
std::string listingScript();
// None for an answer that is not the listing script's.
std::optional<Windows> parseWindows(const std::string& answer);

// The script that activates the window (KWin shows its desktop and raises it) and answers
// Activation::active once it is the active window, or, not `untilActive`, Activation::requested
// as soon as KWin was asked; Activation::gone when there is no such window.
std::string activationScript(uint32_t id, bool untilActive);
namespace Activation {
inline constexpr const char* active = "active";
inline constexpr const char* requested = "requested";
inline constexpr const char* gone = "gone";
}  // namespace Activation

}  // namespace platform::linux_desktop::kwin
