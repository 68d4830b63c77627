#include "platform/linux/wlroots/key_table.h"

#include <cstdio>

namespace platform::linux_desktop::wayland {
namespace {

struct ModifierKey {
  uint32_t keysym;
  const char* modifier;
};
// Shift_L, Control_L, Alt_L and Super_L, with the core modifiers of ModifierMask.
constexpr ModifierKey modifierKeys[] = {{0xffe1, "Shift"}, {0xffe3, "Control"}, {0xffe9, "Mod1"}, {0xffeb, "Mod4"}};

// The keys of chords: BackSpace, Tab, Return, Escape, Home, the arrows, Page_Up, Page_Down,
// End, Delete.
constexpr uint32_t namedKeys[] = {0xff08, 0xff09, 0xff0d, 0xff1b, 0xff50, 0xff51, 0xff52,
                                  0xff53, 0xff54, 0xff55, 0xff56, 0xff57, 0xffff};

}  // namespace

// Toolkits match shortcuts against a table of the map they built once (GTK 3 on Wayland does
// not build it again when the map changes): the keys of chords are there from the start, with
// printable ASCII, and only other characters change the map.
KeyTable::KeyTable() {
  uint32_t code = firstKeycode;
  for (const ModifierKey& m : modifierKeys) keys_[code++] = m.keysym;
  for (uint32_t sym : namedKeys) keys_[code++] = sym;
  for (uint32_t sym = 0x20; sym <= 0x7e; ++sym) keys_[code++] = sym;
  fixedKeys_ = code - firstKeycode;
}

std::optional<uint32_t> KeyTable::keycode(uint32_t keysym, bool& changed) {
  changed = false;
  for (const auto& [code, sym] : keys_)
    if (sym == keysym) return code;
  auto freeCode = [&]() -> std::optional<uint32_t> {
    for (uint32_t code = firstKeycode + fixedKeys_; code <= lastKeycode; ++code)
      if (!keys_.contains(code)) return code;
    return std::nullopt;
  };
  auto code = freeCode();
  if (!code) {
    // Full: the keys not held make room, the fixed ones stay.
    for (auto it = keys_.begin(); it != keys_.end();) {
      const bool keep = it->first < firstKeycode + fixedKeys_ || held_[it->first];
      it = keep ? std::next(it) : keys_.erase(it);
    }
    code = freeCode();
    if (!code) return std::nullopt;
  }
  keys_[*code] = keysym;
  changed = true;
  return code;
}

void KeyTable::setHeld(uint32_t keycode, bool held) { held_[keycode] = held; }

std::string KeyTable::keymapText() const {
  std::string keycodes, symbols;
  char line[128];
  for (const auto& [code, sym] : keys_) {
    std::snprintf(line, sizeof(line), "    <K%u> = %u;\n", code, code);
    keycodes += line;
    // Numbers name keysyms by value, so no table of names is needed.
    std::snprintf(line, sizeof(line), "    key <K%u> { [ 0x%x ] };\n", code, sym);
    symbols += line;
  }
  uint32_t code = firstKeycode;
  for (const ModifierKey& m : modifierKeys) {
    std::snprintf(line, sizeof(line), "    modifier_map %s { <K%u> };\n", m.modifier, code++);
    symbols += line;
  }
  return "xkb_keymap {\n"
         "  xkb_keycodes \"dorv\" {\n    minimum = 8;\n    maximum = 255;\n" +
         keycodes +
         "  };\n"
         "  xkb_types \"dorv\" { include \"complete\" };\n"
         "  xkb_compatibility \"dorv\" { include \"complete\" };\n"
         "  xkb_symbols \"dorv\" {\n" +
         symbols +
         "  };\n"
         "};\n";
}

}  // namespace platform::linux_desktop::wayland
