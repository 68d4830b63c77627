#include "platform/linux/compositor/key_codes.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop::compositor {
namespace {

// XKB keycodes are evdev codes plus 8; fake input takes evdev codes.
constexpr uint32_t evdevOffset = 8;

// Keys whose press sets a modifier, as a keyboard map names them on their first level.
constexpr uint32_t modifierKeysyms[] = {
    XKB_KEY_Shift_L, XKB_KEY_Shift_R, XKB_KEY_Control_L,        XKB_KEY_Control_R,
    XKB_KEY_Alt_L,   XKB_KEY_Alt_R,   XKB_KEY_Super_L,          XKB_KEY_Super_R,
    XKB_KEY_Meta_L,  XKB_KEY_Meta_R,  XKB_KEY_ISO_Level3_Shift, XKB_KEY_ISO_Level5_Shift};

// A chord's modifiers and the keys that hold them, left ones first.
struct ChordModifier {
  unsigned modifier;
  uint32_t keysyms[2];
};
constexpr ChordModifier chordModifiers[] = {{Modifier::shift, {XKB_KEY_Shift_L, XKB_KEY_Shift_R}},
                                            {Modifier::control, {XKB_KEY_Control_L, XKB_KEY_Control_R}},
                                            {Modifier::alt, {XKB_KEY_Alt_L, XKB_KEY_Meta_L}},
                                            {Modifier::super, {XKB_KEY_Super_L, XKB_KEY_Super_R}}};

// X clients of Xwayland know keycodes up to 255 only: keys beyond never type for them.
constexpr xkb_keycode_t lastXKeycode = 255;

// The keys of a real keyboard; xkb's pc symbols add virtual ones (<LVL3>, <MDSW>...) that hold
// modifiers for the map, which the compositor would type too, but a real key is what clients expect.
bool isRealKey(xkb_keymap* keymap, xkb_keycode_t key) {
  const char* name = xkb_keymap_key_get_name(keymap, key);
  if (name == nullptr) return false;
  for (const char* virtualKey : {"LVL3", "LVL5", "MDSW", "ALT", "META", "SUPR", "HYPR"})
    if (std::strcmp(name, virtualKey) == 0) return false;
  return true;
}

xkb_keycode_t lastKey(xkb_keymap* keymap) { return std::min(xkb_keymap_max_keycode(keymap), lastXKeycode); }

// xkbcommon writes its complaints about a map to standard error, which the program keeps clean.
xkb_context* quietContext() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context != nullptr) xkb_context_set_log_fn(context, [](xkb_context*, xkb_log_level, const char*, va_list) {});
  return context;
}

bool sameCharacter(uint32_t a, uint32_t b) {
  if (a == b) return true;
  const uint32_t ca = xkb_keysym_to_utf32(a);
  return ca != 0 && ca == xkb_keysym_to_utf32(b);
}

// The layout a key uses while the map's layout is `layout`: keys with fewer wrap to the first.
uint32_t keyLayout(xkb_keymap* keymap, xkb_keycode_t key, uint32_t layout) {
  const uint32_t count = xkb_keymap_num_layouts_for_key(keymap, key);
  return layout < count ? layout : 0;
}

uint32_t firstLevelKeysym(xkb_keymap* keymap, xkb_keycode_t key, uint32_t layout) {
  const xkb_keysym_t* syms = nullptr;
  if (xkb_keymap_num_layouts_for_key(keymap, key) == 0) return XKB_KEY_NoSymbol;
  const int n = xkb_keymap_key_get_syms_by_level(keymap, key, keyLayout(keymap, key, layout), 0, &syms);
  return n == 1 ? syms[0] : XKB_KEY_NoSymbol;
}

}  // namespace

KeyCodes::KeyCodes(xkb_context* context, xkb_keymap* keymap, uint32_t layout)
    : context_(context), keymap_(keymap), layout_(layout < xkb_keymap_num_layouts(keymap) ? layout : 0) {
  findModifierKeys();
}

KeyCodes::~KeyCodes() {
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

std::unique_ptr<KeyCodes> KeyCodes::fromText(const std::string& keymap, uint32_t layout) {
  xkb_context* context = quietContext();
  if (context == nullptr) return nullptr;
  xkb_keymap* map =
      xkb_keymap_new_from_string(context, keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (map == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::unique_ptr<KeyCodes>(new KeyCodes(context, map, layout));
}

std::unique_ptr<KeyCodes> KeyCodes::fromNames(const char* layout, const char* variant, uint32_t active) {
  xkb_context* context = quietContext();
  if (context == nullptr) return nullptr;
  const xkb_rule_names names{"evdev", "pc105", layout, variant, nullptr};
  xkb_keymap* map = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (map == nullptr) {
    xkb_context_unref(context);
    return nullptr;
  }
  return std::unique_ptr<KeyCodes>(new KeyCodes(context, map, active));
}

void KeyCodes::findModifierKeys() {
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_); key <= lastKey(keymap_); ++key) {
    if (!isRealKey(keymap_, key)) continue;
    const uint32_t sym = firstLevelKeysym(keymap_, key, layout_);
    if (std::find(std::begin(modifierKeysyms), std::end(modifierKeysyms), sym) == std::end(modifierKeysyms)) continue;
    // What pressing it does, as the compositor's own state will see it.
    xkb_state* state = xkb_state_new(keymap_);
    if (state == nullptr) continue;
    xkb_state_update_mask(state, 0, 0, 0, 0, 0, layout_);
    xkb_state_update_key(state, key, XKB_KEY_DOWN);
    const uint32_t mask = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
    xkb_state_unref(state);
    if (mask != 0) modifierKeys_.push_back({key, sym, mask});
  }
}

bool KeyCodes::types(const Stroke& stroke, uint32_t keysym) const {
  xkb_state* state = xkb_state_new(keymap_);
  if (state == nullptr) return false;
  xkb_state_update_mask(state, 0, 0, 0, 0, 0, layout_);
  for (uint32_t held : stroke.held) xkb_state_update_key(state, held + evdevOffset, XKB_KEY_DOWN);
  const bool typed = sameCharacter(xkb_state_key_get_one_sym(state, stroke.key + evdevOffset), keysym);
  xkb_state_unref(state);
  return typed;
}

std::optional<KeyCodes::Stroke> KeyCodes::stroke(uint32_t keysym) const {
  std::optional<Stroke> best;
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_); key <= lastKey(keymap_); ++key) {
    if (xkb_keymap_num_layouts_for_key(keymap_, key) == 0 || !isRealKey(keymap_, key)) continue;
    const uint32_t layout = keyLayout(keymap_, key, layout_);
    const uint32_t levels = xkb_keymap_num_levels_for_key(keymap_, key, layout);
    for (uint32_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_, key, layout, level, &syms) != 1 || !sameCharacter(syms[0], keysym))
        continue;
      xkb_mod_mask_t masks[16];
      const size_t count = xkb_keymap_key_get_mods_for_level(keymap_, key, layout, level, masks, std::size(masks));
      for (size_t m = 0; m < count; ++m) {
        // Modifier keys that together set the level's modifiers and no others.
        Stroke candidate{key - evdevOffset, {}};
        uint32_t covered = 0;
        for (const ModifierKey& modifier : modifierKeys_) {
          if ((modifier.mask & ~masks[m]) != 0 || (modifier.mask & ~covered) == 0) continue;
          candidate.held.push_back(modifier.keycode - evdevOffset);
          covered |= modifier.mask;
        }
        if (covered != masks[m] || !types(candidate, keysym)) continue;
        if (!best || candidate.held.size() < best->held.size()) best = candidate;
        if (best->held.empty()) return best;
      }
    }
  }
  return best;
}

std::string KeyCodes::character(uint32_t keysym) {
  char text[8];
  return xkb_keysym_to_utf8(keysym, text, sizeof(text)) > 0 ? text : "";
}

std::optional<uint32_t> KeyCodes::modifierKey(unsigned modifier) const {
  for (const ChordModifier& chord : chordModifiers) {
    if (chord.modifier != modifier) continue;
    for (uint32_t sym : chord.keysyms)
      for (const ModifierKey& key : modifierKeys_)
        if (key.keysym == sym) return key.keycode - evdevOffset;
  }
  return std::nullopt;
}

}  // namespace platform::linux_desktop::compositor
