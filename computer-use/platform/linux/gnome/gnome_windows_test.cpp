// The extension's window list as the display server reads it: what the shell tells that the
// seam has other names for, and answers that are not to be believed.

#include "platform/linux/gnome/gnome_windows.h"

#include <gtest/gtest.h>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop::gnome {
namespace {

std::string window(const std::string& fields) {
  return R"({"id": 2147483655, "x11": false, "pid": 42, "frame": [0, 32, 480, 557], "client": [-26, 9, 532, 609],
              "content": [0, 32, 480, 557], "shown": true)" +
         (fields.empty() ? "" : ", " + fields) + "}";
}

TEST(GnomeWindows, ReadsLayersProcessesAndTheShellsDesktopFile) {
  struct Row {
    std::string fields;
    int layer;
    std::optional<int32_t> pid;
    std::string desktopId;
  };
  const Row rows[] = {
      {R"("type": 0, "desktopId": "org.gnome.Calculator.desktop")", WindowLayer::normal, 42, "org.gnome.Calculator"},
      {R"("type": 4)", WindowLayer::normal, 42, ""},  // a modal dialog
      {R"("type": 1)", WindowLayer::desktop, 42, ""},
      {R"("type": 2)", WindowLayer::dock, 42, ""},
      {R"("type": 7)", WindowLayer::floating, 42, ""},  // a utility window
      {R"("type": 10)", WindowLayer::popUpMenu, 42, ""},
      {R"("type": 12)", WindowLayer::overlay, 42, ""},  // a notification
      // The shell tells 0 or -1 for a process it does not know.
      {R"("pid": 0)", WindowLayer::normal, std::nullopt, ""},
      {R"("pid": -1)", WindowLayer::normal, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    // Of a key given twice the later counts: the row's pid stands behind the default one.
    auto windows = parseWindows(R"({"windows": [)" + window(row.fields) + R"(], "focus": null})");
    ASSERT_TRUE(windows) << row.fields;
    ASSERT_EQ(windows->windows.size(), 1u) << row.fields;
    const Window& w = windows->windows.front();
    EXPECT_EQ(w.layer, row.layer) << row.fields;
    EXPECT_EQ(w.pid, row.pid) << row.fields;
    EXPECT_EQ(w.desktopId, row.desktopId) << row.fields;
    EXPECT_FALSE(windows->focus) << row.fields;
  }
}

TEST(GnomeWindows, LeavesOutWindowsWithoutAValidIdOrPlaceAndTellsWhereInputGoes) {
  // An id of 0, one beyond 32 bits, a frame of three numbers.
  const std::string list = R"({"windows": [)" + window("") + ", " +
                           R"({"id": 0, "frame": [0, 0, 1, 1], "client": [0, 0, 1, 1], "content": [0, 0, 1, 1]},
                              {"id": 4294967296, "frame": [0, 0, 1, 1], "client": [0, 0, 1, 1],
                               "content": [0, 0, 1, 1]},
                              {"id": 4194307, "x11": true, "frame": [0, 0, 1], "client": [0, 0, 1, 1],
                               "content": [0, 0, 1, 1]},
                              {"id": 4194311, "x11": true, "frame": [1, 2, 3, 4], "client": [1, 22, 3, 4],
                               "content": [1, 22, 3, 4], "minimized": true}],
                           "focus": 4194311, "input": true})";
  auto windows = parseWindows(list);
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->windows.size(), 2u);
  EXPECT_TRUE(isNativeWindowId(windows->windows[0].id));
  const Window& x = windows->windows[1];
  EXPECT_FALSE(isNativeWindowId(x.id));
  EXPECT_TRUE(x.xwayland);
  EXPECT_TRUE(x.minimised);
  EXPECT_FALSE(x.shown);
  EXPECT_EQ(x.content, (Rect{{1, 22}, {3, 4}}));
  EXPECT_EQ(windows->focus, 4194311u);
  EXPECT_TRUE(windows->focusTakesInput);
  EXPECT_EQ(windows->find(4194311), &x);

  EXPECT_FALSE(parseWindows("not json"));
  EXPECT_FALSE(parseWindows(R"({"windows": {}})"));
}

}  // namespace
}  // namespace platform::linux_desktop::gnome
