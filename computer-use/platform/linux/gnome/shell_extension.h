#pragma once
// The calls of the project's GNOME Shell extension (extension/extension.js), which serves the
// program on the session bus from inside the shell: its object on the shell's own name, every
// call bounded in time. The extension answers this program only, and only in the version the
// program was built with.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/compositor/session_bus.h"
#include "platform/linux/display/pixels.h"
#include "platform/value.h"

namespace platform::linux_desktop::gnome {

using compositor::Clock;
using compositor::deadlineIn;
using compositor::SessionBus;

// How the extension answered the run's first call.
enum class Greeting {
  // It serves the program, in the program's version.
  served,
  // The shell answered, but nothing serves the extension's object: the extension is not running.
  absent,
  // It refused the program: not the program installed beside it.
  refused,
  // It runs another version: the one the shell loaded before the program was installed anew.
  otherVersion,
  // The shell did not answer, or runs under no name on the bus.
  silent,
};

Greeting greet(SessionBus& bus, Clock::time_point deadline);

// The extension's list of windows, front to back, with the window that has the focus, as JSON
// (gnome_windows.h reads it); none without an answer.
std::optional<std::string> windowsJson(SessionBus& bus, Clock::time_point deadline);

// The layout of the session's keyboard map that the shell has active.
uint32_t layoutGroup(SessionBus& bus, Clock::time_point deadline);

namespace Activation {
inline constexpr uint32_t gone = 0;
// Asked, but the window did not take the keyboard within the wait.
inline constexpr uint32_t requested = 1;
// The window has the focus, and no grab of the shell (the overview, a dialog) holds input.
inline constexpr uint32_t active = 2;
}  // namespace Activation

// Activates the window as a pager does and waits up to the milliseconds for it to take input;
// none without an answer.
std::optional<uint32_t> activate(SessionBus& bus, uint32_t id, uint32_t waitMillis, Clock::time_point deadline);
bool raise(SessionBus& bus, uint32_t id, Clock::time_point deadline);

// The window's frame at one pixel per point of the layout (its own pixels, also where another
// window covers it); none for a window gone or without an image.
std::optional<Pixels> capture(SessionBus& bus, uint32_t id, Clock::time_point deadline);

// A key press (true) or release, by evdev code.
using KeyEvent = std::pair<uint32_t, bool>;
// Sends the keys through the shell's virtual keyboard, if the window takes input (any window for
// id 0); whether they were sent.
bool keys(SessionBus& bus, uint32_t id, const std::vector<KeyEvent>& events, Clock::time_point deadline);

namespace PointerAction {
inline constexpr uint32_t move = 0;
inline constexpr uint32_t press = 1;
inline constexpr uint32_t release = 2;
}  // namespace PointerAction

// Moves the shell's virtual pointer to the point of the layout, then presses or releases the
// left button; a press only while the window takes input. Whether it was done.
bool pointer(SessionBus& bus, uint32_t id, Point point, uint32_t action, Clock::time_point deadline);

// Hands the text to the window through the shell's input method; false when the window does not
// take input or has no text field that takes text so.
bool commit(SessionBus& bus, uint32_t id, const std::string& text, Clock::time_point deadline);

// Puts the text on the clipboard, presses the keys (the paste chord) and gives the user's
// clipboard back once the window has read the text, or after the wait; whether it read it.
bool paste(SessionBus& bus, uint32_t id, const std::string& text, const std::vector<KeyEvent>& pasteKeys,
           uint32_t waitMillis, Clock::time_point deadline);

}  // namespace platform::linux_desktop::gnome
