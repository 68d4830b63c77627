#pragma once
// Keysyms as keycodes of the server's current keyboard map, through a spare keycode borrowed for
// the moment when the map has none.

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform::linux_desktop {

struct KeyStroke {
  KeyCode code = 0;
  unsigned int state = 0;  // ShiftMask when the keysym sits on the shifted level
};

// A copy of the server's core keyboard map.
class KeyboardMap {
 public:
  static std::optional<KeyboardMap> read(Display* display);

  // A key of the map that types the keysym on its first or second level.
  std::optional<KeyStroke> stroke(KeySym sym) const;
  // The keycodes without any keysym, highest first: free to be borrowed.
  std::vector<KeyCode> spareKeycodes() const;

  int keysymsPerKeycode() const { return perCode_; }
  const std::vector<KeySym>& keysyms() const { return syms_; }
  bool operator==(const KeyboardMap&) const = default;

 private:
  int min_ = 0;
  int perCode_ = 0;
  std::vector<KeySym> syms_;
};

// Types a keysym: with a key of the current map when it has one, else through a spare keycode
// borrowed for the keysym. Borrowing is display-wide: the keyboard-map lock (a root-window
// property naming a window of the holder's connection, so that it dies with the holder) is held,
// the borrowed codes recorded on the root window, and the body run. The codes of one text stay
// borrowed for the next characters (see finishBorrowing) and are given back together once the
// owner of handledBy has handled the events (toolkits translate a keycode with the map of the
// moment they read it). Whoever takes the lock next gives back what a killed holder left. False
// when neither is possible (the body is not run).
bool withKeyFor(KeySym sym, Window handledBy, const std::function<void(const KeyStroke&)>& body);

// Gives back, on the run's connection, the codes borrowed for the text being typed, and the lock:
// before the run does anything else with the display. Nothing on any other thread than the one
// that typed.
void finishBorrowing();

inline constexpr double keymapLockLimitSeconds = 5.0;

// Gives back the keycodes this run has borrowed: from the thread that typed, as finishBorrowing;
// from another (a run ended while it may be typing) on a connection of its own, the record then
// staying for the next run, in case this one changes the map again before it has ended.
void giveBackBorrowedKeysNow();

}  // namespace platform::linux_desktop
