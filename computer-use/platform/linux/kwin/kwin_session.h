#pragma once
// Whether KWin runs the session, as KDE's own programs find it: its name on the session bus has
// an owner. Apart from KWin's display server, which the program loads only in KWin's session.

namespace platform::linux_desktop::kwin {

// False without a session bus, or one that did not answer within the seconds.
bool runsTheSession(double seconds);

}  // namespace platform::linux_desktop::kwin
