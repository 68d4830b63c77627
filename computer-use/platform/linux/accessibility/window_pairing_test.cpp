/*
 * Checks pairWindows and paneOffset against tables of reported geometry. The helpers build
 * toplevels whose placement holds frame, client area and content, and accessible windows that
 * always carry extents, so each one enters the matching. The first test pairs one window per row
 * and checks index, origin and scale; the second pairs several windows to check title, stacking
 * order, one window per toplevel, the only-window fallback and the preference for a scale of 1.
 */
#include "platform/linux/accessibility/window_pairing.h"

#include <gtest/gtest.h>

#include <climits>

namespace platform::linux_desktop {
namespace {

Rect rect(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }

// Takes the client area before the frame, though Placement stores frame, client, content; the
// content defaults to the client area, as for a toolkit that declares no shadow.
Toplevel client(Rect c, Rect frame, std::string title = "", std::optional<Rect> content = std::nullopt) {
  Toplevel w;
  w.placement = Placement{frame, c, content.value_or(c)};
  w.title = std::move(title);
  return w;
}

// A native Wayland toplevel: its content, and its surface when the compositor tells it.
Toplevel native(Rect content, std::optional<Rect> surface = std::nullopt, std::string title = "") {
  // Without a surface the client area equals the content, so pairWindows measures the shadow from
  // contentOffset; a differing surface makes it choose between buffer and content.
  Toplevel w = client(surface.value_or(content), content, std::move(title), content);
  w.nativeWayland = true;
  return w;
}

AccessibleWindowFacts facts(Rect extents, std::string title = "", std::optional<Point> contentOffset = std::nullopt) {
  return {extents, std::move(title), contentOffset};
}

TEST(WindowPairing, EachToolkitsExtentsFindTheirClientWindow) {
  struct Row {
    const char* toolkit;
    Rect extents;
    std::vector<Toplevel> clients;
    size_t expected;
    std::optional<Point> origin;
    std::optional<Point> contentOffset = std::nullopt;
    double scale = 1;
  };
  // Too far in size from every row's non-native extents to be a candidate: against 500x400 the gap
  // is 100+100 = 200, above the 192 allowed.
  const Rect elsewhere = rect(600, 300, 400, 300);
  const std::vector<Row> rows = {
      {"GTK3: the frame",
       rect(0, 0, 500, 400),
       {client(elsewhere, elsewhere), client(rect(0, 0, 500, 400), rect(0, 0, 500, 400))},
       1,
       std::nullopt},
      {"Qt: the client area",
       rect(290, 157, 700, 500),
       {client(rect(290, 157, 700, 500), rect(289, 137, 702, 525)), client(elsewhere, elsewhere)},
       0,
       std::nullopt},
      {"GTK4: no position, without the shadow",
       rect(0, 0, 355, 486),
       {client(rect(457, 164, 365, 496), rect(457, 164, 365, 496)), client(elsewhere, elsewhere)},
       0,
       Point{462, 169}},
      {"GTK4 with its shadow declared",
       rect(0, 0, 340, 480),
       {client(rect(100, 50, 360, 500), rect(100, 50, 360, 500), "", rect(110, 56, 340, 480)),
        client(elsewhere, elsewhere)},
       0,
       Point{110, 56}},
      // A toolkit at a scale of its own reports its points (measured at 2560x1600): its window is
      // put where it is, the frame's pixel rounding left out.
      {"GTK3 at GDK_SCALE=2: the frame in points",
       rect(399, 133, 482, 533),
       {client(elsewhere, elsewhere), client(rect(800, 287, 960, 1040), rect(799, 267, 962, 1065))},
       1,
       Point{1, 1},
       std::nullopt,
       2},
      {"GTK4 at GDK_SCALE=2: no position, the content in points",
       rect(0, 0, 355, 486),
       {client(rect(915, 329, 730, 992), rect(915, 329, 730, 992), "", rect(925, 339, 710, 972))},
       0,
       Point{925, 339},
       std::nullopt,
       2},
      {"Qt at QT_SCALE_FACTOR=1.5: the client area in points",
       rect(503, 288, 700, 500),
       {client(elsewhere, elsewhere), client(rect(755, 432, 1050, 750), rect(754, 412, 1052, 775))},
       1,
       Point{0.5, 0},
       std::nullopt,
       1.5},
      {"a window a little larger than its toolkit says is no scale",
       rect(0, 0, 500, 400),
       {client(rect(0, 0, 560, 440), rect(0, 0, 560, 440))},
       0,
       std::nullopt},
      // A native Wayland client's extents are its surface's, the shadow included, at (0,0).
      {"GTK3 floating in sway: the shadow measured from the content",
       rect(0, 0, 1467, 784),
       {native(elsewhere), native(rect(20, 30, 1415, 732))},
       1,
       Point{-6, 7},
       Point{26, 23}},
      {"GTK3 tiled in sway, wider than its tile",
       rect(0, 0, 1415, 773),
       {native(rect(642, 25, 636, 773)), native(rect(2, 25, 636, 773), std::nullopt, "Other")},
       0,
       Point{642, 25},
       Point{0, 0}},
      {"Qt in sway: nothing measured, no shadow",
       rect(0, 0, 636, 773),
       {native(rect(2, 25, 636, 773))},
       0,
       Point{2, 25}},
      {"a shadow wider than any is not believed",
       rect(0, 0, 500, 400),
       {native(rect(100, 100, 460, 360))},
       0,
       Point{80, 80},
       Point{300, 200}},
      {"KWin tells the buffer",
       rect(0, 0, 1467, 784),
       {native(elsewhere, elsewhere), native(rect(100, 100, 1415, 732), rect(74, 77, 1467, 784))},
       1,
       Point{74, 77},
       Point{26, 23}},
      {"GTK4 in KWin: its content's coordinates, though KWin tells the buffer",
       rect(0, 0, 360, 489),
       {native(rect(460, 169, 360, 489), rect(399, 116, 482, 595))},
       0,
       Point{460, 169},
       Point{0, 0}},
      {"KWin tells the buffer, no child laid out",
       rect(0, 0, 1467, 784),
       {native(rect(100, 100, 1415, 732), rect(74, 77, 1467, 784))},
       0,
       Point{74, 77}},
  };
  // At GDK_SCALE=2 the frame 962x1065 is about twice 482x533; the doubled extents start at
  // (798,266), one short of the frame's (799,267) on each axis, hence the origin (1,1).
  for (const Row& row : rows) {
    // In sway the floating GTK3 content at (20,30) less its measured shadow (26,23) gives (-6,7);
    // a shadow of (300,200), above 96, is dropped and the size difference split instead: 100-20 =
    // 80 on each axis.
    auto pairs = pairWindows({facts(row.extents, "", row.contentOffset)}, row.clients);
    ASSERT_TRUE(pairs[0]) << row.toolkit;
    EXPECT_EQ(pairs[0]->toplevel, row.expected) << row.toolkit;
    EXPECT_EQ(pairs[0]->origin, row.origin) << row.toolkit;
    EXPECT_EQ(pairs[0]->scale, row.scale) << row.toolkit;
  }
}

// Equal geometry puts every candidate at distance 0, leaving title and then the index from the top
// to decide.
TEST(WindowPairing, EqualGeometryGoesByTitleThenTheTopOfTheStackAndEachClientOnce) {
  const Rect same = rect(10, 10, 300, 200);
  // Front to back: "Two" is on top.
  std::vector<Toplevel> clients = {client(same, same, "Two"), client(same, same, "One")};
  // A matching title outranks the other toplevel, so "One" goes to index 1 though "Two" is on top.
  auto byTitle = pairWindows({facts(same, "One"), facts(same, "Two")}, clients);
  ASSERT_TRUE(byTitle[0] && byTitle[1]);
  EXPECT_EQ(byTitle[0]->toplevel, 1u);
  EXPECT_EQ(byTitle[1]->toplevel, 0u);
  auto untitled = pairWindows({facts(same), facts(same)}, clients);
  ASSERT_TRUE(untitled[0] && untitled[1]);
  EXPECT_EQ(untitled[0]->toplevel, 0u);  // the topmost first
  EXPECT_EQ(untitled[1]->toplevel, 1u);
  // Nothing agrees: several windows stay unpaired, an only window goes with the only client.
  const Rect far = rect(900, 700, 50, 50);
  // 300x200 is five times 50x50 on average, beyond the scale range, and the gap of 400 exceeds the
  // limit, so no candidate exists; with two windows no fallback applies.
  EXPECT_FALSE(pairWindows({facts(far), facts(far)}, clients)[0]);
  // The fallback sets no origin here because the extents do not start at (0,0).
  auto only = pairWindows({facts(far)}, {clients[0]});
  ASSERT_TRUE(only[0]);
  EXPECT_EQ(only[0]->toplevel, 0u);
  // Native Wayland windows tell little by their size: the title goes first.
  auto dialog = pairWindows(
      {facts(rect(0, 0, 400, 300), "Open"), facts(rect(0, 0, 900, 700), "Main")},
      {native(rect(0, 0, 900, 700), std::nullopt, "Open"), native(rect(0, 0, 400, 300), std::nullopt, "Main")});
  // For native toplevels a differing title sorts after every matching one, so "Open" at 400x300
  // takes the 900x700 "Open" despite a size gap of 900 against 0.
  ASSERT_TRUE(dialog[0] && dialog[1]);
  EXPECT_EQ(dialog[0]->toplevel, 0u);
  EXPECT_EQ(dialog[1]->toplevel, 1u);
  // A dialog half its main window's size, both without a position: each goes with its own
  // window at a scale of 1, not the dialog with the main window at 2.
  auto halves = pairWindows({facts(rect(0, 0, 300, 200)), facts(rect(0, 0, 600, 400))},
                            {client(rect(100, 100, 600, 400), rect(100, 100, 600, 400)),
                             client(rect(250, 200, 300, 200), rect(250, 200, 300, 200))});
  // Scaled by 2 the dialog fits the main window with a gap of 0, but no position adds 1 and the
  // scale 2, a distance of 3 against 1 for its own window.
  ASSERT_TRUE(halves[0] && halves[1]);
  EXPECT_EQ(halves[0]->toplevel, 1u);
  EXPECT_EQ(halves[0]->scale, 1);
  EXPECT_EQ(halves[1]->toplevel, 0u);
}

TEST(PaneOffset, AnOnlyChildOfItsContainersSizeReportedElsewhereIsMovedIntoIt) {
  struct Row {
    const char* what;
    Rect container, child;
    std::optional<Point> offset;
  };
  const std::vector<Row> rows = {
      {"LibreOffice's document area under GTK's menu bar", rect(0, 44, 1280, 756), rect(0, 19, 1280, 756),
       Point{0, 25}},
      {"an offset both ways", rect(300, 200, 640, 480), rect(0, 0, 640, 480), Point{300, 200}},
      {"where its container is", rect(0, 44, 1280, 756), rect(0, 44, 1280, 756), std::nullopt},
      {"of another size: it need not fill its container", rect(0, 44, 1280, 756), rect(0, 19, 1280, 700), std::nullopt},
      {"not laid out", rect(0, 44, 1280, 756), rect(INT_MIN, INT_MIN, 1280, 756), std::nullopt},
      {"nothing to fill", rect(0, 44, 0, 0), rect(0, 19, 0, 0), std::nullopt},
  };
  // A width of 0 or an INT_MIN origin counts as not laid out; the menu bar row gives 44-19 = 25
  // downward.
  for (const Row& row : rows) EXPECT_EQ(paneOffset(row.container, row.child), row.offset) << row.what;
}

}  // namespace
}  // namespace platform::linux_desktop
