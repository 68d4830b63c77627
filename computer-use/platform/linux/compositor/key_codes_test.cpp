// Characters looked up in real XKB layouts (xkb's rules, as the compositors compile them).

#include "platform/linux/compositor/key_codes.h"

#include <gtest/gtest.h>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop::compositor {
namespace {

// evdev codes.
constexpr uint32_t keyA = 30, key2 = 3, keyQ = 16, keyE = 18, keyY = 21, keyZ = 44;
constexpr uint32_t leftShift = 42, leftControl = 29, leftAlt = 56, leftMeta = 125, altGr = 100;

struct Row {
  const char* layout;
  uint32_t active;
  uint32_t keysym;
  std::optional<KeyCodes::Stroke> expected;
};

TEST(KeyCodes, FindsTheKeyAndTheFewestModifiersThatTypeACharacterInTheActiveLayout) {
  const Row rows[] = {
      {"us", 0, 'a', KeyCodes::Stroke{keyA, {}}},
      {"us", 0, 'A', KeyCodes::Stroke{keyA, {leftShift}}},
      {"us", 0, '@', KeyCodes::Stroke{key2, {leftShift}}},
      // The Unicode keysym of a character is the named one.
      {"us", 0, 0x1000061, KeyCodes::Stroke{keyA, {}}},
      {"us", 0, 0xe9, std::nullopt},
      // AltGr is the third level's key.
      {"de", 0, '@', KeyCodes::Stroke{keyQ, {altGr}}},
      {"de", 0, 0x10020ac, KeyCodes::Stroke{keyE, {altGr}}},
      {"fr", 0, 0xe9, KeyCodes::Stroke{key2, {}}},
      // The active layout decides: z is where y is on a German keyboard.
      {"us,de", 0, 'z', KeyCodes::Stroke{keyZ, {}}},
      {"us,de", 1, 'z', KeyCodes::Stroke{keyY, {}}},
      {"us,de", 1, '@', KeyCodes::Stroke{keyQ, {altGr}}},
  };
  for (const Row& row : rows) {
    auto codes = KeyCodes::fromNames(row.layout, nullptr, row.active);
    ASSERT_TRUE(codes) << row.layout;
    auto stroke = codes->stroke(row.keysym);
    EXPECT_EQ(stroke.has_value(), row.expected.has_value()) << row.layout << " " << std::hex << row.keysym;
    if (stroke && row.expected) {
      EXPECT_EQ(stroke->key, row.expected->key) << row.layout << " " << std::hex << row.keysym;
      EXPECT_EQ(stroke->held, row.expected->held) << row.layout << " " << std::hex << row.keysym;
    }
  }
}

TEST(KeyCodes, NamesTheLeftKeyOfEachChordModifier) {
  auto codes = KeyCodes::fromNames("us", nullptr, 0);
  ASSERT_TRUE(codes);
  EXPECT_EQ(codes->modifierKey(Modifier::shift), leftShift);
  EXPECT_EQ(codes->modifierKey(Modifier::control), leftControl);
  EXPECT_EQ(codes->modifierKey(Modifier::alt), leftAlt);
  EXPECT_EQ(codes->modifierKey(Modifier::super), leftMeta);
  EXPECT_FALSE(KeyCodes::fromText("not a keymap", 0));
}

}  // namespace
}  // namespace platform::linux_desktop::compositor
