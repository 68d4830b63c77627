#pragma once
// Which keys of the session's keyboard map type a keysym: KWin's fake input and GNOME Shell's
// virtual keyboard press keys by their evdev codes and type what the compositor's own map makes of
// them, so characters are looked up in that map (the one the compositor hands its clients'
// keyboards), in the layout the compositor has active.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;

namespace platform::linux_desktop::compositor {

class KeyCodes {
 public:
  // None for a map xkbcommon does not compile.
  static std::unique_ptr<KeyCodes> fromText(const std::string& keymap, uint32_t layout);
  // A map of xkb's rules, for the tests.
  static std::unique_ptr<KeyCodes> fromNames(const char* layout, const char* variant, uint32_t active);
  ~KeyCodes();
  KeyCodes(const KeyCodes&) = delete;
  KeyCodes& operator=(const KeyCodes&) = delete;

  // A key and the modifier keys to hold with it, as evdev codes.
  struct Stroke {
    uint32_t key = 0;
    std::vector<uint32_t> held;
    bool operator==(const Stroke&) const = default;
  };
  // The stroke that types the keysym (a Unicode keysym also matches the named one of its
  // character); the fewest modifiers win. None when no key of the layout has it.
  std::optional<Stroke> stroke(uint32_t keysym) const;
  // The character a keysym types, in UTF-8; "" for one that types none.
  static std::string character(uint32_t keysym);
  // The key of a chord's modifier (a Modifier bit), none when the map has none.
  std::optional<uint32_t> modifierKey(unsigned modifier) const;

 private:
  KeyCodes(xkb_context* context, xkb_keymap* keymap, uint32_t layout);
  // The keys whose press sets modifiers, with the modifiers each sets.
  void findModifierKeys();
  bool types(const Stroke& stroke, uint32_t keysym) const;

  xkb_context* context_;
  xkb_keymap* keymap_;
  uint32_t layout_;
  struct ModifierKey {
    uint32_t keycode;
    uint32_t keysym;
    uint32_t mask;
  };
  std::vector<ModifierKey> modifierKeys_;
};

}  // namespace platform::linux_desktop::compositor
