#pragma once
// The keyboard map of the run's virtual keyboard: the four modifier keys, the named keys of
// chords and printable ASCII, and every other keysym to type on a key of its own, all on the
// first level, so that any character types without a modifier and the user's own keyboard map
// is never touched. Keys are added as keysyms come and the map is sent again; when the keycodes
// X clients can see (up to 255) run out, added keys not held are given up.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform::linux_desktop::wayland {

// Masks of the modifiers in this map, as the virtual keyboard's modifiers request takes them:
// the core modifiers' indices, which every XKB map shares.
namespace ModifierMask {
inline constexpr uint32_t shift = 1u << 0;
inline constexpr uint32_t control = 1u << 2;
inline constexpr uint32_t alt = 1u << 3;
inline constexpr uint32_t super = 1u << 6;
}  // namespace ModifierMask

class KeyTable {
 public:
  KeyTable();

  // The XKB keycode that types the keysym, given a key when it has none; `changed` tells that
  // the map must be sent again. None when every key is held.
  std::optional<uint32_t> keycode(uint32_t keysym, bool& changed);
  void setHeld(uint32_t keycode, bool held);

  // The map in XKB's text form, for the compositor to compile.
  std::string keymapText() const;

  static constexpr uint32_t firstKeycode = 9;
  static constexpr uint32_t lastKeycode = 255;

 private:
  // Keysym by keycode; the modifier keys come first.
  std::map<uint32_t, uint32_t> keys_;
  std::map<uint32_t, bool> held_;
  uint32_t fixedKeys_ = 0;
};

}  // namespace platform::linux_desktop::wayland
