// The core's keys and characters as keysyms and modifiers.

#include "platform/linux/input/keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {
namespace {

TEST(Keys, TranslatesKeyCodesFlagsAndCharacters) {
  EXPECT_EQ(keysymForMacKeyCode(0), uint32_t{XKB_KEY_a});
  EXPECT_EQ(keysymForMacKeyCode(51), uint32_t{XKB_KEY_BackSpace});
  EXPECT_EQ(keysymForMacKeyCode(116), uint32_t{XKB_KEY_Prior});
  EXPECT_FALSE(keysymForMacKeyCode(10));
  EXPECT_EQ(modifiersOf(0x100000), Modifier::control);
  EXPECT_EQ(modifiersOf(0x1E0000), Modifier::control | Modifier::alt | Modifier::shift);
  EXPECT_EQ(keysymForCodePoint(U'é'), 0xe9u);
  EXPECT_EQ(keysymForCodePoint(U'\n'), uint32_t{XKB_KEY_Return});
  EXPECT_EQ(keysymForCodePoint(U'😀'), 0x0101F600u);
  EXPECT_EQ(keysymForCodePoint(0x07), uint32_t{XKB_KEY_NoSymbol});
  // Surrogate pairs are one character; a carriage return and line feed are one line break.
  EXPECT_EQ(codePoints(u"a\r\nb\U0001F600\n"), U"a\rb\U0001F600\n");
  EXPECT_EQ(codePoints(u"\xD83D"), U"\xD83D");
}

}  // namespace
}  // namespace platform::linux_desktop
