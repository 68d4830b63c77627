#pragma once
// Input delivered to the target's window by the route its toolkit accepts (InputTarget): XTest
// for toolkits that ignore synthetic events, else synthetic X events, as below.
//
// Synthetic X events are sent with XSendEvent and an event mask of 0:
// the server then hands the event to the client that created the window, and GTK3 handles it
// (with any other mask GTK3 never sees it).
//
//   move            → EnterNotify, MotionNotify
//   press / release → ButtonPress / ButtonRelease of button 1
//   drag            → MotionNotify with button 1 held
//   key down / up   → KeyPress / KeyRelease with the key's keycode and modifier state
//   a character     → a KeyPress and KeyRelease
//
// Pointer input goes to the target's client window at the location in the frame, turned into
// client coordinates here. Every event is stamped with the X server's time of the moment it is
// sent: a gesture's press and release are a few milliseconds apart and belong together. A new
// gesture that would follow the client's last press closer than GTK's double-click time waits
// out the rest of it, so two gestures never count as one double click.

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

// DisplayServer::pointer, key, typeCharacter and sendFocusChange on X11.
void deliverPointer(const PointerInput& input);
bool deliverKey(const InputTarget& target, uint32_t keysym, unsigned modifiers, bool down);
bool deliverCharacter(const InputTarget& target, uint32_t keysym);
// The X input focus itself is not changed.
bool sendFocusChange(Window window, bool gained);

}  // namespace platform::linux_desktop
