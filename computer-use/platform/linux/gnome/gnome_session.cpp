#include "platform/linux/gnome/gnome_session.h"

#include "platform/linux/compositor/session_bus.h"

namespace platform::linux_desktop::gnome {

bool runsTheSession(double seconds) { return compositor::nameHasOwner("org.gnome.Shell", seconds); }

}  // namespace platform::linux_desktop::gnome
