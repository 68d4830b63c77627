// Where a process's key events go.

#include "platform/linux/display/key_windows.h"

#include <gtest/gtest.h>

namespace platform::linux_desktop {
namespace {

Toplevel window(uint32_t id, int32_t pid, bool shown) {
  Toplevel t;
  t.id = id;
  t.pid = pid;
  t.shown = shown;
  return t;
}

TEST(KeyTarget, TheKeyWindowWhileItIsOneOfTheProcesssToplevelsElseTheTopmostShownElseTheTopmost) {
  // Each row is a process of its own: the key windows are the run's.
  constexpr int32_t other = 99;
  struct Row {
    const char* why;
    int32_t pid;
    std::optional<uint32_t> keyWindow;
    std::vector<Toplevel> frontToBack;
    std::optional<uint32_t> expected;
  };
  const std::vector<Row> rows = {
      {"the key window, below a shown one", 41, 3, {window(1, 41, true), window(3, 41, true)}, 3},
      {"the key window, even hidden", 42, 3, {window(1, 42, true), window(3, 42, false)}, 3},
      {"a key window that is gone", 43, 9, {window(1, 43, false), window(2, 43, true)}, 2},
      {"a key window of another process now", 44, 5, {window(5, other, true), window(2, 44, true)}, 2},
      {"no key window: the topmost shown",
       45,
       std::nullopt,
       {window(7, other, true), window(1, 45, false), window(2, 45, true)},
       2},
      {"nothing shown: the topmost", 46, std::nullopt, {window(1, 46, false), window(2, 46, false)}, 1},
      {"no toplevel of the process", 47, std::nullopt, {window(7, other, true)}, std::nullopt},
  };
  for (const Row& row : rows) {
    if (row.keyWindow) setKeyWindow(row.pid, *row.keyWindow);
    EXPECT_EQ(keyTarget(row.pid, Toplevels{row.frontToBack, std::nullopt}), row.expected) << row.why;
  }
}

}  // namespace
}  // namespace platform::linux_desktop
