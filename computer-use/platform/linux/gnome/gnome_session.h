#pragma once
// Whether GNOME Shell runs the session, as GNOME's own programs find it: its name on the session
// bus has an owner. Apart from GNOME's display server, which the program loads only in GNOME's
// session.

namespace platform::linux_desktop::gnome {

// False without a session bus, or one that did not answer within the seconds.
bool runsTheSession(double seconds);

}  // namespace platform::linux_desktop::gnome
