// The keyboard map of the X server, and keys borrowed for what it cannot type.

#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include "platform/linux/input/keys.h"
#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/keymap.h"

namespace platform::linux_desktop {
namespace {

TEST(Keymap, FindsKeysOfTheCurrentMap) {
  auto map = KeyboardMap::read(display());
  ASSERT_TRUE(map);
  auto lower = map->stroke('a'), upper = map->stroke('A');
  ASSERT_TRUE(lower && upper);
  EXPECT_EQ(lower->code, upper->code);
  EXPECT_EQ(lower->state, 0u);
  EXPECT_EQ(upper->state, unsigned(ShiftMask));
  EXPECT_FALSE(map->stroke(keysymForCodePoint(U'€')));
  EXPECT_FALSE(map->spareKeycodes().empty());
}

TEST(Keymap, BorrowedKeysLastForTheirTextAndAreGivenBackTogetherAsIsWhatAKilledRunLeft) {
  auto before = KeyboardMap::read(display());
  ASSERT_TRUE(before);
  auto spare = before->spareKeycodes();
  ASSERT_GE(spare.size(), 2u);
  // A text of two characters off the map, the first twice: each keysym has a code of its own for
  // the whole text, and every code is mapped while any character of the text is typed.
  std::vector<KeyStroke> used;
  std::optional<KeyboardMap> during;
  for (char32_t c : {U'€', U'Ω', U'€'})
    EXPECT_TRUE(withKeyFor(keysymForCodePoint(c), None, [&](const KeyStroke& s) {
      used.push_back(s);
      during = KeyboardMap::read(display());
    }));
  ASSERT_EQ(used.size(), 3u);
  ASSERT_TRUE(during);
  EXPECT_EQ(used[0].code, used[2].code);
  EXPECT_NE(used[0].code, used[1].code);
  EXPECT_EQ(during->stroke(keysymForCodePoint(U'€'))->code, used[0].code);
  EXPECT_EQ(during->stroke(keysymForCodePoint(U'Ω'))->code, used[1].code);
  finishBorrowing();
  EXPECT_EQ(KeyboardMap::read(display()), before);

  // A run killed while it held a borrowed key: its lock names a window that died with it.
  Display* killed = XOpenDisplay(nullptr);
  ASSERT_NE(killed, nullptr);
  Window root = DefaultRootWindow(killed);
  long holder = static_cast<long>(XCreateSimpleWindow(killed, root, 0, 0, 1, 1, 0, 0, 0));
  long code = spare.front();
  std::vector<KeySym> omega(static_cast<size_t>(before->keysymsPerKeycode()), keysymForCodePoint(U'Ω'));
  XChangeProperty(killed, root, XInternAtom(killed, "_DORV_KEYMAP_LOCK", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&holder), 1);
  XChangeProperty(killed, root, XInternAtom(killed, "_DORV_BORROWED_KEYS", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&code), 1);
  XChangeKeyboardMapping(killed, static_cast<KeyCode>(code), before->keysymsPerKeycode(), omega.data(), 1);
  XCloseDisplay(killed);
  EXPECT_TRUE(withKeyFor(keysymForCodePoint(U'€'), None, [](const KeyStroke&) {}));
  finishBorrowing();
  EXPECT_EQ(KeyboardMap::read(display()), before);
}

}  // namespace
}  // namespace platform::linux_desktop
