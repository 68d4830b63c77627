#pragma once
// The window server's list of windows of every process.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/value.h"

namespace platform {

namespace WindowListOption {
inline constexpr uint32_t onScreenOnly = 1;
inline constexpr uint32_t excludeDesktopElements = 16;
}  // namespace WindowListOption

inline constexpr uint32_t nullWindowId = 0;

// Keys of one window's dictionary.
namespace WindowKey {
inline const std::string ownerPid = "kCGWindowOwnerPID";
inline const std::string layer = "kCGWindowLayer";
inline const std::string number = "kCGWindowNumber";
inline const std::string bounds = "kCGWindowBounds";
inline const std::string name = "kCGWindowName";
inline const std::string isOnscreen = "kCGWindowIsOnscreen";
}  // namespace WindowKey

// Keys of the bounds dictionary; values are numbers in global screen points.
namespace BoundsKey {
inline const std::string x = "X";
inline const std::string y = "Y";
inline const std::string width = "Width";
inline const std::string height = "Height";
}  // namespace BoundsKey

// Why a window of the list is not shown, or not in full, as far as the window server can tell:
// covered is another window drawn over part of it where the system keeps no window's own pixels.
enum class HiddenReason { unknown, minimised, otherDesktop, covered };

// What a session may withhold from a program until the user has done a setup step.
namespace Permission {
inline constexpr unsigned screenCapture = 1;  // windows' pixels
inline constexpr unsigned input = 2;          // keys and the pointer sent as the user's
inline constexpr unsigned windowList = 4;     // the windows with their frames, and acting on them at all
}  // namespace Permission

// The setup step that gives them.
enum class PermissionSetup {
  // KDE Plasma: a desktop file naming the program and the interfaces it uses, which the install
  // step puts in place.
  kdeDesktopFile,
  // GNOME Shell serves the program only through the program's extension, which is:
  // installed and known to the shell, but turned off: the user enables it;
  gnomeExtensionOff,
  // installed or updated since the shell started, which loads extensions at start: the user logs
  // out and in;
  gnomeLogInAgain,
  // missing, broken, or installed for another copy of the program: the install step puts it in place;
  gnomeExtensionMissing,
  // turned off by the shell while the screen is locked: the user unlocks it.
  gnomeScreenLocked,
};

struct MissingPermissions {
  unsigned permissions = 0;  // Permission bits; 0 when none is missing
  PermissionSetup setup = PermissionSetup::kdeDesktopFile;
};

class WindowServer {
 public:
  virtual ~WindowServer() = default;

  // An array with one dictionary per window, front to back, or none when the window server
  // cannot be asked. Never throws; a window that vanishes during the query is left out.
  virtual std::optional<Value> copyWindowInfo(uint32_t options, uint32_t relativeToWindow) = 0;

  // Whether the window is minimised, on a desktop other than the shown one, or covered where only
  // what is on top can be captured; unknown when it is none of these, is gone, or the window
  // server does not say.
  virtual HiddenReason hiddenReason(uint32_t windowId) = 0;

  // Which of the wanted permissions (Permission bits) the session withholds from this program,
  // and the step that gives them; none where the session needs no step, or cannot say.
  virtual MissingPermissions missingPermissions(unsigned wanted) = 0;

  // Whether the window server can be asked at all; false when it did not answer within its
  // limit (every other call then gives absence at once).
  virtual bool answers() = 0;
};

// The platform's rectangle-from-dictionary conversion: four numbers under the bounds keys.
std::optional<Rect> rectFromDictionary(const Value& value);

}  // namespace platform
