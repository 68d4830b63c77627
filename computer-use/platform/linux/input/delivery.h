#pragma once
// The core's events as input of the display server: what every session shares.
//
// A mouse event goes to the window its window-number field names, else to the process's key
// target (display/key_windows.h), at its window location (from the frame's top-left corner);
// its click-group field numbers its gesture. A key event goes to the process's key target; one
// that carries characters types them all, one code point after another, on its key down (its
// key up has nothing left to release).

#include <cstdint>

#include "platform/events.h"

namespace platform::linux_desktop {

// Delivers one event to a process; whether it arrives is not observed. False only for a key or
// character that no key of the keyboard can type.
bool deliverEvent(int32_t pid, const CGEvent& event);

}  // namespace platform::linux_desktop
