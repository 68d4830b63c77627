// The listing script's answers, as KWin 5.27 gave them, read back.

#include "platform/linux/kwin/kwin_windows.h"

#include <gtest/gtest.h>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop::kwin {
namespace {

TEST(KWinWindows, ReadsTheListFrontToBackWithLayersAndVisibility) {
  const std::string answer = R"({"windows": [
    {"id": 4194311, "handle": "{ce1cd7ed-b302-4b21-9a7c-0e60859a595a}", "xwayland": true, "pid": 14252,
     "title": "Application Class", "name": "gtk3-demo", "cls": "gtk3-demo", "desktopFile": "org.gtk.Demo",
     "frame": [240, 76, 800, 647], "buffer": [214, 53, 852, 699],
     "stacking": 0, "minimised": false, "hidden": false, "kind": "", "currentDesktop": true},
    {"id": 2578183927, "handle": "{99ab3cf7-41ed-43ee-a3b1-0539ad4c4ca8}", "xwayland": false, "pid": 14251,
     "title": "Factory", "name": "gtk3-widget-factory", "cls": "gtk3-widget-factory", "desktopFile": "",
     "frame": [-67, 34, 1415, 732], "buffer": [-93, 11, 1467, 784],
     "stacking": 2, "minimised": false, "hidden": false, "kind": "", "currentDesktop": true},
    {"id": 2147483699, "handle": "{80000033-0000-0000-0000-000000000000}", "xwayland": false, "pid": 900,
     "title": "", "name": "plasmashell", "cls": "plasmashell", "desktopFile": "org.kde.plasmashell",
     "frame": [0, 760, 1280, 40], "buffer": [0, 760, 1280, 40],
     "stacking": 3, "minimised": false, "hidden": false, "kind": "dock", "currentDesktop": true},
    {"id": 2147483700, "handle": "{80000034-0000-0000-0000-000000000000}", "xwayland": false, "pid": 901,
     "title": "Away", "name": "a", "cls": "a", "desktopFile": "",
     "frame": [0, 0, 100, 100], "buffer": [0, 0, 100, 100],
     "stacking": 1, "minimised": true, "hidden": false, "kind": "", "currentDesktop": false},
    {"id": 2147483701, "handle": "{80000035-0000-0000-0000-000000000000}", "frame": [0, 0, 10]},
    {"id": 0, "frame": [0, 0, 1, 1], "buffer": [0, 0, 1, 1]}
  ], "active": 2578183927})";
  auto windows = parseWindows(answer);
  ASSERT_TRUE(windows);
  // KWin's stacking order counts from the bottom; a window without its rectangles is left out.
  ASSERT_EQ(windows->windows.size(), 4u);
  EXPECT_EQ(windows->windows[0].id, 2147483699u);
  EXPECT_EQ(windows->windows[1].id, 2578183927u);
  EXPECT_EQ(windows->windows[2].id, 2147483700u);
  EXPECT_EQ(windows->windows[3].id, 4194311u);
  EXPECT_EQ(windows->active, 2578183927u);

  const Window& x = *windows->find(4194311);
  EXPECT_TRUE(x.xwayland);
  EXPECT_EQ(x.pid, 14252);
  EXPECT_EQ(x.layer, WindowLayer::normal);
  EXPECT_EQ(x.frame, (Rect{{240, 76}, {800, 647}}));
  EXPECT_EQ(x.buffer, (Rect{{214, 53}, {852, 699}}));
  EXPECT_EQ(x.desktopFile, "org.gtk.Demo");
  EXPECT_TRUE(x.shown);
  EXPECT_EQ(windows->find(2147483699)->layer, WindowLayer::dock);
  const Window& away = *windows->find(2147483700);
  EXPECT_FALSE(away.shown);
  EXPECT_TRUE(away.minimised);
  EXPECT_FALSE(away.onCurrentDesktop);
  EXPECT_TRUE(isNativeWindowId(away.id));
  EXPECT_FALSE(isNativeWindowId(x.id));
}

TEST(KWinWindows, AnAnswerThatIsNotTheListingIsNone) {
  for (const char* answer : {"", "not json", "[]", R"({"active": 3})", R"({"windows": 3})"})
    EXPECT_FALSE(parseWindows(answer)) << answer;
  EXPECT_TRUE(parseWindows(R"({"windows": [], "active": null})"));
}

}  // namespace
}  // namespace platform::linux_desktop::kwin
