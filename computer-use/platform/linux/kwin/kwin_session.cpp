#include "platform/linux/kwin/kwin_session.h"

#include "platform/linux/compositor/session_bus.h"

namespace platform::linux_desktop::kwin {

bool runsTheSession(double seconds) { return compositor::nameHasOwner("org.kde.KWin", seconds); }

}  // namespace platform::linux_desktop::kwin
