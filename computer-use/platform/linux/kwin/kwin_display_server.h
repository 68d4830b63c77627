#pragma once
// The display server of a KDE Plasma Wayland session (KWin 5.27): the window list and
// activation through KWin scripts loaded over D-Bus, capture through KWin's screenshot
// interface, keys and the pointer through KWin's fake input, typed through the session's own
// keyboard map. Xwayland windows are KWin's windows too, and `xwayland`, the X11 display server
// of Xwayland's display when there is one, serves them where X does better: events that need no
// focus, the X window's identity, and their capture when KWin refuses it.
//
// Capture and fake input are restricted: KWin grants them to a program whose installed desktop
// file (Exec naming the program's path) lists them, and refuses them to any other.

#include <memory>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// What KWin refuses the program, for lack of its desktop file.
namespace KWinRefusal {
inline constexpr unsigned capture = 1;  // org.kde.KWin.ScreenShot2
inline constexpr unsigned input = 2;    // org_kde_kwin_fake_input
}  // namespace KWinRefusal

class KWinDisplayServer : public DisplayServer {
 public:
  // KWinRefusal bits: asks KWin (a capture of no window, the Wayland globals) when the run has
  // not met a refusal yet; 0 when KWin grants both, or does not answer.
  virtual unsigned refusals() = 0;
};

// Nothing is connected before startConnecting (or the first call that needs KWin).
std::unique_ptr<KWinDisplayServer> makeKWinDisplayServer(std::unique_ptr<DisplayServer> xwayland);

}  // namespace platform::linux_desktop
