#pragma once
// Requests to the window manager (EWMH), made as a pager makes them, and a round trip through
// it: what it was asked before (an activation, a map) has been handled once the trip is back.
// Without a manager that offers them the server is asked directly.

#include <X11/Xlib.h>

namespace platform::linux_desktop {

// Asks the window manager to activate (raise and focus) the window; a window on another desktop
// takes the user to that desktop. Whether the requests could be sent.
bool activateWindow(Window window);
// Asks the window manager to put the window on top of the stack without focusing it.
bool raiseWindow(Window window);

// Asks the window manager for a new window's frame extents (_NET_REQUEST_FRAME_EXTENTS) and
// waits for its answer: it handles requests in order, so everything asked of it before has been
// handled. False when it offers no such request or did not answer within the seconds (or a
// quarter of a second, after which it is not asked again in the run); the server's round trip
// is then made instead.
bool windowManagerRoundTrip(double seconds);

}  // namespace platform::linux_desktop
