#pragma once
// Keys of the core's events in the terms of every display server: the macOS virtual key codes
// of the key table as keysyms, modifier flags as Modifier bits, characters as keysyms.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::linux_desktop {

// The keysym of a macOS virtual key code of the US layout, for the codes of the key table.
std::optional<uint32_t> keysymForMacKeyCode(uint16_t code);

// Command and control both mean Control (what Ctrl+L does on Linux is what Cmd+L does on a
// Mac), alternate means Alt, shift means Shift; other flags are dropped.
unsigned modifiersOf(uint64_t flags);

// The keysym that types one Unicode code point: Latin-1 directly, other characters as
// Unicode keysyms, line breaks as Return, tab as Tab; no symbol (0) for other control characters.
uint32_t keysymForCodePoint(char32_t c);

// UTF-16 units → code points; a carriage return and line feed together are one line break.
std::u32string codePoints(const std::u16string& units);

}  // namespace platform::linux_desktop
