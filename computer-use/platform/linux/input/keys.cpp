#include "platform/linux/input/keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <map>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {

std::optional<uint32_t> keysymForMacKeyCode(uint16_t code) {
  static const std::map<uint16_t, uint32_t> table = {
      {0, XKB_KEY_a},          {1, XKB_KEY_s},          {2, XKB_KEY_d},
      {3, XKB_KEY_f},          {4, XKB_KEY_h},          {5, XKB_KEY_g},
      {6, XKB_KEY_z},          {7, XKB_KEY_x},          {8, XKB_KEY_c},
      {9, XKB_KEY_v},          {11, XKB_KEY_b},         {12, XKB_KEY_q},
      {13, XKB_KEY_w},         {14, XKB_KEY_e},         {15, XKB_KEY_r},
      {16, XKB_KEY_y},         {17, XKB_KEY_t},         {18, XKB_KEY_1},
      {19, XKB_KEY_2},         {20, XKB_KEY_3},         {21, XKB_KEY_4},
      {22, XKB_KEY_6},         {23, XKB_KEY_5},         {24, XKB_KEY_equal},
      {25, XKB_KEY_9},         {26, XKB_KEY_7},         {27, XKB_KEY_minus},
      {28, XKB_KEY_8},         {29, XKB_KEY_0},         {30, XKB_KEY_bracketright},
      {31, XKB_KEY_o},         {32, XKB_KEY_u},         {33, XKB_KEY_bracketleft},
      {34, XKB_KEY_i},         {35, XKB_KEY_p},         {36, XKB_KEY_Return},
      {37, XKB_KEY_l},         {38, XKB_KEY_j},         {39, XKB_KEY_apostrophe},
      {40, XKB_KEY_k},         {41, XKB_KEY_semicolon}, {43, XKB_KEY_comma},
      {44, XKB_KEY_slash},     {45, XKB_KEY_n},         {46, XKB_KEY_m},
      {47, XKB_KEY_period},    {48, XKB_KEY_Tab},       {49, XKB_KEY_space},
      {51, XKB_KEY_BackSpace}, {53, XKB_KEY_Escape},    {115, XKB_KEY_Home},
      {116, XKB_KEY_Prior},    {119, XKB_KEY_End},      {121, XKB_KEY_Next},
      {123, XKB_KEY_Left},     {124, XKB_KEY_Right},    {125, XKB_KEY_Down},
      {126, XKB_KEY_Up},
  };
  auto it = table.find(code);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

unsigned modifiersOf(uint64_t flags) {
  constexpr uint64_t shift = 0x20000, control = 0x40000, alternate = 0x80000, command = 0x100000;
  unsigned modifiers = 0;
  if (flags & (command | control)) modifiers |= Modifier::control;
  if (flags & alternate) modifiers |= Modifier::alt;
  if (flags & shift) modifiers |= Modifier::shift;
  return modifiers;
}

uint32_t keysymForCodePoint(char32_t c) {
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return c;
  switch (c) {
    case U'\r':
    case U'\n': return XKB_KEY_Return;
    case U'\t': return XKB_KEY_Tab;
    case 0x08: return XKB_KEY_BackSpace;
    case 0x1b: return XKB_KEY_Escape;
    case 0x7f: return XKB_KEY_Delete;
    default: break;
  }
  if (c < 0x20 || (c >= 0x80 && c < 0xa0) || c > 0x10ffff) return XKB_KEY_NoSymbol;
  return 0x01000000 | c;
}

std::u32string codePoints(const std::u16string& units) {
  std::u32string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (c == U'\n' && !out.empty() && out.back() == U'\r') continue;
    out += c;
  }
  return out;
}

}  // namespace platform::linux_desktop
